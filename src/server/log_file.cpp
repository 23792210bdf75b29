#include "server/log_file.h"

#include <string>

namespace server {

LogFile::LogFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    out_.open(file, std::ios::app | std::ios::binary);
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
    out_.flush();
}

}  // namespace server
