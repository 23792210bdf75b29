/*
 * Turns a page's output into HTTP bytes on a ByteChannel. The first send writes the head and
 * switches to a chunked stream, or raw pieces for HTTP/1.0. finish either ends that stream or,
 * when nothing was flushed, sends the whole page with a Content-Length, using gzip and ETag
 * validation where the options allow. fail does the same job for a failed page. done_ makes the
 * first finish or fail the only one that ends the response. body_bytes_ totals the wire bytes
 * passed to the channel's end.
 */
#include "server/page_sink.h"

#include <cstdio>

#include "host/text.h"
#include "server/compression.h"

namespace server {

namespace {
// Chunk sizes are lowercase hex without padding, so 300 bytes gives "12c". Twenty bytes hold any
// 64-bit size in hex plus the terminator.
std::string hex_size(std::size_t n) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%zx", n);
    return buf;
}
// A response that sets any cookie is kept out of ETag validation in finish.
bool has_cookie(const Headers& headers) {
    for (const auto& [name, value] : headers)
        if (host::iequals(name, "Set-Cookie")) return true;
    return false;
}
}  // namespace

PageSink::PageSink(std::shared_ptr<ByteChannel> channel, Options options)
    : channel_(std::move(channel)), options_(std::move(options)) {}

// Builds the headers shared by streamed and whole pages. A text type with no charset of its own
// gets one appended, so "text/html" with charset GBK becomes "text/html; charset=GBK". The session
// cookie comes last. finish reads Content-Type through h.front(), so it must stay first.
Headers PageSink::page_headers(const host::Response& response) {
    Headers h;
    std::string type = response.content_type;
    if (!response.binary() && !response.charset.empty() && host::ifind(type, "charset") == std::string::npos)
        type += "; charset=" + response.charset;
    h.emplace_back("Content-Type", std::move(type));
    h.emplace_back("Cache-Control", "private");
    for (const auto& [name, value] : response.headers) h.emplace_back(name, value);
    for (const auto& cookie : response.cookies()) h.emplace_back("Set-Cookie", cookie.header());
    add_session_cookie(h);
    return h;
}

void PageSink::add_session_cookie(Headers& headers) {
    if (!options_.session_cookie) return;
    if (auto cookie = options_.session_cookie()) headers.emplace_back("Set-Cookie", cookie->header());
}

// Text is GBK-encoded unless the page's charset is utf-8 in any letter case; binary output passes
// unchanged.
std::string PageSink::wire_bytes(const host::Response& response, std::string_view utf8) const {
    if (response.binary() || host::iequals(response.charset, "utf-8")) return std::string(utf8);
    return host::gbk_encode(utf8);
}

// An empty piece yields nothing, because a zero-size chunk would end the chunked stream early.
std::string PageSink::frame(std::string_view bytes) const {
    if (options_.http_version == 10 || bytes.empty()) return std::string(bytes);
    return hex_size(bytes.size()) + "\r\n" + std::string(bytes) + "\r\n";
}

// body_bytes_ grows even for HEAD, so the length is still known at the end. An empty first flush
// still sends the head.
void PageSink::send(host::Response& response, std::string_view utf8_chunk) {
    if (done_) return;
    const std::string bytes = wire_bytes(response, utf8_chunk);
    body_bytes_ += bytes.size();
    if (options_.head_only) return;  // HEAD: only the length is wanted
    std::string out;
    if (!streaming_) {
        streaming_ = true;
        // The status is fixed here; a status the page sets after its first flush never reaches the
        // client.
        status_ = static_cast<unsigned>(response.status);
        // Without chunks, the end of an HTTP/1.0 stream is the end of the connection.
        if (options_.http_version == 10) options_.keep_alive = false;
        Headers h = page_headers(response);
        if (options_.http_version != 10) h.emplace_back("Transfer-Encoding", "chunked");
        add_connection_headers(h, options_.http_version, options_.keep_alive);
        out = format_head(options_.http_version, status_, h);
    }
    out += frame(bytes);
    if (!out.empty()) channel_->write(std::move(out));
}

void PageSink::finish(host::Response& response, std::string_view utf8_chunk) {
    if (done_) return;
    done_ = true;
    if (options_.before_end) options_.before_end();
    const std::string bytes = wire_bytes(response, utf8_chunk);
    body_bytes_ += bytes.size();
    if (streaming_) {
        end_stream(bytes);
        return;
    }
    status_ = static_cast<unsigned>(response.status);
    Headers h = page_headers(response);
    // A whole text page goes compressed to a client that takes it.
    const bool text = status_ == 200 && !response.binary() && compressible_type(h.front().second);
    std::optional<std::string> packed;
    // Only a body that is entirely this last piece is packed; Content-Length below then becomes
    // the packed size.
    if (text && options_.gzip && body_bytes_ == bytes.size()) packed = gzip(bytes);
    // Only a body that is all here (a HEAD request's earlier pieces were not kept).
    if (status_ == 200 && options_.validate && body_bytes_ == bytes.size() && !has_cookie(h)) {
        if (const auto v = options_.validate(h, bytes)) {
            // Here the whole body is present, so the 304 carries the same tag form that a 200
            // would have carried: gzip_tag of it when the body would be packed.
            if (v->not_modified) return not_modified(options_.gzip && text ? gzip_tag(v->etag) : v->etag);
            h.emplace_back("ETag", packed ? gzip_tag(v->etag) : v->etag);
        }
    }
    // Vary is added to every 200 text page, packed or not, because the encoding chosen depends on
    // Accept-Encoding.
    if (text) h.emplace_back("Vary", "Accept-Encoding");
    if (packed) {
        h.emplace_back("Content-Encoding", "gzip");
        body_bytes_ = packed->size();
    }
    h.emplace_back("Content-Length", std::to_string(body_bytes_));
    add_connection_headers(h, options_.http_version, options_.keep_alive);
    std::string out = format_head(options_.http_version, status_, h);
    if (!options_.head_only) out += packed ? *packed : bytes;
    // For HEAD the channel is told zero body bytes, while Content-Length still states the full
    // size.
    channel_->end(std::move(out), status_, options_.head_only ? 0 : body_bytes_, options_.keep_alive);
}

// After a flush the status line has already gone out. The failure then appears only as a final
// HTML-escaped GBK paragraph, and `status` goes unused. Otherwise Reply::error's page goes out,
// keeping the session cookie.
void PageSink::fail(unsigned status, std::string_view detail) {
    if (done_) return;
    done_ = true;
    if (options_.before_end) options_.before_end();
    if (streaming_) {
        const std::string message = host::gbk_encode("<p>" + host::html_encode(detail) + "</p>");
        body_bytes_ += message.size();
        end_stream(message);
        return;
    }
    Reply reply = Reply::error(status, detail);
    Headers h = reply.headers;
    add_session_cookie(h);
    h.emplace_back("Content-Length", std::to_string(reply.length));
    add_connection_headers(h, options_.http_version, options_.keep_alive);
    std::string out = format_head(options_.http_version, status, h);
    if (!options_.head_only) out += *reply.content;
    channel_->end(std::move(out), status, options_.head_only ? 0 : reply.length, options_.keep_alive);
}

// A 304 carries no body and no Content-Length.
void PageSink::not_modified(const std::string& etag) {
    status_ = 304;
    Headers h{{"ETag", etag}, {"Cache-Control", "private"}};
    add_connection_headers(h, options_.http_version, options_.keep_alive);
    channel_->end(format_head(options_.http_version, status_, h), status_, 0, options_.keep_alive);
}

// HTTP/1.1 ends with the zero-size chunk. HTTP/1.0 ends when the connection closes, and send
// already turned keep-alive off for it.
void PageSink::end_stream(std::string_view bytes) {
    std::string out = frame(bytes);
    if (options_.http_version != 10) out += "0\r\n\r\n";
    channel_->end(std::move(out), status_, body_bytes_, options_.keep_alive);
}

}  // namespace server
