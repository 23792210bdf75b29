#pragma once
// Internet addresses as written: whether a text is one (dotted IPv4 or IPv6,
// nothing else: no port, no brackets, no spaces), its 16 bytes, and prefix
// matching on them.
#include <array>
#include <optional>
#include <string_view>

namespace host {

bool is_ip_address(std::string_view text);

// An address as 16 bytes; IPv4 in its IPv4-mapped IPv6 form (::ffff:a.b.c.d).
using IpBytes = std::array<unsigned char, 16>;
std::optional<IpBytes> ip_bytes(std::string_view text);

// Whether the first `bits` bits (0 to 128) of `a` and `b` agree.
bool same_prefix(const IpBytes& a, const IpBytes& b, int bits);

// An address or a range as written: "10.0.0.0/8", "fd00::/8", or one
// address ("127.0.0.1" is 127.0.0.1/32). `bits` counts the 128 bits, so an
// IPv4 range also matches the IPv4-mapped form of its addresses.
struct IpPrefix {
    IpBytes bytes{};
    int bits = 128;
};
std::optional<IpPrefix> parse_ip_prefix(std::string_view text);

// Whether `address` is one of the comma-separated addresses and ranges of
// `list`; entries that are neither are ignored.
bool listed_address(std::string_view list, std::string_view address);

}  // namespace host
