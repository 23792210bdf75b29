#include "host/ip_address.h"

#include <arpa/inet.h>

#include <string>

namespace host {

bool is_ip_address(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    const std::string s(text);
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

}  // namespace host
