#pragma once
// If-None-Match against the tag of what would be sent.
#include <string>
#include <string_view>

namespace server {

// "*" or a list of tags, compared weakly.
bool none_match_hits(std::string_view header, const std::string& etag);

}  // namespace server
