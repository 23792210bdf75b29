/*
 * A script-visible text stream: a reader holds already-decoded UTF-8 text in memory and moves a
 * byte cursor through it, and a writer encodes each write to GBK and hands it to an
 * AtomicFileWriter that is committed on Close. The member table exposes the methods to scripts by
 * name, converting arguments with to_string or to_long. Every read or write first checks that the
 * stream is open and in the right mode, and reads raise error 62 once the cursor has reached the
 * end. Close can be called more than once.
 */
#include "host/text_stream.h"

#include <algorithm>

namespace host {

namespace {
// Builds the numbered runtime errors (bad file mode, input past end) as a ComError with a generic
// source text.
[[noreturn]] void raise_error(long number, const char* description) {
    throw ComError(number, "Runtime error", description);
}

// Byte length of the UTF-8 character starting with `lead`.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

TextStream::TextStream(std::string text) : text_(std::move(text)), reading_(true) {}

TextStream::TextStream(std::unique_ptr<AtomicFileWriter> file) : file_(std::move(file)), reading_(false) {}

const Members<TextStream>& TextStream::members() {
    // Built once, on first use, by the lambda initialiser; initialising a function-local static is
    // thread-safe since C++11.
    static const Members<TextStream> table = [] {
        using Args = std::span<Variant>;
        Members<TextStream> m;
        m.method("Write", [](TextStream& t, Args a) {
            t.Write(arg(a, 0).to_string());
            return Variant();
        });
        m.method("WriteLine", [](TextStream& t, Args a) {
            t.WriteLine(arg(a, 0).to_string());
            return Variant();
        });
        m.method("WriteBlankLines", [](TextStream& t, Args a) {
            t.WriteBlankLines(arg(a, 0).to_long());
            return Variant();
        });
        m.property("AtEndOfStream", [](TextStream& t, Args) { return Variant(t.AtEndOfStream()); });
        m.method("ReadAll", [](TextStream& t, Args) { return Variant(t.ReadAll()); });
        m.method("ReadLine", [](TextStream& t, Args) { return Variant(t.ReadLine()); });
        m.method("SkipLine", [](TextStream& t, Args) {
            t.SkipLine();
            return Variant();
        });
        m.method("Read", [](TextStream& t, Args a) { return Variant(t.Read(arg(a, 0).to_long())); });
        m.method("Close", [](TextStream& t, Args) {
            t.Close();
            return Variant();
        });
        return m;
    }();
    return table;
}

// The closed check comes first, so a closed stream reports InvalidCall and never a mode error.
void TextStream::require_reader() const {
    if (closed_) err::raise(err::InvalidCall, "the text stream is closed");
    if (!reading_) raise_error(BadFileMode, "Bad file mode");
}

void TextStream::require_writer() const {
    if (closed_) err::raise(err::InvalidCall, "the text stream is closed");
    if (reading_) raise_error(BadFileMode, "Bad file mode");
}

void TextStream::Write(std::string_view text) {
    require_writer();
    file_->write(gbk_encode(text));
}

void TextStream::WriteLine(std::string_view text) {
    require_writer();
    file_->write(gbk_encode(text) + "\r\n");
}

void TextStream::WriteBlankLines(long count) {
    // Each line goes through WriteLine and its mode check; a count of zero or less writes nothing
    // and checks nothing.
    for (long i = 0; i < count; ++i) WriteLine();
}

bool TextStream::AtEndOfStream() const {
    require_reader();
    // pos_ only moves forward and never passes text_.size(), so reaching the size marks the end.
    return pos_ >= text_.size();
}

std::string TextStream::ReadAll() {
    // Going through AtEndOfStream also runs the closed and reader-mode checks.
    if (AtEndOfStream()) raise_error(InputPastEnd, "Input past end of file");
    std::string rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
}

std::string TextStream::ReadLine() {
    if (AtEndOfStream()) raise_error(InputPastEnd, "Input past end of file");
    // find_first_of gives npos when no line end is left; the min turns that into the text size, so
    // a last line without a line end is returned whole.
    const std::size_t end = std::min(text_.find_first_of("\r\n", pos_), text_.size());
    std::string line = text_.substr(pos_, end - pos_);
    pos_ = end;
    // At most one CR and then one LF are skipped. "a\r\nb" reads "a" then "b", but "a\n\rb" reads
    // "a", then "", then "b".
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return line;
}

std::string TextStream::Read(long count) {
    if (AtEndOfStream()) raise_error(InputPastEnd, "Input past end of file");
    std::size_t end = pos_;
    // Steps over whole UTF-8 characters: count 2 on "é!" (bytes C3 A9 21) moves end 0→2→3 and
    // returns "é!". A count of zero or less returns "".
    for (long i = 0; i < count && end < text_.size(); ++i)
        end += utf8_length(static_cast<unsigned char>(text_[end]));
    // A multibyte sequence cut short at the end of the text can step past its size, so end is
    // clamped.
    end = std::min(end, text_.size());
    std::string part = text_.substr(pos_, end - pos_);
    pos_ = end;
    return part;
}

void TextStream::Close() {
    // A second Close does nothing, so a writer commits at most once.
    if (closed_) return;
    closed_ = true;
    // Readers have no file_, so closing them only marks them closed.
    if (file_) file_->commit();
}

}  // namespace host
