/*
 * Implements the scriptable Stream: a byte buffer data_ with a cursor pos_, exposed to scripts
 * through a name table built once. Binary and text members share two primitives. put overwrites,
 * then extends at pos_; take copies bytes from pos_ and advances. Text passes through encode or
 * decode for the chosen charset on the way. Open must come before reading, writing or positioning,
 * and Close discards the content; loading and saving move the whole buffer at once.
 */
#include "host/stream.h"

#include <algorithm>

#include "host/file_io.h"

namespace host {

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Length of the character starting at `lead`, as the charset lays it out.
std::size_t gbk_char_length(std::string_view bytes, std::size_t at) {
    // Leads below 0x81, 0xFF, and a lead on the last byte each count as one byte. Otherwise a
    // second byte in '0'..'9' means four bytes: 0x81 0x30 gives 4, while 0x81 0x40 gives 2.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x81 || lead == 0xFF || at + 1 >= bytes.size()) return 1;
    const auto next = static_cast<unsigned char>(bytes[at + 1]);
    return next >= 0x30 && next <= 0x39 ? 4 : 2;  // four-byte form of GB18030
}

std::size_t utf8_char_length(std::string_view bytes, std::size_t at) {
    // 0xC0..0xDF gives 2, 0xE0..0xEF gives 3 and 0xF0..0xF7 gives 4. Continuation bytes and 0xF8
    // upward count as 1.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// An omitted argument means ReadAll. It supplies the counts for Read, ReadText and CopyTo.
long position_argument(const Variant& v) { return v.is_empty() ? Stream::ReadAll : v.to_long(); }
}  // namespace

const Members<Stream>& Stream::members() {
    // Built on first use and shared by every Stream. Each entry converts Variants to the C++
    // signature; omitted optional arguments fall back to ReadAll, 0 or SaveCreateNotExist.
    static const Members<Stream> table = [] {
        using Args = std::span<Variant>;
        Members<Stream> m;
        m.property(
            "Type", [](Stream& s, Args) { return Variant(s.Type()); },
            [](Stream& s, Args, const Variant& v) { s.set_Type(v.to_long()); });
        m.property(
            "Mode", [](Stream& s, Args) { return Variant(s.Mode()); },
            [](Stream& s, Args, const Variant& v) { s.set_Mode(v.to_long()); });
        m.property(
            "Charset", [](Stream& s, Args) { return Variant(s.Charset()); },
            [](Stream& s, Args, const Variant& v) { s.set_Charset(v.to_string()); });
        m.property(
            "Position", [](Stream& s, Args) { return Variant(s.Position()); },
            [](Stream& s, Args, const Variant& v) { s.set_Position(v.to_long()); });
        m.property("Size", [](Stream& s, Args) { return Variant(s.Size()); });
        m.property("EOS", [](Stream& s, Args) { return Variant(s.EOS()); });
        m.property("State", [](Stream& s, Args) { return Variant(s.State()); });
        m.method("Open", [](Stream& s, Args) {
            s.Open();
            return Variant();
        });
        m.method("Close", [](Stream& s, Args) {
            s.Close();
            return Variant();
        });
        m.method("Write", [](Stream& s, Args a) {
            s.Write(std::string_view(arg(a, 0).bytes()));
            return Variant();
        });
        m.method("Read", [](Stream& s, Args a) { return Variant(s.Read(position_argument(arg(a, 0)))); });
        m.method("WriteText", [](Stream& s, Args a) {
            s.WriteText(arg(a, 0).text(), arg(a, 1).is_empty() ? 0 : arg(a, 1).to_long());
            return Variant();
        });
        m.method("ReadText", [](Stream& s, Args a) { return Variant(s.ReadText(position_argument(arg(a, 0)))); });
        m.method("CopyTo", [](Stream& s, Args a) {
            auto target = arg(a, 0).as<Stream>();
            if (!target) err::raise(err::TypeMismatch, "CopyTo needs a Stream");
            s.CopyTo(*target, position_argument(arg(a, 1)));
            return Variant();
        });
        m.method("SetEOS", [](Stream& s, Args) {
            s.SetEOS();
            return Variant();
        });
        m.method("SaveToFile", [](Stream& s, Args a) {
            s.SaveToFile(arg(a, 0).to_string(), arg(a, 1).is_empty() ? SaveCreateNotExist : arg(a, 1).to_long());
            return Variant();
        });
        m.method("LoadFromFile", [](Stream& s, Args a) {
            s.LoadFromFile(arg(a, 0).to_string());
            return Variant();
        });
        m.method("Flush", [](Stream&, Args) { return Variant(); });
        return m;
    }();
    return table;
}

void Stream::require_open() const {
    if (!open_) err::raise(err::InvalidCall, "the stream is closed");
}

void Stream::require_type(long type) const {
    require_open();
    if (type_ != type)
        err::raise(err::InvalidCall, type == Binary ? "not a binary stream" : "not a text stream");
}

void Stream::set_Type(long type) {
    // Values other than Binary and Text are rejected. The stream does not have to be open.
    if (type != Binary && type != Text) err::raise(err::InvalidCall, "Type");
    if (pos_ != 0) err::raise(err::InvalidCall, "Type can only change at Position 0");
    type_ = type;
}

void Stream::set_Charset(std::string_view charset) {
    if (iequals(charset, "gb2312") || iequals(charset, "gbk"))
        encoding_ = Encoding::Gbk;
    else if (iequals(charset, "utf-8"))
        encoding_ = Encoding::Utf8;
    else
        err::raise(err::InvalidCall, "unsupported charset " + std::string(charset));
    // charset_ is stored only after a recognised name, so a rejected name leaves both charset_ and
    // encoding_ as they were.
    charset_ = std::string(charset);
}

long Stream::Position() const {
    require_open();
    return static_cast<long>(pos_);
}

void Stream::set_Position(long position) {
    require_open();
    // Position may equal Size, the end of the stream, but not exceed it.
    if (position < 0 || static_cast<std::size_t>(position) > data_.size())
        err::raise(err::InvalidCall, "Position beyond the end of the stream");
    pos_ = static_cast<std::size_t>(position);
}

long Stream::Size() const {
    require_open();
    return static_cast<long>(data_.size());
}

bool Stream::EOS() const {
    require_open();
    return pos_ >= data_.size();
}

void Stream::Open() {
    if (open_) err::raise(err::InvalidCall, "the stream is already open");
    open_ = true;
    data_.clear();
    pos_ = 0;
}

void Stream::Close() {
    require_open();
    open_ = false;
    data_.clear();
    pos_ = 0;
}

void Stream::put(std::string_view bytes) {
    // Example: data "abcdef" with pos_ 2 and put "XY" gives "abXYef" with pos_ 4. At pos_ 5, put
    // "XYZ" replaces one byte and appends two, giving "abcdeXYZ".
    const std::size_t replaced = std::min(bytes.size(), data_.size() - pos_);
    data_.replace(pos_, replaced, bytes);
    pos_ += bytes.size();
}

std::string Stream::take(std::size_t count) {
    // The count is clamped to what remains, so npos takes the rest; at the end an empty string is
    // returned.
    count = std::min(count, data_.size() - pos_);
    std::string bytes = data_.substr(pos_, count);
    pos_ += count;
    return bytes;
}

void Stream::Write(std::string_view bytes) {
    require_type(Binary);
    put(bytes);
}

ByteString Stream::Read(long count) {
    require_type(Binary);
    // Any negative count reads to the end, not only ReadAll.
    return ByteString{take(count < 0 ? std::string::npos : static_cast<std::size_t>(count))};
}

std::string Stream::encode(std::string_view text) const {
    // With Utf8 the bytes pass through unchanged; only Gbk converts.
    return encoding_ == Encoding::Gbk ? gbk_encode(text) : std::string(text);
}

std::string Stream::decode(std::string_view bytes) const {
    return encoding_ == Encoding::Gbk ? gbk_decode(bytes) : std::string(bytes);
}

void Stream::WriteText(std::string_view text, long options) {
    require_type(Text);
    put(encode(text));
    // CR LF is written without encoding, as both charsets store these bytes identically.
    if (options == WriteLine) put("\r\n");
}

// Bytes from Position that hold `count` characters.
std::size_t Stream::text_bytes(long count) const {
    // Steps character lengths from pos_, and a character cut off at the end is clamped to the
    // size. Example: UTF-8 "é!" at pos_ 0 with count 1 gives 2 bytes.
    std::string_view rest(data_);
    std::size_t at = pos_;
    for (long i = 0; i < count && at < rest.size(); ++i)
        at += encoding_ == Encoding::Gbk ? gbk_char_length(rest, at) : utf8_char_length(rest, at);
    return std::min(at, rest.size()) - pos_;
}

std::string Stream::ReadText(long count) {
    require_type(Text);
    // A UTF-8 byte order mark is skipped only when reading starts at position 0, so it never
    // reaches the returned text.
    if (pos_ == 0 && encoding_ == Encoding::Utf8 && std::string_view(data_).starts_with(kUtf8Bom))
        pos_ = kUtf8Bom.size();
    if (count == ReadLine) {
        // Example: "ab\r\ncd" at 0 finds the LF at 3 and takes "ab\r". It steps past the LF to 4,
        // drops the CR and returns "ab". Without an LF the rest is taken.
        const std::size_t end = data_.find('\n', pos_);
        std::string line = take(end == std::string::npos ? std::string::npos : end - pos_);
        if (pos_ < data_.size()) ++pos_;  // the LF
        if (line.ends_with('\r')) line.pop_back();
        return decode(line);
    }
    // Negative counts other than ReadLine, including ReadAll, read everything left.
    if (count < 0) return decode(take(std::string::npos));
    return decode(take(text_bytes(count)));
}

void Stream::CopyTo(Stream& target, long count) {
    // Checks only that both streams are open, not their types. Bytes move raw without charset
    // conversion, overwriting and then extending at the target's position.
    require_open();
    target.require_open();
    target.put(take(count < 0 ? std::string::npos : static_cast<std::size_t>(count)));
}

void Stream::SetEOS() {
    require_open();
    // Drops everything after Position; Position itself stays.
    data_.resize(pos_);
}

void Stream::SaveToFile(const std::filesystem::path& path, long options) {
    require_open();
    // Options are checked before any file is touched. The writer's overwrite flag is set only for
    // SaveCreateOverwrite, and commit is reached only after write returns.
    if (options != SaveCreateNotExist && options != SaveCreateOverwrite) err::raise(err::InvalidCall, "SaveToFile");
    AtomicFileWriter file(path, options == SaveCreateOverwrite);
    file.write(data_);
    file.commit();
}

void Stream::LoadFromFile(const std::filesystem::path& path) {
    require_open();
    // Replaces the content whole and rewinds; Type and Charset stay as they were.
    data_ = read_file(path);
    pos_ = 0;
}

}  // namespace host
