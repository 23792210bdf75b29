#pragma once
// A header of a RawRequest by name (case-insensitive); "" when missing.
#include <string>
#include <string_view>

#include "host/request.h"

namespace server {

inline std::string request_header(const host::RawRequest& request, std::string_view name) {
    for (const auto& [n, v] : request.headers)
        if (host::iequals(n, name)) return v;
    return {};
}

}  // namespace server
