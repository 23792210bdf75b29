/*
 * Speaks HTTP/1.1 over a raw loopback TCP socket for tests. RawClient writes whatever bytes it is
 * given and keeps everything it receives in buffer_. take_line and take cut lines and fixed-size
 * pieces from that buffer, calling fill to block on recv whenever more is needed. read_head parses
 * a status line and headers, read_chunk reads one chunk of a chunked body, and read_reply picks
 * the body framing from the headers. fetch, form_session and post_form open a fresh connection for
 * each request, and gunzip inflates a gzip body with zlib.
 */
#include "server/raw_client.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "host/text.h"

namespace testing_server {

// Scans in arrival order with a case-insensitive name match, so the first matching header wins; an
// empty result can mean either a missing header or an empty value.
std::string HttpReply::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (host::iequals(n, name)) return v;
    return {};
}

// Collects every match in order, for headers that repeat, such as Set-Cookie.
std::vector<std::string> HttpReply::all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
        if (host::iequals(n, name)) out.push_back(v);
    return out;
}

RawClient::RawClient(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 20-second receive timeout makes a blocked recv in fill fail, and take_line and take turn
    // that failure into an exception instead of leaving the test waiting forever.
    timeval limit{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to the test server");
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL makes a write to a closed peer
// return an error instead of raising SIGPIPE.
void RawClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Appends whatever one recv returns, up to 16384 bytes. Returns false on an orderly close (0), on
// an error, or on the receive timeout.
bool RawClient::fill() {
    char buf[16384];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Reads until buffer_ holds a CRLF, returns the text before it and drops the line and its CRLF;
// any bytes after it stay buffered for the next read.
std::string RawClient::take_line() {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos)
        if (!fill()) throw std::runtime_error("connection ended inside a line");
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return line;
}

// Reads until at least n bytes are buffered and removes exactly n, so bytes of a following
// response stay in buffer_.
std::string RawClient::take(std::size_t n) {
    while (buffer_.size() < n)
        if (!fill()) throw std::runtime_error("connection ended inside a body");
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
}

HttpReply RawClient::read_head() {
    HttpReply reply;
    const std::string status_line = take_line();
    const auto space = status_line.find(' ');
    if (space == std::string::npos) throw std::runtime_error("bad status line: " + status_line);
    // The three characters after the first space are the code: "HTTP/1.1 204 No Content" gives
    // 204.
    reply.status = std::stoi(status_line.substr(space + 1, 3));
    // Headers end at the first empty line; each value is the trimmed text after the first colon,
    // and duplicate names are kept in order.
    for (std::string line = take_line(); !line.empty(); line = take_line()) {
        const auto colon = line.find(':');
        reply.headers.emplace_back(line.substr(0, colon), host::trim(line.substr(colon + 1)));
    }
    return reply;
}

std::optional<std::string> RawClient::read_chunk() {
    // The size line is hex: "1a" gives 26 bytes. stoul stops at the first non-hex character, so
    // "1a;x" also gives 26.
    const std::size_t size = std::stoul(take_line(), nullptr, 16);
    if (size == 0) {
        take_line();  // the blank line after the last chunk
        return std::nullopt;
    }
    std::string data = take(size);
    // Consumes the CRLF that ends the chunk data.
    take_line();
    return data;
}

HttpReply RawClient::read_reply(bool head_request) {
    HttpReply reply = read_head();
    while (reply.status == 100) reply = read_head();
    // HEAD answers, 304 and 204 carry no body even when they send Content-Length, so trying to
    // read one would block until the timeout.
    if (head_request || reply.status == 304 || reply.status == 204) return reply;
    if (host::iequals(reply.header("Transfer-Encoding"), "chunked")) {
        while (auto chunk = read_chunk()) reply.body += *chunk;
    } else if (!reply.header("Content-Length").empty()) {
        reply.body = take(std::stoul(reply.header("Content-Length")));
    } else {
        // With neither chunking nor a length, the body runs until the server closes. Everything
        // buffered becomes the body, including bytes already read past the head.
        while (fill()) {
        }
        reply.body.swap(buffer_);
    }
    return reply;
}

// False while unread bytes remain. Otherwise a one-byte recv returning 0 means an orderly close;
// on an open connection it waits up to the timeout, and any byte it reads is discarded.
bool RawClient::closed_by_server() {
    if (!buffer_.empty()) return false;
    char c;
    return ::recv(fd_, &c, 1, 0) == 0;
}

// Ends with the blank line that closes the head; the caller appends any body after it.
std::string request(std::string_view method, std::string_view target, std::string_view extra_headers) {
    return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(extra_headers) + "\r\n";
}

HttpReply fetch(unsigned short port, std::string_view target, std::string_view extra_headers) {
    RawClient client(port);
    client.send(request("GET", target, extra_headers));
    return client.read_reply();
}

FormSession form_session(unsigned short port, const std::string& cookie) {
    // Loads the login page with the given cookie so the server can reuse that session. A
    // Set-Cookie starting with ORVANESID= replaces the cookie, cut at the first ';' to drop its
    // attributes.
    const HttpReply page = fetch(port, "/admin/login.asp", cookie.empty() ? "" : "Cookie: " + cookie + "\r\n");
    FormSession session{cookie, {}};
    for (const auto& set : page.all("Set-Cookie"))
        if (set.rfind("ORVANESID=", 0) == 0) session.cookie = set.substr(0, set.find(';'));
    const std::string field = "name=\"ov_token\" value=\"";
    // The token is the text between the opening quote of the ov_token value and the next quote; it
    // stays empty when the field is absent.
    if (const auto at = page.body.find(field); at != std::string::npos)
        session.token = page.body.substr(at + field.size(), page.body.find('"', at + field.size()) - at - field.size());
    return session;
}

HttpReply post_form(unsigned short port, const std::string& target, const std::string& body,
                    const std::string& cookie) {
    // Uses two connections: a GET to learn the cookie and token, then the POST with the token
    // appended as the last field. Content-Length counts the appended token.
    const FormSession session = form_session(port, cookie);
    const std::string sent = body + "&ov_token=" + session.token;
    RawClient client(port);
    client.send(request("POST", target,
                        "Cookie: " + session.cookie +
                            "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                            std::to_string(sent.size()) + "\r\n") +
                sent);
    return client.read_reply();
}

std::string gunzip(const std::string& bytes) {
    z_stream z{};
    // 15 + 16 selects a 32 KB window with gzip header decoding. An init failure returns the same
    // marker as bad data.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<broken>";
    std::string out;
    char piece[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    // Inflates into a 64 KB piece at a time and appends what each call produced, until inflate
    // returns anything but Z_OK. Only Z_STREAM_END counts as success, so truncated input yields
    // "<broken>".
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(piece, sizeof piece - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : "<broken>";
}

}  // namespace testing_server
