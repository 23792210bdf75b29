/*
 * Decodes a RawRequest into what a page reads: query and form values, cookies and server
 * variables. Request's constructor checks the size limits first, then parses the query, the body
 * when it is a URL-encoded form, and the Cookie header. It then fills server variables, where
 * later writes win. Name lookups are case-insensitive through ILess maps. Every cookie lookup is
 * recorded in the mutable cookies_read_ list, even from const methods. BinaryRead moves read_pos_
 * through the body, whether it sits in memory or in a BodyFile.
 */
#include "host/request.h"

#include <algorithm>

#include "host/com_error.h"

namespace host {

// ---- ValueCollection ----------------------------------------------------

void ValueCollection::add(std::string name, std::string value) {
    // Only a first value records the name in order_; a repeated name appends to its value list.
    auto it = values_.find(name);
    if (it == values_.end()) {
        order_.push_back(name);
        values_.emplace(std::move(name), std::vector<std::string>{std::move(value)});
    } else {
        it->second.push_back(std::move(value));
    }
}

Variant ValueCollection::item(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return {};
    std::string joined;
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        // For example, "a=1&a=2" reads back as "1, 2".
        if (i) joined += ", ";
        joined += it->second[i];
    }
    return Variant(std::move(joined));
}

bool ValueCollection::contains(std::string_view name) const { return values_.count(name) != 0; }

ValueCollection ValueCollection::parse_urlencoded(std::string_view raw) {
    ValueCollection c;
    for (const auto& pair : split(raw, "&")) {
        // Empty pairs, as from "&&" or a trailing "&", are skipped.
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const std::string name = gbk_decode(url_decode_bytes(pair.substr(0, eq)));
        // A pair without '=' still adds its name, with an empty value, so contains finds it.
        const std::string value = eq == std::string::npos ? "" : gbk_decode(url_decode_bytes(pair.substr(eq + 1)));
        c.add(name, value);
    }
    return c;
}

// ---- Request -------------------------------------------------------------

CookieValues parse_cookie_header(std::string_view header) {
    CookieValues cookies;
    for (const auto& part : split(header, ";")) {
        const std::string item = trim(part);
        const auto eq = item.find('=');
        // Parts without '=' are ignored.
        if (item.empty() || eq == std::string::npos) continue;
        const std::string name = gbk_decode(url_decode_bytes(item.substr(0, eq)));
        // The name is decoded now, but the value stays as sent until Cookies decodes it.
        if (!cookies.count(name)) cookies.emplace(name, item.substr(eq + 1));
    }
    return cookies;
}

namespace {
std::string header_variable(std::string_view header) {
    // For example, "User-Agent" becomes "HTTP_USER_AGENT".
    std::string name = "HTTP_" + upper(header);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string find_header(const RawRequest& raw, std::string_view name) {
    for (const auto& [n, v] : raw.headers)
        if (iequals(n, name)) return v;
    return {};
}
}  // namespace

Request::Request(RawRequest raw, const RequestLimits& limits) : raw_(std::move(raw)) {
    std::size_t header_bytes = raw_.path.size() + raw_.query.size();
    // Each header line counts its name, its value and 4 more bytes.
    for (const auto& [n, v] : raw_.headers) header_bytes += n.size() + v.size() + 4;
    // Limits are checked before any parsing, so an oversized request raises 413 without work on
    // its contents.
    if (header_bytes > limits.max_header) throw ComError(413, "Request", "request header too large");
    if (body_size() > limits.max_body) throw ComError(413, "Request", "request body too large");

    query_ = ValueCollection::parse_urlencoded(raw_.query);
    const std::string content_type = lower(find_header(raw_, "Content-Type"));
    // rfind at position 0 is a prefix test, so a type with "; charset=..." still counts as a form.
    // A POST with no Content-Type is parsed as a form too.
    if (content_type.rfind("application/x-www-form-urlencoded", 0) == 0 ||
        (content_type.empty() && iequals(raw_.method, "POST")))
        form_ = ValueCollection::parse_urlencoded(raw_.body);

    cookies_ = parse_cookie_header(find_header(raw_, "Cookie"));

    auto& sv = server_vars_;
    sv["SERVER_NAME"] = raw_.server_name;
    sv["SERVER_PORT"] = raw_.server_port;
    sv["SERVER_PROTOCOL"] = raw_.protocol;
    sv["SERVER_SOFTWARE"] = "orvane";
    sv["REQUEST_METHOD"] = raw_.method;
    sv["URL"] = raw_.path;
    sv["SCRIPT_NAME"] = raw_.path;
    sv["PATH_INFO"] = raw_.path;
    sv["QUERY_STRING"] = raw_.query;
    sv["REMOTE_ADDR"] = raw_.remote_addr;
    sv["REMOTE_HOST"] = raw_.remote_addr;
    sv["CONTENT_LENGTH"] = std::to_string(body_size());
    sv["CONTENT_TYPE"] = find_header(raw_, "Content-Type");
    // Header variables come after the fixed ones, and the host's server_variables come last, so
    // they override both.
    for (const auto& [n, v] : raw_.headers) sv[header_variable(n)] = v;
    for (const auto& [n, v] : raw_.server_variables) sv[n] = v;
}

Variant Request::operator()(std::string_view name) const {
    if (query_.contains(name)) return query_.item(name);
    if (form_.contains(name)) return form_.item(name);
    if (cookies_.count(name)) return Variant(Cookies(name));
    // The name is recorded even though no such cookie was sent, since a different Cookie header
    // could change this lookup's result.
    note_cookie_read(name);
    auto it = server_vars_.find(name);
    if (it != server_vars_.end()) return Variant(it->second);
    return {};
}

void Request::note_cookie_read(std::string_view name) const {
    // A linear case-insensitive check keeps the first spelling seen and the order of first reads.
    for (const auto& seen : cookies_read_)
        if (iequals(seen, name)) return;
    cookies_read_.emplace_back(name);
}

std::string Request::Cookies(std::string_view name) const {
    note_cookie_read(name);
    auto it = cookies_.find(name);
    // Decoded again on every call; nothing is cached.
    return it == cookies_.end() ? std::string() : gbk_decode(url_decode_bytes(it->second));
}

std::string Request::Cookies(std::string_view name, std::string_view key) const {
    note_cookie_read(name);
    auto it = cookies_.find(name);
    if (it == cookies_.end()) return {};
    // A cookie with keys holds "k1=v1&k2=v2".
    return ValueCollection::parse_urlencoded(it->second).item(key).text();
}

std::string Request::ServerVariables(std::string_view name) const {
    auto it = server_vars_.find(name);
    return it == server_vars_.end() ? std::string() : it->second;
}

std::uint64_t Request::body_size() const { return raw_.body_file ? raw_.body_file->size() : raw_.body.size(); }

ByteString Request::BinaryRead(long n) {
    if (n < 0) n = 0;
    // Reads are clamped to what remains. With a 10-byte body, read_pos_ at 8 and n at 5, 2 bytes
    // are taken; later calls return nothing.
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), body_size() - read_pos_));
    ByteString out{raw_.body_file ? raw_.body_file->read(read_pos_, take) : raw_.body.substr(read_pos_, take)};
    // The position moves by the bytes actually returned, not by n.
    read_pos_ += out.data.size();
    return out;
}

}  // namespace host
