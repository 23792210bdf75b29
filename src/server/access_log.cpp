/*
 * Formats one access-log line in the combined log layout: address, time, request line, status,
 * body size, referer and user agent. Each text the request sent goes through field, and log_time
 * writes the start time in UTC.
 */
#include "server/access_log.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace server {

namespace {
// A field as the request sent it, escaped; "-" for an empty one.
std::string field(std::string_view s) {
    if (s.empty()) return "-";
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string log_time(std::chrono::system_clock::time_point t) {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // The time is broken down in UTC, hence the fixed "+0000"; month names come from the table,
    // not the locale.
    gmtime_r(&tt, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%s/%04d:%02d:%02d:%02d +0000", tm.tm_mday, months[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}
}  // namespace

std::string format_access_line(const AccessEntry& e) {
    // A body size of zero is written as "-".
    return field(e.remote_addr) + " - - [" + log_time(e.started) + "] \"" + field(e.request_line) + "\" " +
           std::to_string(e.status) + " " + (e.body_bytes ? std::to_string(e.body_bytes) : "-") + " \"" +
           field(e.referer) + "\" \"" + field(e.user_agent) + "\"";
}

}  // namespace server
