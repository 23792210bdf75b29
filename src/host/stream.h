#pragma once
// Stream: an in-memory byte buffer read and written at Position, as binary
// data (Type 1) or as text in a charset (Type 2), loaded from and saved to
// files. Writing at Position overwrites and extends; SetEOS cuts.
#include <filesystem>
#include <string>

#include "host/dispatch.h"

namespace host {

class Stream : public Dispatchable<Stream> {
public:
    static constexpr long Binary = 1;
    static constexpr long Text = 2;
    static constexpr long ReadAll = -1;   // Read / ReadText: everything left
    static constexpr long ReadLine = -2;  // ReadText: up to the next line end
    static constexpr long WriteLine = 1;  // WriteText: add CR LF
    static constexpr long SaveCreateNotExist = 1;
    static constexpr long SaveCreateOverwrite = 2;

    std::string_view class_name() const override { return "Stream"; }
    static const Members<Stream>& members();

    long Type() const { return type_; }
    // Only at Position 0.
    void set_Type(long type);
    long Mode() const { return mode_; }
    void set_Mode(long mode) { mode_ = mode; }
    const std::string& Charset() const { return charset_; }
    // "gb2312", "gbk" or "utf-8", in any case; others raise InvalidCall.
    void set_Charset(std::string_view charset);
    long Position() const;
    void set_Position(long position);
    long Size() const;
    bool EOS() const;
    long State() const { return open_ ? 1 : 0; }

    // Starts an empty stream; Close drops the content.
    void Open();
    void Close();

    // Binary streams.
    void Write(std::string_view bytes);
    void Write(const ByteString& bytes) { Write(std::string_view(bytes.data)); }
    ByteString Read(long count = ReadAll);

    // Text streams: `count` in characters, or ReadAll / ReadLine.
    void WriteText(std::string_view text, long options = 0);
    std::string ReadText(long count = ReadAll);

    // Copies `count` bytes (ReadAll: the rest) from Position into `target`
    // at its Position; both positions move on.
    void CopyTo(Stream& target, long count = ReadAll);
    void SetEOS();
    void SaveToFile(const std::filesystem::path& path, long options = SaveCreateNotExist);
    void LoadFromFile(const std::filesystem::path& path);
    void Flush() {}

private:
    enum class Encoding { Gbk, Utf8 };

    void require_open() const;
    void require_type(long type) const;
    void put(std::string_view bytes);
    std::string take(std::size_t count);
    std::size_t text_bytes(long count) const;
    std::string encode(std::string_view text) const;
    std::string decode(std::string_view bytes) const;

    std::string data_;
    std::size_t pos_ = 0;
    bool open_ = false;
    long type_ = Binary;
    long mode_ = 0;
    std::string charset_ = "gb2312";
    Encoding encoding_ = Encoding::Gbk;
};

}  // namespace host
