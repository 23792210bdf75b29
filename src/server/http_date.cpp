/*
 * Formats and parses the fixed-width HTTP date form in UTC, taking day and month names from fixed
 * tables. http_date_now keeps one formatted string per thread and rebuilds it only when the second
 * changes.
 */
#include "server/http_date.h"

#include <array>
#include <cstdio>

namespace server {

namespace {
constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

// Written by hand rather than with strftime, so the locale never matters.
std::string format_http_date(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

const std::string& http_date_now() {
    // -1 matches no ordinary time() value, so the first call on each thread formats.
    thread_local std::time_t made = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != made) {
        text = format_http_date(now);
        made = now;
    }
    return text;
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    const std::string s(text);
    char day[4] = {}, month[4] = {};
    std::tm tm{};
    int consumed = 0;
    // %n records how far parsing got, so any text after "GMT" makes the match fail; the weekday is
    // read but not used.
    if (std::sscanf(s.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d GMT%n", day, &tm.tm_mday, month, &tm.tm_year,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 7 ||
        consumed != static_cast<int>(s.size()))
        return std::nullopt;
    tm.tm_mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string_view(month) == months[i]) tm.tm_mon = i;
    if (tm.tm_mon < 0) return std::nullopt;
    tm.tm_year -= 1900;
    // timegm reads the fields as UTC, so the local time zone does not shift the result.
    return timegm(&tm);
}

}  // namespace server
