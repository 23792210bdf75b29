#include "host/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace host {

bool is_ip_address(std::string_view text) {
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
    const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace host
