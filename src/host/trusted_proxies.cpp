/*
 * Picks the request's client address. It is the socket peer unless that peer is a trusted proxy;
 * in that case X-Forwarded-For is walked from the right, trusted hops are skipped, and the first
 * untrusted valid address wins.
 */
#include "host/trusted_proxies.h"

#include "host/ip_address.h"
#include "host/text.h"

namespace host {

bool is_trusted_proxy(std::string_view list, std::string_view address) {
    return listed_address(list.empty() ? "127.0.0.1,::1" : list, address);
}

std::string client_address(std::string_view list, const std::string& remote, std::string_view forwarded) {
    if (forwarded.empty() || !is_trusted_proxy(list, remote)) return remote;
    const auto hops = split(forwarded, ",");
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        const std::string hop = trim(*it);
        if (!is_ip_address(hop)) return remote;
        if (!is_trusted_proxy(list, hop)) return hop;
    }
    // Every hop was a trusted proxy, so the leftmost entry is used.
    const std::string first = trim(hops.front());
    return is_ip_address(first) ? first : remote;
}

}  // namespace host
