#pragma once
// What one process of a site tells the others when it changed what their
// caches were built from: the application-cache items to drop (by their
// names below the installation key's "_", so every node finds its own
// copies whatever its folder), or all of them. Every notice also moves the
// content version forward. Notices go over PostgreSQL LISTEN/NOTIFY on one
// channel per site database.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/application.h"
#include "host/database.h"
#include "server/content_version.h"
#include "server/site_settings.h"

namespace server {

struct CacheNotice {
    std::string origin;  // the sender (a node ignores its own notices)
    bool everything = false;
    std::vector<std::string> drops;
};

// "origin\nname\nname..." ("*" for everything); a notice too long for one
// payload becomes "everything".
std::string encode_cache_notice(const CacheNotice& notice);
CacheNotice decode_cache_notice(std::string_view payload);

// The cache items among the application names a request stored or removed
// (those below `installation_key` + "_", without that prefix).
std::vector<std::string> cache_items(const std::set<std::string, host::ILess>& names,
                                     const std::string& installation_key);

// Drops what the notice names from `application` and moves `version` on.
void apply_cache_notice(const CacheNotice& notice, host::ApplicationStore& application,
                        const std::string& installation_key, ContentVersion& version);

// The channel of a site database: a plain identifier made from the
// database's name in the connection string.
std::string cache_channel(const std::string& connection);

// Sends the notice on `session`'s database (PostgreSQL; nothing for SQLite).
void send_cache_notice(host::DbSession& session, const std::string& connection, const CacheNotice& notice);

// For the commands that change a site beside a running server: touches the
// content stamp and, on PostgreSQL, tells every node (dropping its whole
// application cache when `everything`). Failures are passed over: the
// command's work is done either way.
void announce_site_change(const SiteLayout& layout, const std::string& connection, bool everything);

}  // namespace server
