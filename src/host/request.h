#pragma once
// Request: the current request's input. Built from a RawRequest by either
// host (the web server or the in-memory host); values are decoded from GBK.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/body_file.h"
#include "host/text.h"
#include "host/variant.h"

namespace host {

// What a host hands over for one request, before any decoding.
struct RawRequest {
    std::string method = "GET";
    std::string path = "/index.asp";  // URL path, percent-decoded
    std::string query;                // raw query string, as sent
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    std::string body;                 // raw posted bytes
    std::shared_ptr<const BodyFile> body_file;  // or a large upload's bytes, kept in a file
    // The body was larger than the page takes and was not read: the page
    // answers that itself (an upload page with its too-large message).
    bool body_refused = false;
    std::string remote_addr = "127.0.0.1";
    std::string server_name = "localhost";
    std::string server_port = "80";
    std::string protocol = "HTTP/1.1";
    // Extra server variables (they override the derived ones).
    std::vector<std::pair<std::string, std::string>> server_variables;
};

// Limits a host applies to what it accepts.
struct RequestLimits {
    std::size_t max_body = 64u << 20;
    std::size_t max_header = 64u << 10;  // all header lines together
};

// Name → values, in the order sent; names compare without regard to case.
class ValueCollection {
public:
    void add(std::string name, std::string value);
    // Empty when missing; several values joined by ", ".
    Variant item(std::string_view name) const;
    bool contains(std::string_view name) const;
    std::size_t count() const { return order_.size(); }
    const std::vector<std::string>& names() const { return order_; }
    // Parses "a=1&b=2" (percent-decoding, '+' as space, GBK-decoding).
    static ValueCollection parse_urlencoded(std::string_view raw);

private:
    std::map<std::string, std::vector<std::string>, ILess> values_;
    std::vector<std::string> order_;
};

// Cookie name → value as sent (not yet decoded), from a Cookie header
// ("a=b; c=d"); the first of two cookies of one name counts.
using CookieValues = std::map<std::string, std::string, ILess>;
CookieValues parse_cookie_header(std::string_view header);

class Request {
public:
    // Refuses (raises) a request beyond the limits.
    explicit Request(RawRequest raw, const RequestLimits& limits = {});

    // Default lookup: query string, form, cookies, server variables.
    Variant operator()(std::string_view name) const;
    Variant QueryString(std::string_view name) const { return query_.item(name); }
    std::string QueryString() const { return gbk_decode(raw_.query); }
    Variant Form(std::string_view name) const { return form_.item(name); }
    // The whole posted text, URL-encoded as sent.
    std::string Form() const { return gbk_decode(raw_.body); }
    // Cookies(name): the whole value; Cookies(name, key): one key of it.
    std::string Cookies(std::string_view name) const;
    std::string Cookies(std::string_view name, std::string_view key) const;
    std::string ServerVariables(std::string_view name) const;
    long TotalBytes() const { return static_cast<long>(body_size()); }
    // Reads up to n more bytes of the posted body.
    ByteString BinaryRead(long n);

    const ValueCollection& query_values() const { return query_; }
    const ValueCollection& form_values() const { return form_; }
    const RawRequest& raw() const { return raw_; }
    // The cookies the page looked up so far, by name, whether sent or not
    // (the default lookup counts once it gets past the query and the form).
    // A page that read the same cookies with the same values gives the same
    // page, which is what a cache of pages keys on.
    const std::vector<std::string>& cookies_read() const { return cookies_read_; }
    const CookieValues& cookie_values() const { return cookies_; }

private:
    void note_cookie_read(std::string_view name) const;

    RawRequest raw_;
    ValueCollection query_;
    ValueCollection form_;
    CookieValues cookies_;  // values as sent; decoded on lookup
    mutable std::vector<std::string> cookies_read_;
    std::map<std::string, std::string, ILess> server_vars_;
    std::uint64_t body_size() const;

    std::size_t read_pos_ = 0;
};

}  // namespace host
