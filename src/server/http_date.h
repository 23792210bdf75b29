#pragma once
// HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT") for Last-Modified, Date and
// If-Modified-Since.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace server {

std::string format_http_date(std::time_t t);
// The date of now, made once a second per thread (every response carries it).
const std::string& http_date_now();
// The time of an HTTP date; nothing for a text in another form.
std::optional<std::time_t> parse_http_date(std::string_view text);

}  // namespace server
