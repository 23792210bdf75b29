/*
 * Turns cache notices into and out of a newline-separated NOTIFY payload, names a site's channel
 * from its database, and applies notices to the application store. Senders use encode and
 * send_cache_notice, and listeners use decode and apply_cache_notice.
 */
#include "server/cache_notice.h"

#include <libpq-fe.h>

#include "host/com_error.h"
#include "host/pg_listener.h"
#include "host/text.h"

namespace server {

namespace {
// PostgreSQL takes payloads below 8000 bytes.
constexpr std::size_t kMaxPayload = 7000;
// A line of its own meaning "drop everything".
constexpr std::string_view kEverything = "*";

std::string hex32(std::string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Eight hex digits, the highest nibble first.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(hash >> shift) & 15];
    return out;
}

// The database a connection string names (libpq's own reading of it).
std::string database_name(const std::string& connection) {
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), nullptr);
    // When libpq cannot parse the string, the string itself serves as the name.
    if (!options) return connection;
    std::string db, user;
    for (auto* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        if (std::string_view(o->keyword) == "dbname") db = o->val;
        if (std::string_view(o->keyword) == "user") user = o->val;
    }
    PQconninfoFree(options);
    // With no dbname, libpq's default database is the user's name.
    return db.empty() ? user : db;
}
}  // namespace

std::string encode_cache_notice(const CacheNotice& notice) {
    std::string payload = notice.origin;
    if (!notice.everything) {
        for (const auto& name : notice.drops) {
            // A newline would split a name into two, and a bare "*" would read as everything, so
            // such names are skipped.
            if (name.find('\n') != std::string::npos || name == kEverything) continue;
            payload += "\n" + name;
        }
        // The everything notice and a payload over kMaxPayload both fall through to "origin\n*".
        if (payload.size() <= kMaxPayload) return payload;
    }
    return notice.origin + "\n" + std::string(kEverything);
}

// Empty lines are ignored. A "*" on any line makes the notice everything and its drops are
// discarded.
CacheNotice decode_cache_notice(std::string_view payload) {
    CacheNotice notice;
    auto lines = host::split(payload, "\n");
    if (lines.empty()) return notice;
    notice.origin = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == kEverything) notice.everything = true;
        else if (!lines[i].empty()) notice.drops.push_back(std::move(lines[i]));
    }
    if (notice.everything) notice.drops.clear();
    return notice;
}

std::vector<std::string> cache_items(const std::set<std::string, host::ILess>& names,
                                     const std::string& installation_key) {
    // Matched case-insensitively and exactly a prefix longer: with key "ab", "AB_menu" gives
    // "menu" and "ab_" alone is left out.
    const std::string prefix = installation_key + "_";
    std::vector<std::string> items;
    for (const auto& name : names)
        if (name.size() > prefix.size() && host::iequals(std::string_view(name).substr(0, prefix.size()), prefix))
            items.push_back(name.substr(prefix.size()));
    return items;
}

void apply_cache_notice(const CacheNotice& notice, host::ApplicationStore& application,
                        const std::string& installation_key, ContentVersion& version) {
    const std::string prefix = installation_key + "_";
    if (notice.everything) application.remove_prefixed(prefix);
    for (const auto& name : notice.drops) application.remove(prefix + name);
    // Advances even when nothing was named.
    version.advance();
}

std::string cache_channel(const std::string& connection) {
    const std::string db = database_name(connection);
    std::string plain;
    for (char c : db) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // "Shop-DB" gives "shop_db"; the hash of the unchanged name follows.
        plain += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    }
    // Within PostgreSQL's 63 bytes; the hash keeps names that differ only
    // in the characters replaced apart.
    return "orvane_" + plain.substr(0, 40) + "_" + hex32(db);
}

void send_cache_notice(host::DbSession& session, const std::string& connection, const CacheNotice& notice) {
    if (session.engine() != host::DbEngine::Postgres) return;
    host::pg_notify(session, cache_channel(connection), encode_cache_notice(notice));
}

void announce_site_change(const SiteLayout& layout, const std::string& connection, bool everything) {
    // Touched on every engine. Only the notice depends on PostgreSQL, and its errors are passed
    // over.
    touch_content_stamp(layout);
    host::ignore_errors([&] {
        if (host::engine_of(connection) != host::DbEngine::Postgres) return;
        auto session = host::open_session(connection, layout.root.string());
        CacheNotice notice;
        notice.origin = "command";
        notice.everything = everything;
        send_cache_notice(*session, connection, notice);
    });
}

}  // namespace server
