/*
 * Checks an If-None-Match header against the current tag one comma-separated item at a time,
 * dropping a weak prefix from the item before comparing.
 */
#include "server/entity_tag.h"

#include "host/text.h"

namespace server {

namespace {
std::string_view without_weak_prefix(std::string_view tag) { return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag; }
}  // namespace

bool none_match_hits(std::string_view header, const std::string& etag) {
    for (const auto& item : host::split(header, ",")) {
        const std::string tag = host::trim(item);
        if (tag == "*" || without_weak_prefix(tag) == etag) return true;
    }
    return false;
}

}  // namespace server
