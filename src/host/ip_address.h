#pragma once
// Whether a text is an IP address as written (dotted IPv4 or IPv6), and
// nothing else: no port, no brackets, no spaces.
#include <string_view>

namespace host {

bool is_ip_address(std::string_view text);

}  // namespace host
