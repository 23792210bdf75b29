#pragma once
// The access log: one line per answered request in the common log format,
// followed by the time taken in microseconds.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/log_file.h"

namespace server {

struct AccessEntry {
    std::string remote_addr;
    std::string request_line;  // "GET /a.html?x=1 HTTP/1.1"
    unsigned status = 0;
    std::uint64_t body_bytes = 0;
    std::chrono::system_clock::time_point started;
    std::chrono::steady_clock::duration duration{};
};

std::string format_access_line(const AccessEntry& entry);

class AccessLog {
public:
    explicit AccessLog(const std::filesystem::path& file) : file_(file, std::chrono::seconds(1)) {}
    void record(const AccessEntry& entry) { file_.append(format_access_line(entry)); }
    void flush() { file_.flush(); }

private:
    LogFile file_;
};

}  // namespace server
