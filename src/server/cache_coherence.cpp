/*
 * Keeps a PostgreSQL site's caches in step across nodes: the constructor starts a listener that
 * applies other nodes' notices, and changed() sends this node's notices tagged with its random
 * origin_.
 */
#include "server/cache_coherence.h"

#include "host/com_error.h"
#include "host/crypto.h"
#include "server/cache_notice.h"

namespace server {

CacheCoherence::CacheCoherence(Parts parts) : parts_(std::move(parts)), origin_(host::random_hex(8)) {
    // If the engine cannot be told, shared_ stays false and the node acts alone.
    host::ignore_errors([&] { shared_ = host::engine_of(parts_.connection) == host::DbEngine::Postgres; });
    if (!shared_) return;
    auto& application = *parts_.application;
    auto& version = *parts_.version;
    const std::string key = parts_.installation_key;
    host::PgListener::Handlers handlers;
    // Captures the stores behind parts_'s pointers; they must outlive the listener.
    handlers.on_notice = [this, &application, &version, key](const std::string& payload) {
        const CacheNotice notice = decode_cache_notice(payload);
        // A node's own notice comes back on the channel; its drops were made locally already.
        if (notice.origin == origin_) return;
        apply_cache_notice(notice, application, key, version);
        if (parts_.after_notice) host::ignore_errors(parts_.after_notice);
    };
    // Notices may have been lost while disconnected, so everything is dropped.
    handlers.on_reconnect = [this, &application, &version, key] {
        CacheNotice everything;
        everything.everything = true;
        apply_cache_notice(everything, application, key, version);
        if (parts_.after_notice) host::ignore_errors(parts_.after_notice);
    };
    listener_ = std::make_unique<host::PgListener>(parts_.connection, cache_channel(parts_.connection),
                                                   std::move(handlers));
}

void CacheCoherence::changed(const std::set<std::string, host::ILess>& names) {
    if (!shared_) return;
    CacheNotice notice;
    notice.origin = origin_;
    notice.drops = cache_items(names, parts_.installation_key);
    // A failed send is passed over; the request's change stands either way.
    host::ignore_errors([&] {
        auto session = parts_.databases->acquire(parts_.connection);
        send_cache_notice(*session, parts_.connection, notice);
    });
}

}  // namespace server
