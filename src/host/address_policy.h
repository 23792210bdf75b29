#pragma once
// Which addresses an outgoing fetch may connect to. Public addresses always;
// loopback, private, shared, link-local, multicast, unspecified and reserved
// ones (also in their IPv4-mapped IPv6 form) only when the allow list names
// them. The HTTP client asks at connect time, for the address it is about to
// use, so a name that resolves differently later or a redirect gains nothing.
#include <sys/socket.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ip_address.h"

namespace host {

class AddressPolicy {
public:
    // Public addresses only.
    AddressPolicy() = default;
    // Public addresses and the listed ones: a comma-separated list of
    // addresses ("127.0.0.1", "::1") and prefixes ("10.0.0.0/8"). Entries
    // that are neither are ignored.
    static AddressPolicy allowing(std::string_view list);

    bool permits(const sockaddr* address, socklen_t length) const;
    // The same for an address as written; false for text that is none.
    bool permits(std::string_view address) const;

private:
    using Bytes = IpBytes;
    struct Prefix {
        Bytes bytes{};
        int bits = 0;  // of the 128
    };
    static std::optional<Prefix> parse_prefix(std::string_view entry);
    static bool is_public(const Bytes& address);
    bool permits(const Bytes& address) const;

    std::vector<Prefix> allowed_;
};

}  // namespace host
