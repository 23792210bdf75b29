/*
 * Low-level checks behind the framing rules. The block's end is found in the buffered bytes,
 * folded lines are detected in the raw block, and the parsed Transfer-Encoding values are checked.
 */
#include "server/request_framing.h"

#include "host/text.h"

namespace server {

namespace http = boost::beast::http;

namespace {
constexpr std::string_view line_end = "\r\n";
constexpr std::string_view block_end = "\r\n\r\n";
}  // namespace

// The count runs through the blank line, so "GET / HTTP/1.1\r\n\r\n" gives 18, which is where any
// body starts.
std::optional<std::size_t> header_block_length(std::string_view bytes) {
    const auto end = bytes.find(block_end);
    if (end == std::string_view::npos) return std::nullopt;
    return end + block_end.size();
}

bool has_folded_line(std::string_view block) {
    // Every line after the request line.
    for (auto at = block.find(line_end); at != std::string_view::npos; at = block.find(line_end, at + 1)) {
        const auto next = at + line_end.size();
        if (next < block.size() && (block[next] == ' ' || block[next] == '\t')) return true;
    }
    return false;
}

bool transfer_coding_supported(const http::request_header<>& header) {
    // Each field is checked on its own, so "gzip, chunked" fails. With no field the loop is empty
    // and the request is accepted.
    const auto [first, last] = header.equal_range(http::field::transfer_encoding);
    for (auto it = first; it != last; ++it) {
        const auto value = it->value();
        if (!host::iequals(host::trim(std::string_view(value.data(), value.size())), "chunked")) return false;
    }
    return true;
}

}  // namespace server
