#pragma once
// Whether a request came over https. The server itself speaks plain HTTP, so
// a visitor's https ends at a proxy in front of it, which says so with
// "X-Forwarded-Proto: https"; that is believed only from a trusted proxy.
#include <string_view>

#include "host/request.h"

namespace server {

// `trusted_proxies` is the host setting of that name.
bool came_over_https(const host::RawRequest& request, std::string_view trusted_proxies);

}  // namespace server
