#pragma once
// A plain-socket HTTP client for the server tests: it sends exactly the
// bytes a test gives (malformed ones too) and reads responses piece by piece.
// Reads give up after a while, so a server that never answers fails a test
// instead of hanging it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_server {

struct HttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name ("" when missing), and all of them.
    std::string header(std::string_view name) const;
    std::vector<std::string> all(std::string_view name) const;
};

class RawClient {
public:
    explicit RawClient(unsigned short port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(std::string_view bytes);
    // One whole response; `head_request` when it answers a HEAD.
    HttpReply read_reply(bool head_request = false);
    // Only the status line and headers.
    HttpReply read_head();
    // The next chunk of a chunked body; nothing after the last one.
    std::optional<std::string> read_chunk();
    // True when the server closed the connection (nothing more to read).
    bool closed_by_server();

private:
    bool fill();
    std::string take_line();
    std::string take(std::size_t n);

    int fd_ = -1;
    std::string buffer_;
};

// "GET path HTTP/1.1" with Host and the extra header lines given ("Name: value\r\n"...).
std::string request(std::string_view method, std::string_view target, std::string_view extra_headers = {});
// One request on a new connection.
HttpReply fetch(unsigned short port, std::string_view target, std::string_view extra_headers = {});

// The body of a gzip answer, unpacked ("<broken>" when it is not gzip).
std::string gunzip(const std::string& bytes);

// A session of a site and the form token its back-end changes carry.
struct FormSession {
    std::string cookie;  // "ORVANESID=..."
    std::string token;
};
// The session named by `cookie` (a new one when it is empty or unknown) and
// its token, as the back end's login page shows them.
FormSession form_session(unsigned short port, const std::string& cookie = {});
// Posts a URL-encoded back-end form in the session `cookie` (a new one when
// empty), with the session's form token as the back end's forms carry it.
HttpReply post_form(unsigned short port, const std::string& target, const std::string& body,
                    const std::string& cookie);

}  // namespace testing_server
