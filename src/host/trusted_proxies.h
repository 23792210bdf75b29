#pragma once
// Whether a connection comes from one of the site's own proxies, whose
// forwarding headers (X-Forwarded-For, X-Forwarded-Proto) are believed. Anyone
// else could put anything in them.
#include <string_view>

namespace host {

// `list` is the comma-separated host setting trusted_proxies; an empty list
// stands for loopback ("127.0.0.1,::1").
bool is_trusted_proxy(std::string_view list, std::string_view address);

}  // namespace host
