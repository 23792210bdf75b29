/*
 * Decides whether a visitor address falls under the blocked-address list, and whether an entry may
 * be stored. entries splits the list on "|", and list_blocks asks entry_blocks about each entry
 * until one blocks. An entry holding ':' goes the IPv6 way: it is parsed into bytes and a prefix
 * length, then compared bit by bit with the parsed address. Any other entry is matched part by
 * part as four dotted texts.
 */
#include "kernel/blocked_address.h"

#include <array>
#include <optional>

#include "host/ip_address.h"
#include "host/text.h"

namespace orvane::blocked {

namespace {

using Bytes = host::IpBytes;

// IPv6 only: dotted addresses are matched by the dotted patterns.
std::optional<Bytes> ipv6(std::string_view text) {
    if (text.find(':') == std::string_view::npos) return std::nullopt;
    return host::ip_bytes(text);
}

// Accepts digits only, at most three of them, with a value of at most max: with max 255, "255"
// gives 255, while "256", "0255" and "-1" give nothing.
std::optional<int> small_number(std::string_view text, int max) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n <= max ? std::optional<int>(n) : std::nullopt;
}

// An IPv6 entry: the address and how many leading bits count.
struct Prefix {
    Bytes bytes;
    // Without a "/", all 128 bits must be equal, so the entry names a single address.
    int bits = 128;
};

std::optional<Prefix> ipv6_entry(std::string_view entry) {
    if (entry.find(':') == std::string_view::npos) return std::nullopt;
    const auto slash = entry.find('/');
    Prefix prefix;
    if (slash != std::string_view::npos) {
        const auto bits = small_number(entry.substr(slash + 1), 128);
        if (!bits) return std::nullopt;
        prefix.bits = *bits;
    }
    // With no "/", substr(0, npos) is the whole entry. For example, "2001:db8::/32" gives bits 32
    // and the address "2001:db8::".
    const auto bytes = ipv6(entry.substr(0, slash));
    if (!bytes) return std::nullopt;
    prefix.bytes = *bytes;
    return prefix;
}

bool prefix_matches(const Prefix& prefix, const Bytes& address) {
    return host::same_prefix(prefix.bytes, address, prefix.bits);
}

// An IPv4 address the host wrote in its IPv6 form ("::ffff:10.0.0.1") is
// matched by the dotted patterns as "10.0.0.1".
std::string_view dotted_form(std::string_view address) {
    constexpr std::string_view mapped = "::ffff:";
    if (address.size() > mapped.size() && host::iequals(address.substr(0, mapped.size()), mapped) &&
        address.find('.') != std::string_view::npos)
        return address.substr(mapped.size());
    return address;
}

bool dotted_matches(std::string_view entry, std::string_view address) {
    const auto pattern = host::split(entry, ".");
    const auto parts = host::split(dotted_form(address), ".");
    if (pattern.size() != 4 || parts.size() != 4) return false;
    for (std::size_t k = 0; k < 4; ++k)
        if (pattern[k].find('*') == std::string::npos && pattern[k] != parts[k]) return false;
    return true;
}

}  // namespace

bool valid_entry(std::string_view entry) {
    const std::string e = host::trim(entry);
    if (ipv6_entry(e)) return true;
    const auto parts = host::split(e, ".");
    if (parts.size() != 4) return false;
    for (const auto& part : parts)
        if (part != "*" && !small_number(part, 255)) return false;
    return true;
}

bool entry_blocks(std::string_view entry, std::string_view address) {
    const std::string e = host::trim(entry);
    if (e.empty() || address.empty()) return false;
    // An entry with ':' that does not parse, or an address that is not IPv6, blocks nothing here;
    // such an entry never falls back to the dotted match.
    if (e.find(':') != std::string::npos) {
        const auto prefix = ipv6_entry(e);
        const auto visitor = ipv6(address);
        return prefix && visitor && prefix_matches(*prefix, *visitor);
    }
    return dotted_matches(e, address);
}

bool list_blocks(std::string_view list, std::string_view address) {
    for (const auto& entry : entries(list))
        if (entry_blocks(entry, address)) return true;
    return false;
}

std::vector<std::string> entries(std::string_view list) {
    std::vector<std::string> out;
    for (const auto& raw : host::split(list, "|")) {
        std::string entry = host::trim(raw);
        if (!entry.empty()) out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace orvane::blocked
