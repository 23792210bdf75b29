#pragma once
// The blocked-address list (OV_Config.LockipList): entries separated by "|".
// An entry is a dotted pattern "a.b.c.d" whose parts are the address's parts
// or hold "*" (matching any value), or an IPv6 address, optionally with a
// prefix length ("2001:db8::/32"). The kernel's visitor test and the list's
// back-end page both ask these functions, so both read a list alike.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::blocked {

// Whether `entry` (trimmed) may be stored: four parts each a number 0..255
// or "*", or an IPv6 address with an optional prefix length 0..128.
bool valid_entry(std::string_view entry);

// Whether `entry` blocks `address`. A malformed entry blocks nothing.
bool entry_blocks(std::string_view entry, std::string_view address);

// Whether any entry of `list` blocks `address`; empty and malformed entries
// are passed over, never ending the scan.
bool list_blocks(std::string_view list, std::string_view address);

// The entries of `list`, trimmed, without empty ones.
std::vector<std::string> entries(std::string_view list);

}  // namespace orvane::blocked
