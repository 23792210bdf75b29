/*
 * Splits a request target into path and query, percent-decodes the path for lookups, and
 * percent-encodes a path for headers.
 */
#include "server/url_path.h"

#include <cstdio>

namespace server {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool path_safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::optional<Target> split_target(std::string_view target) {
    if (target.empty() || target[0] != '/') return std::nullopt;
    // Only the first '?' splits; any later one stays in the query.
    const auto q = target.find('?');
    if (q == std::string_view::npos) return Target{std::string(target), {}};
    return Target{std::string(target.substr(0, q)), std::string(target.substr(q + 1))};
}

std::optional<std::string> decode_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // An escape needs two more characters: in "a%4" the '%' is at index 1 and 1 + 2 equals
            // the size 3, so it fails.
            if (i + 2 >= path.size()) return std::nullopt;
            const int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Refuses a NUL whether it was sent raw or as %00.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

std::string encode_path(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        // '%' is not in the safe set, so "a%20b" encodes to "a%2520b".
        if (path_safe(c)) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            // buf holds '%', two hex digits and the terminator; a space becomes %20.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace server
