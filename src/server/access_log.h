#pragma once
// The access log: one line per answered request in the combined log format
// (%h %l %u %t "%r" %>s %b "%{Referer}i" "%{User-agent}i"), the client's
// address as the trusted proxies forwarded it. Quotes, backslashes, control
// characters and bytes beyond ASCII in the fields are escaped (\" \\ \xhh),
// so a request can neither break a line nor make a field look like two.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/log_file.h"

namespace server {

struct AccessEntry {
    std::string remote_addr;   // the client's, see host::client_address
    std::string request_line;  // "GET /a.html?x=1 HTTP/1.1"
    unsigned status = 0;
    std::uint64_t body_bytes = 0;
    std::chrono::system_clock::time_point started;
    std::string referer;  // "" when the request sent none
    std::string user_agent;
};

std::string format_access_line(const AccessEntry& entry);

class AccessLog {
public:
    explicit AccessLog(const std::filesystem::path& file) : file_(file, std::chrono::seconds(1)) {}
    void record(const AccessEntry& entry) { file_.append(format_access_line(entry)); }
    void flush() { file_.flush(); }
    // After the file was renamed (log rotation): the next lines go to a new one.
    void reopen() { file_.reopen(); }

private:
    LogFile file_;
};

}  // namespace server
