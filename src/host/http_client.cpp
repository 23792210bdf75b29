/*
 * Runs XmlHttp requests over libcurl's easy interface, with a fresh handle for each Send. Open
 * checks and stores the verb, address and credentials, and clears earlier state; setRequestHeader
 * collects header lines. Send configures curl, lets callbacks gather the body and raw header lines
 * into a Received, and passes every socket through the address policy via a Gate. Afterwards
 * take_headers keeps only the final response's status text and headers, which getResponseHeader
 * and ResponseText read; members maps the scripting names onto these methods.
 */
#include "host/http_client.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <memory>

namespace host {

namespace {

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

[[noreturn]] void transfer_failed(const std::string& reason) {
    throw ComError(XmlHttp::kTransferFailed, "XMLHTTP", reason);
}

CurlHandle new_handle() {
    // The function-local static runs curl_global_init once for the process; if that failed, every
    // later handle is refused rather than initialising again.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CurlHandle curl(ready ? curl_easy_init() : nullptr);
    if (!curl) transfer_failed("cannot start the HTTP client");
    return curl;
}

// What the callbacks gather during one transfer.
struct Received {
    std::size_t max_body;
    std::string body;
    std::vector<std::string> header_lines;
    bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& r = *static_cast<Received*>(user);
    const std::size_t n = size * count;
    // Returning fewer bytes than were offered makes curl stop with a write error; too_large
    // records that the cap caused it. With the default 16 MiB cap, a 10 MiB body followed by a 7
    // MiB chunk trips it.
    if (r.body.size() + n > r.max_body) {
        r.too_large = true;
        return 0;  // makes curl abort the transfer
    }
    r.body.append(data, n);
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    // curl hands over each header line whole with its line end, including status lines of interim
    // and redirected responses and the blank line ending each block.
    static_cast<Received*>(user)->header_lines.emplace_back(data, n);
    return n;
}

// What the connect-time check saw: the policy, and whether it refused an address.
struct Gate {
    const AddressPolicy& policy;
    bool refused = false;
};

// Opens the socket for an address curl is about to connect to, or refuses.
curl_socket_t open_permitted_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto& gate = *static_cast<Gate*>(user);
    // Only sockets for ordinary connections to a server are opened; any other purpose, or an
    // address the policy rejects, is refused and noted, which curl treats as a failed connect.
    if (purpose != CURLSOCKTYPE_IPCXN || !gate.policy.permits(&address->addr, address->addrlen)) {
        gate.refused = true;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string without_line_end(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return std::string(s);
}

bool is_http_url(std::string_view url) {
    const std::string head = lower(url.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

void XmlHttp::Open(std::string_view method, std::string_view url, bool async, std::string_view user,
                   std::string_view password) {
    const std::string verb = upper(method);
    if (verb != "GET" && verb != "POST") err::raise(err::InvalidCall, "method " + std::string(method));
    if (!is_http_url(url)) err::raise(err::InvalidCall, "address " + std::string(url));
    if (async) err::raise(err::InvalidCall, "only synchronous requests are supported");
    method_ = verb;
    url_ = url;
    user_ = user;
    password_ = password;
    // A new Open starts with no headers and no response, so nothing from an earlier request
    // carries over.
    request_headers_.clear();
    clear_response();
}

void XmlHttp::setRequestHeader(std::string_view name, std::string_view value) {
    // An empty url_ means no Open has succeeded, because Open raises before storing anything when
    // the address is not http or https.
    if (url_.empty()) err::raise(err::InvalidCall, "setRequestHeader before Open");
    request_headers_.push_back(std::string(name) + ": " + std::string(value));
}

void XmlHttp::Send(std::string_view body) {
    if (url_.empty()) err::raise(err::InvalidCall, "Send before Open");
    clear_response();
    CurlHandle handle = new_handle();
    CURL* curl = handle.get();

    HeaderList headers;
    // curl_slist_append returns the list's new head, so ownership is released to it and taken back
    // on each step.
    for (const auto& h : request_headers_) headers.reset(curl_slist_append(headers.release(), h.c_str()));
    headers.reset(curl_slist_append(headers.release(), "Expect:"));  // no 100-continue round trip

    Received received{max_body_, {}, {}, false};
    Gate gate{policy_};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
    // Lets curl refuse a response whose announced length already exceeds the cap; bodies without a
    // length are caught by on_body.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy: the policy sees the real server
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_permitted_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &gate);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    if (!user_.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }
    if (method_ == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }

    const CURLcode rc = curl_easy_perform(curl);
    // The size check comes first because a body cut off by on_body also makes curl_easy_perform
    // fail, and its reason would otherwise be a vague write error.
    if (received.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        transfer_failed("response body larger than " + std::to_string(max_body_) + " bytes");
    // A refusal counts only when the transfer failed: curl may try several addresses of one host
    // and succeed on a permitted one after refusing another.
    if (rc != CURLE_OK && gate.refused) transfer_failed("the server's address is not a public one");
    if (rc != CURLE_OK) transfer_failed(*error ? error : curl_easy_strerror(rc));

    // After followed redirects, this is the status of the final response.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    take_headers(received.header_lines);
    body_ = std::move(received.body);
}

void XmlHttp::clear_response() {
    status_ = 0;
    status_text_.clear();
    response_headers_.clear();
    body_.clear();
}

void XmlHttp::take_headers(const std::vector<std::string>& lines) {
    for (const auto& raw : lines) {
        const std::string line = without_line_end(raw);
        // Example: in "HTTP/1.1 404 Not Found" the first space is at index 8, and the next one,
        // searched from 9, is at 12, so status_text_ becomes "Not Found". "HTTP/2 200" has no
        // second space and gives "".
        if (line.starts_with("HTTP/")) {  // a new response: interim or redirected ones are dropped
            response_headers_.clear();
            const auto code_end = line.find(' ', line.find(' ') + 1);
            status_text_ = code_end == std::string::npos ? "" : line.substr(code_end + 1);
            continue;
        }
        const auto colon = line.find(':');
        // Lines without a colon, such as the blank line ending a block, are skipped.
        if (colon == std::string::npos) continue;
        response_headers_.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
}

std::string XmlHttp::getResponseHeader(std::string_view name) const {
    std::string value;
    for (const auto& [key, v] : response_headers_) {
        if (!iequals(key, name)) continue;
        // Repeated headers are joined in order with ", ": two Set-Cookie lines "a=1" and "b=2"
        // give "a=1, b=2".
        if (!value.empty()) value += ", ";
        value += v;
    }
    return value;
}

std::string XmlHttp::ResponseText() const {
    const std::string type = lower(getResponseHeader("Content-Type"));
    // "text/html; Charset=UTF-8" lowers to contain "utf-8", so the bytes are returned as they are;
    // a type without either spelling is decoded from GBK.
    const bool utf8 = type.find("utf-8") != std::string::npos || type.find("utf8") != std::string::npos;
    return utf8 ? body_ : gbk_decode(body_);
}

const Members<XmlHttp>& XmlHttp::members() {
    static const Members<XmlHttp> table = [] {
        Members<XmlHttp> m;
        m.method("Open", [](XmlHttp& self, std::span<Variant> args) {
            self.Open(arg(args, 0).text(), arg(args, 1).text(), arg(args, 2).to_bool(), arg(args, 3).text(),
                      arg(args, 4).text());
            return Variant();
        });
        m.method("setRequestHeader", [](XmlHttp& self, std::span<Variant> args) {
            self.setRequestHeader(arg(args, 0).text(), arg(args, 1).text());
            return Variant();
        });
        m.method("Send", [](XmlHttp& self, std::span<Variant> args) {
            const Variant& body = arg(args, 0);
            // A byte value is sent as its raw bytes; any other value goes as its text form.
            self.Send(body.is_bytes() ? body.bytes() : body.text());
            return Variant();
        });
        m.property("ResponseBody", [](XmlHttp& self, std::span<Variant>) { return Variant(self.ResponseBody()); });
        m.property("ResponseText", [](XmlHttp& self, std::span<Variant>) { return Variant(self.ResponseText()); });
        m.property("Status", [](XmlHttp& self, std::span<Variant>) { return Variant(self.Status()); });
        m.property("StatusText", [](XmlHttp& self, std::span<Variant>) { return Variant(self.StatusText()); });
        m.method("getResponseHeader", [](XmlHttp& self, std::span<Variant> args) {
            return Variant(self.getResponseHeader(arg(args, 0).text()));
        });
        return m;
    }();
    return table;
}

}  // namespace host
