/*
 * Appends one-line entries to a file that many threads share, with every write, flush and reopen
 * serialized by mutex_. append flushes only once flush_every_ has passed since the last flush, so
 * lines still pending reach the file on a later append, flush(), reopen() or destruction.
 */
#include "server/log_file.h"

#include <string>

namespace server {

LogFile::LogFile(const std::filesystem::path& file, std::chrono::milliseconds flush_every)
    : file_(file), flush_every_(flush_every) {
    open();
}

void LogFile::open() {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    out_.open(file_, std::ios::app | std::ios::binary);
}

void LogFile::reopen() {
    std::lock_guard lock(mutex_);
    out_.close();  // writes out what is pending
    out_.clear();
    open();
    last_flush_ = std::chrono::steady_clock::now();
}

void LogFile::append(std::string_view line) {
    // Line breaks inside an entry are escaped, so an entry stays one line.
    std::string text;
    text.reserve(line.size() + 1);
    for (char c : line) {
        if (c == '\n') text += "\\n";
        else if (c == '\r') text += "\\r";
        else text += c;
    }
    text += '\n';
    std::lock_guard lock(mutex_);
    out_ << text;
    const auto now = std::chrono::steady_clock::now();
    // A flush_every_ of zero always passes this test, so every line is flushed at once.
    if (now - last_flush_ >= flush_every_) {
        out_.flush();
        last_flush_ = now;
    }
}

void LogFile::flush() {
    std::lock_guard lock(mutex_);
    out_.flush();
    last_flush_ = std::chrono::steady_clock::now();
}

LogFile::~LogFile() { flush(); }

}  // namespace server
