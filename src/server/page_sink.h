#pragma once
// A page's response on the wire. Without a flush the page goes out at its end
// as one response with a Content-Length. The first flush sends the head and
// turns the response into a chunked stream, one chunk per flushed piece, so
// progress reaches the browser while the page runs (HTTP/1.0 clients get the
// pieces as they are and the connection closes at the end). Text is UTF-8
// inside and GBK on the wire, unless the page chose UTF-8; binary output goes
// as it is.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/response.h"
#include "server/byte_channel.h"
#include "server/reply.h"

namespace server {

class PageSink : public host::ResponseSink {
public:
    struct Options {
        unsigned http_version = 11;
        bool keep_alive = true;
        bool head_only = false;
        // Asked once, when the head goes out: the session cookie to send, if any.
        std::function<std::optional<host::ResponseCookie>()> session_cookie;
        // Asked when a whole page is ready to go out in one piece with status
        // 200 and no cookie: the page's headers and body (as sent). Gives the
        // tag to send, and whether the client has that page already (then
        // 304 goes out instead, without the body).
        struct Validation {
            std::string etag;
            bool not_modified = false;
        };
        std::function<std::optional<Validation>(const Headers& headers, const std::string& body)> validate;
        // Called once the page has ended, just before its end goes out.
        std::function<void()> before_end;
        // The client takes gzip: a text page sent whole goes compressed.
        bool gzip = false;
    };
    PageSink(std::shared_ptr<ByteChannel> channel, Options options);

    void send(host::Response& response, std::string_view utf8_chunk) override;
    void finish(host::Response& response, std::string_view utf8_chunk) override;
    bool connected() const override { return channel_->open(); }

    // Answers with a page of the host's own when the page failed; after a
    // flush the message ends the stream instead.
    void fail(unsigned status, std::string_view detail);
    bool done() const { return done_; }

private:
    Headers page_headers(const host::Response& response);
    void add_session_cookie(Headers& headers);
    std::string wire_bytes(const host::Response& response, std::string_view utf8) const;
    // One piece in the stream's framing (a chunk, or as it is for HTTP/1.0).
    std::string frame(std::string_view bytes) const;
    void end_stream(std::string_view bytes);
    void not_modified(const std::string& etag);

    std::shared_ptr<ByteChannel> channel_;
    Options options_;
    bool streaming_ = false;  // the head went out with the first flush
    bool done_ = false;
    unsigned status_ = 200;
    std::uint64_t body_bytes_ = 0;
};

}  // namespace server
