/*
 * The trimmed header must equal https in any letter case, and the peer must be a trusted proxy;
 * otherwise the request counts as plain HTTP.
 */
#include "server/request_scheme.h"

#include "host/text.h"
#include "host/trusted_proxies.h"
#include "server/request_header.h"

namespace server {

bool came_over_https(const host::RawRequest& request, std::string_view trusted_proxies) {
    return host::iequals(host::trim(request_header(request, "X-Forwarded-Proto")), "https") &&
           host::is_trusted_proxy(trusted_proxies, request.remote_addr);
}

}  // namespace server
