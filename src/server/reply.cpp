/*
 * Builds the server's own replies and the text of every response head. add_connection_headers
 * appends Date and Connection, and format_head then writes the status line, with reason_phrase
 * supplying its text, followed by each header.
 */
#include "server/reply.h"

#include <array>

#include "server/http_date.h"
#include "server/status_pages.h"

namespace server {

namespace {
constexpr std::array<std::pair<unsigned, std::string_view>, 22> reasons{{
    {100, "Continue"},
    {200, "OK"},
    {204, "No Content"},
    {206, "Partial Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {411, "Length Required"},
    {413, "Payload Too Large"},
    {416, "Range Not Satisfiable"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {503, "Service Unavailable"},
}};

// Replaces CR and LF with spaces after appending, only within the new part, so "a\r\nX: b" becomes
// "a  X: b" and stays one header line.
void append_clean(std::string& out, std::string_view value) {
    const std::size_t from = out.size();
    out += value;
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}
}  // namespace

// An unlisted code gets a phrase by its range: 299 gives "OK", 418 gives "Bad Request" and 599
// gives "Internal Server Error".
std::string_view reason_phrase(unsigned status) {
    for (const auto& [code, text] : reasons)
        if (code == status) return text;
    return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
}

std::string format_head(unsigned http_version, unsigned status, const Headers& headers) {
    // Reserves room up front: 32 bytes for the status line and final blank line, plus four per
    // header for ": " and CRLF.
    std::size_t size = 32;
    for (const auto& [name, value] : headers) size += name.size() + value.size() + 4;
    std::string head;
    head.reserve(size);
    head += http_version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head += std::to_string(status);
    head += ' ';
    head += reason_phrase(status);
    head += "\r\n";
    for (const auto& [name, value] : headers) {
        append_clean(head, name);
        head += ": ";
        append_clean(head, value);
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

// HTTP/1.1 keeps connections open by default, so "keep-alive" is stated only for HTTP/1.0; "close"
// is sent for either version.
void add_connection_headers(Headers& headers, unsigned http_version, bool keep_alive) {
    headers.emplace_back("Date", http_date_now());
    if (!keep_alive)
        headers.emplace_back("Connection", "close");
    else if (http_version == 10)
        headers.emplace_back("Connection", "keep-alive");
}

// The body is status_page's HTML, held behind a shared pointer so copies of the Reply share one
// string. no-store keeps error pages out of caches.
Reply Reply::error(unsigned status, std::string_view detail) {
    std::string html = status_page(status, detail);
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", "text/html; charset=gb2312"}, {"Cache-Control", "no-store"}};
    r.length = html.size();
    r.content = std::make_shared<const std::string>(std::move(html));
    return r;
}

// A redirect's body is the 301 status page. Location goes in as given; format_head still blanks
// any CR or LF in it.
Reply Reply::moved(std::string location) {
    Reply r = error(301);
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

}  // namespace server
