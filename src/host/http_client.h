#pragma once
// XmlHttp: the HTTP client pages use to fetch remote pages and images.
// Requests are synchronous, limited to GET and POST over http and https,
// and bounded in time and size so a slow or endless server cannot hang a
// page. Every connection, redirects included, goes only to an address the
// address policy permits (public addresses unless told otherwise), and never
// through a proxy.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/address_policy.h"
#include "host/dispatch.h"

namespace host {

class XmlHttp : public Dispatchable<XmlHttp> {
public:
    // The runtime's number for a resource that cannot be fetched; every
    // failed transfer raises it.
    static constexpr long kTransferFailed = -2146697211;

    std::string_view class_name() const override { return "XMLHTTP"; }
    static const Members<XmlHttp>& members();

    // Prepares a request. Only "GET" and "POST" (any case) and http or https
    // addresses are accepted, and only synchronous use; otherwise InvalidCall.
    void Open(std::string_view method, std::string_view url, bool async = false, std::string_view user = {},
              std::string_view password = {});
    void setRequestHeader(std::string_view name, std::string_view value);
    // Performs the request; raises kTransferFailed with the reason when it fails.
    void Send(std::string_view body = {});

    ByteString ResponseBody() const { return ByteString{body_}; }
    // The body as text: UTF-8 when the Content-Type says so, otherwise GBK.
    std::string ResponseText() const;
    long Status() const { return status_; }
    const std::string& StatusText() const { return status_text_; }
    // The last response's header of that name (any case); "" when absent.
    std::string getResponseHeader(std::string_view name) const;

    void set_timeout(std::chrono::milliseconds total) { timeout_ = total; }
    void set_connect_timeout(std::chrono::milliseconds connect) { connect_timeout_ = connect; }
    void set_max_body(std::size_t bytes) { max_body_ = bytes; }
    void set_address_policy(AddressPolicy policy) { policy_ = std::move(policy); }

private:
    void clear_response();
    // Keeps the status line and headers of the last response (after redirects).
    void take_headers(const std::vector<std::string>& lines);

    std::string method_;
    std::string url_;
    std::string user_, password_;
    std::vector<std::string> request_headers_;  // "Name: value"

    long status_ = 0;
    std::string status_text_;
    std::vector<std::pair<std::string, std::string>> response_headers_;
    std::string body_;

    std::chrono::milliseconds timeout_{30'000};
    std::chrono::milliseconds connect_timeout_{10'000};
    std::size_t max_body_ = 16u << 20;
    AddressPolicy policy_;
};

}  // namespace host
