#pragma once
// TextStream: a text file opened by the file system object, either for
// reading (the whole file decoded from GBK up front) or for writing (text
// encoded to GBK into a temporary file that replaces the target on Close).
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "host/file_io.h"

namespace host {

class TextStream : public Dispatchable<TextStream> {
public:
    static constexpr long BadFileMode = 54;   // reading a writer or writing a reader
    static constexpr long InputPastEnd = 62;  // reading at the end

    // A reader over text already decoded to UTF-8.
    explicit TextStream(std::string text);
    explicit TextStream(std::unique_ptr<AtomicFileWriter> file);

    std::string_view class_name() const override { return "TextStream"; }
    static const Members<TextStream>& members();

    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});  // text and CR LF
    void WriteBlankLines(long count);

    bool AtEndOfStream() const;
    std::string ReadAll();
    // Up to the line end (LF, CR LF or CR), which is skipped.
    std::string ReadLine();
    void SkipLine() { ReadLine(); }
    std::string Read(long count);  // characters

    // Writers put the file in place here (or when destroyed).
    void Close();

private:
    void require_reader() const;
    void require_writer() const;

    std::string text_;
    std::size_t pos_ = 0;
    std::unique_ptr<AtomicFileWriter> file_;
    bool reading_;
    bool closed_ = false;
};

}  // namespace host
