#include "host/trusted_proxies.h"

#include "host/text.h"

namespace host {

bool is_trusted_proxy(std::string_view list, std::string_view address) {
    if (list.empty()) list = "127.0.0.1,::1";
    for (const auto& entry : split(list, ","))
        if (trim(entry) == address) return true;
    return false;
}

}  // namespace host
