/*
 * Parses written addresses with inet_pton into one 16-byte form so IPv4 and IPv6 compare alike,
 * then matches them against written prefixes bit by bit; listed_address combines the parsing of a
 * comma list with same_prefix.
 */
#include "host/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "host/text.h"

namespace host {

bool is_ip_address(std::string_view text) {
    // Texts over 64 characters are turned down before copying; no written address of either family
    // is that long.
    if (text.empty() || text.size() > 64) return false;
    const std::string s(text);
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::optional<IpBytes> ip_bytes(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string s(text);
    IpBytes b{};
    unsigned char v4[4];
    if (inet_pton(AF_INET, s.c_str(), v4) == 1) {
        // IPv4 becomes ::ffff:a.b.c.d: ten zero bytes, two 0xff bytes, then the four address
        // bytes.
        b[10] = b[11] = 0xff;
        std::memcpy(b.data() + 12, v4, 4);
        return b;
    }
    if (inet_pton(AF_INET6, s.c_str(), b.data()) == 1) return b;
    return std::nullopt;
}

bool same_prefix(const IpBytes& a, const IpBytes& b, int bits) {
    bits = std::clamp(bits, 0, 128);
    const int whole = bits / 8, rest = bits % 8;
    if (!std::equal(a.begin(), a.begin() + whole, b.begin())) return false;
    if (rest == 0) return true;
    // Example: bits 12 gives whole 1 and rest 4, so byte 0 must match exactly and byte 1 is
    // compared under mask 0xf0.
    const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

std::optional<IpPrefix> parse_ip_prefix(std::string_view entry) {
    const std::string text = trim(entry);
    const auto slash = text.find('/');
    const std::string address_text = text.substr(0, slash);
    const auto address = ip_bytes(address_text);
    if (!address) return std::nullopt;
    const int width = address_text.find(':') == std::string::npos ? 32 : 128;
    int bits = width;
    if (slash != std::string::npos) {
        const std::string digits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (ec != std::errc() || end != digits.data() + digits.size() || bits < 0 || bits > width) return std::nullopt;
    }
    return IpPrefix{*address, bits + (128 - width)};
}

bool listed_address(std::string_view list, std::string_view address) {
    const auto bytes = ip_bytes(address);
    if (!bytes) return false;
    for (const auto& entry : split(list, ","))
        if (const auto prefix = parse_ip_prefix(entry); prefix && same_prefix(*bytes, prefix->bytes, prefix->bits))
            return true;
    return false;
}

}  // namespace host
