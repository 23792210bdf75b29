#pragma once
// An answer made by the server itself (static files, redirects, errors), and
// the text of a response head.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    unsigned status = 200;
    Headers headers;  // the connection adds Date, Connection and Content-Length
    // The body: a slice of `content`, or of `file` read from disk as it is sent.
    std::shared_ptr<const std::string> content;
    std::filesystem::path file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool head_only = false;  // HEAD: the head gives the length, no body follows

    // The visitor's page for an error status (a short Chinese notice, GBK).
    static Reply error(unsigned status, std::string_view detail = {});
    static Reply moved(std::string location);
    // Statuses that never carry a body.
    bool bodiless() const { return status == 304 || status == 204 || status < 200; }
};

std::string_view reason_phrase(unsigned status);
// Status line and header lines, with the blank line that ends the head.
// CR and LF inside values are replaced, so no value can add a header.
std::string format_head(unsigned http_version, unsigned status, const Headers& headers);
// Date and Connection, which every response carries.
void add_connection_headers(Headers& headers, unsigned http_version, bool keep_alive);

}  // namespace server
