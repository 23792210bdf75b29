#pragma once
// Whether a connection comes from one of the site's own proxies, whose
// forwarding headers (X-Forwarded-For, X-Forwarded-Proto) are believed. Anyone
// else could put anything in them.
#include <string>
#include <string_view>

namespace host {

// `list` is the comma-separated host setting trusted_proxies; an empty list
// stands for loopback ("127.0.0.1,::1").
bool is_trusted_proxy(std::string_view list, std::string_view address);

// The client's address: the connection's own (`remote`), or, when that is a
// trusted proxy, the nearest address of the X-Forwarded-For value
// `forwarded` that is not one of our proxies. A hop that is not an address
// is not believed, nor anything beyond it.
std::string client_address(std::string_view list, const std::string& remote, std::string_view forwarded);

}  // namespace host
