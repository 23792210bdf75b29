/*
 * Decides which addresses an outgoing connection may reach. Every address is handled in a 16-byte
 * form, with IPv4 held in the ::ffff:0:0/96 block. is_public tests that form against tables of
 * non-public ranges: a mapped address is tested against the IPv4 table with its prefix lengths
 * shifted by 96, and a NAT64 address is first rewrapped as the IPv4 address it embeds. The permits
 * overloads for socket addresses and for text all reduce to that byte form, and allow a non-public
 * address only if a prefix from the allow list covers it.
 */
#include "host/address_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "host/ip_address.h"
#include "host/text.h"

namespace host {

namespace {

using Bytes = IpBytes;

// ::ffff:0:0/96, the IPv4-mapped block every IPv4 address is kept in.
constexpr unsigned char kMappedHead[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
// 64:ff9b::/96, IPv4 addresses translated by a NAT64 gateway.
constexpr unsigned char kNat64Head[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};

Bytes mapped(const unsigned char v4[4]) {
    Bytes b{};
    std::memcpy(b.data(), kMappedHead, 12);
    std::memcpy(b.data() + 12, v4, 4);
    return b;
}

std::optional<Bytes> parse_address(std::string_view text) { return ip_bytes(trim(text)); }

// The bit count is over the full 128-bit form.
bool within(const Bytes& address, const Bytes& prefix, int bits) { return same_prefix(address, prefix, bits); }

struct Range {
    const char* prefix;  // as written
    int bits;            // of that family's width
};

// Addresses that are not someone's public server.
constexpr Range kNotPublicV4[] = {
    {"0.0.0.0", 8},       // "this network", unspecified
    {"10.0.0.0", 8},      // private
    {"100.64.0.0", 10},   // shared (carrier-grade NAT)
    {"127.0.0.0", 8},     // loopback
    {"169.254.0.0", 16},  // link-local
    {"172.16.0.0", 12},   // private
    {"192.0.0.0", 24},    // protocol assignments
    {"192.168.0.0", 16},  // private
    {"198.18.0.0", 15},   // benchmarking
    {"224.0.0.0", 4},     // multicast
    {"240.0.0.0", 4},     // reserved, broadcast
};
constexpr Range kNotPublicV6[] = {
    {"::", 96},      // unspecified, loopback, IPv4-compatible
    {"100::", 64},   // discard
    {"fc00::", 7},   // unique local
    {"fe80::", 10},  // link-local
    {"fec0::", 10},  // site-local
    {"ff00::", 8},   // multicast
};

bool in_ranges(const Bytes& address, const auto& ranges, int offset) {
    return std::ranges::any_of(ranges, [&](const Range& r) {
        return within(address, *parse_address(r.prefix), r.bits + offset);
    });
}

}  // namespace

bool AddressPolicy::is_public(const Bytes& address) {
    if (std::equal(kMappedHead, kMappedHead + 12, address.begin())) return !in_ranges(address, kNotPublicV4, 96);
    if (std::equal(kNat64Head, kNat64Head + 12, address.begin())) return is_public(mapped(address.data() + 12));
    // Anything else is judged as IPv6; ::1, for one, falls in ::/96.
    return !in_ranges(address, kNotPublicV6, 0);
}

std::optional<AddressPolicy::Prefix> AddressPolicy::parse_prefix(std::string_view entry) {
    const auto prefix = parse_ip_prefix(entry);
    if (!prefix) return std::nullopt;
    return Prefix{prefix->bytes, prefix->bits};
}

AddressPolicy AddressPolicy::allowing(std::string_view list) {
    AddressPolicy policy;
    for (const auto& entry : split(list, ","))
        if (const auto prefix = parse_prefix(entry)) policy.allowed_.push_back(*prefix);
    return policy;
}

bool AddressPolicy::permits(const Bytes& address) const {
    // A public address passes at once; the allow list is consulted only for the others.
    return is_public(address) ||
           std::ranges::any_of(allowed_, [&](const Prefix& p) { return within(address, p.bytes, p.bits); });
}

bool AddressPolicy::permits(const sockaddr* address, socklen_t length) const {
    if (!address) return false;
    // The length check keeps a struct shorter than sockaddr_in from being read. sin_addr is
    // already in network order, so its bytes are wrapped as they are.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return permits(mapped(reinterpret_cast<const unsigned char*>(&in->sin_addr)));
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        Bytes b{};
        // The 16 bytes are copied whole, so a mapped IPv6 socket address still reaches the IPv4
        // test in is_public.
        std::memcpy(b.data(), &in6->sin6_addr, 16);
        return permits(b);
    }
    return false;  // no other family is an internet address
}

bool AddressPolicy::permits(std::string_view address) const {
    const auto bytes = parse_address(address);
    // Text that is not an address is refused.
    return bytes && permits(*bytes);
}

}  // namespace host
