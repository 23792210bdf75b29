/*
 * Compares an address's authority with the request's Host header (else SERVER_NAME), after
 * lower-casing both and dropping a default port.
 */
#include "admin/kit/origin.h"

#include <string>

#include "host/text.h"

namespace orvane::kit {

namespace {

// "host:port" in lower case, without the default port of `scheme` (of
// either scheme when it is not known).
std::string without_default_port(std::string authority, std::string_view scheme) {
    struct Default {
        std::string_view scheme, port;
    };
    static constexpr Default kDefaults[] = {{"http", ":80"}, {"https", ":443"}};
    authority = host::lower(authority);
    for (const auto& d : kDefaults)
        if ((scheme.empty() || scheme == d.scheme) && authority.ends_with(d.port)) {
            authority.resize(authority.size() - d.port.size());
            break;
        }
    return authority;
}

}  // namespace

bool is_own_origin(const host::Request& request, std::string_view address) {
    const auto scheme_end = address.find("://");
    // A missing "://", or one at the very start, rejects the address; this covers the literal
    // "null" origin.
    if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
    const std::string scheme = host::lower(address.substr(0, scheme_end));
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = address.substr(scheme_end + 3);
    const std::string authority(rest.substr(0, rest.find_first_of("/?#")));
    std::string own = request.ServerVariables("HTTP_HOST");
    if (own.empty()) own = request.ServerVariables("SERVER_NAME");
    return !own.empty() && !authority.empty() &&
           without_default_port(authority, scheme) == without_default_port(own, "");
}

}  // namespace orvane::kit
