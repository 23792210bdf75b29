#pragma once
// Response: what the page writes. Output is kept as UTF-8 and handed to a
// sink (the web server's connection, or memory) when flushed; Redirect and
// End stop the page by throwing PageEnd.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/text.h"
#include "host/variant.h"

namespace host {

struct ResponseCookie {
    std::string name;
    std::string value;                                     // used when there are no keys
    std::vector<std::pair<std::string, std::string>> keys;  // Cookies(name)(key) = value
    std::optional<Date> expires;
    std::string path = "/";
    std::string domain;
    bool http_only = false;
    bool secure = false;  // sent back only over https
    std::string same_site;
    // The Set-Cookie header value (GBK percent-encoded).
    std::string header() const;
};

class Response;

// Where flushed output goes.
class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    // A flushed piece; on the first one the head (status, headers, cookies)
    // is final.
    virtual void send(Response& response, std::string_view utf8_chunk) = 0;
    // The end of the page with what was still buffered.
    virtual void finish(Response& response, std::string_view utf8_chunk) = 0;
    virtual bool connected() const { return true; }
};

class Response {
public:
    explicit Response(std::shared_ptr<ResponseSink> sink = nullptr);

    void Write(std::string_view text);
    // Raw bytes (an image): the page's output is then sent as it is, not as text.
    void BinaryWrite(std::string_view bytes);
    bool binary() const { return binary_; }
    // Sends the browser elsewhere and ends the page. After output was flushed
    // the redirect cannot be sent any more: it is lost and the page ends.
    [[noreturn]] void Redirect(std::string_view url);
    [[noreturn]] void End();
    void Flush();
    void Clear() { buffer_.clear(); }
    bool IsClientConnected() const { return !sink_ || sink_->connected(); }
    bool Buffer = true;

    // Cookies(name) for writing: set value, keys, Expires, Path.
    ResponseCookie& Cookies(std::string_view name);

    // Finishes the page: hands what is still buffered to the sink.
    void finish();

    // State for hosts and tests.
    int status = 200;
    std::string content_type = "text/html";
    std::string charset = "gb2312";
    std::vector<std::pair<std::string, std::string>> headers;
    const std::string& buffer() const { return buffer_; }
    const std::string& redirect_url() const { return redirect_; }
    bool ended() const { return ended_; }
    bool head_sent() const { return head_sent_; }
    bool redirect_lost() const { return redirect_lost_; }
    const std::deque<ResponseCookie>& cookies() const { return cookies_; }

private:
    std::shared_ptr<ResponseSink> sink_;
    std::string buffer_;
    std::string redirect_;
    std::deque<ResponseCookie> cookies_;
    bool binary_ = false;
    bool ended_ = false;
    bool head_sent_ = false;
    bool redirect_lost_ = false;
};

}  // namespace host
