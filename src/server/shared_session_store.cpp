/*
 * Keeps sessions in the OV_Session table, with a short cache on each node of the session objects
 * it has read or written. Requests that arrive together share one object and skip the database.
 * acquire serves from the cache while an entry is younger than cache_for; otherwise it reads the
 * row, which also refreshes last_used; otherwise it makes a new session that is not kept yet.
 * settle and release store values through write, which skips the query when the cache shows the
 * database already holds the same text. The mutex guards only cache_ and last_purge_, and queries
 * run outside it, mostly inside host::ignore_errors.
 */
#include "server/shared_session_store.h"

#include "host/com_error.h"
#include "server/session_codec.h"

namespace server {

namespace {
// How often a node sweeps out expired sessions (every node does; sweeping
// twice is harmless).
constexpr auto purge_interval = std::chrono::minutes(1);
}  // namespace

SharedSessionStore::SharedSessionStore(std::shared_ptr<host::DbPools> databases, std::string connection, Options options)
    : databases_(std::move(databases)), connection_(std::move(connection)), options_(options) {}

host::DbResult SharedSessionStore::run(std::string_view sql, std::vector<host::Variant> params) const {
    auto db = databases_->acquire(connection_);
    // Each query takes its own connection from the pool.
    return db->execute(sql, params);
}

double SharedSessionStore::idle_seconds() const {
    return std::chrono::duration<double>(options_.idle).count();
}

Sessions::Lookup SharedSessionStore::acquire(std::string_view id) {
    const auto now = Clock::now();
    bool sweep = false;
    {
        std::lock_guard lock(mutex_);
        if (now - last_purge_ >= purge_interval) {
            last_purge_ = now;
            sweep = true;
            // Cache entries older than cache_for are pruned once per interval under the lock. The
            // database sweep runs after the lock is released.
            std::erase_if(cache_, [&](const auto& item) { return now - item.second.read_at >= options_.cache_for; });
        }
        if (auto it = cache_.find(id); !id.empty() && it != cache_.end()) {
            // An entry past cache_for, or an abandoned one, is not served, and the row is read
            // again.
            if (now - it->second.read_at < options_.cache_for && !it->second.session->abandoned()) {
                it->second.session->touch();
                return {it->second.session, it->first};
            }
        }
    }
    if (sweep) host::ignore_errors([&] { purge(); });
    if (!id.empty()) {
        std::shared_ptr<host::Session> session;
        host::ignore_errors([&] { session = read(std::string(id)); });
        // When the row is missing, idle too long or the read fails, session stays null, so the
        // visitor gets a new id instead of the one asked for.
        if (session) return {session, std::string(id)};
    }
    auto session = std::make_shared<host::Session>();
    session->renew_id(false);
    return {std::move(session), {}};
}

// The session as the database holds it, when it is there and not idle for
// too long (reading it counts as a use).
std::shared_ptr<host::Session> SharedSessionStore::read(const std::string& id) {
    // The update returns a row only when it is not yet idle, so reading and refreshing last_used
    // happen in one statement. With idle at 20 minutes, a row last used 21 minutes ago returns
    // nothing.
    const auto result = run(
        "update OV_Session set last_used = now() where id = ? and last_used > now() - ?::float8 * interval '1 second' "
        "returning vals, signed_in",
        {host::Variant(id), host::Variant(idle_seconds())});
    if (result.rows.empty()) {
        forget(id);
        return nullptr;
    }
    const std::string stored = result.rows[0][0].text();
    const bool signed_in = result.rows[0][1].to_double() != 0;
    std::lock_guard lock(mutex_);
    auto& cached = cache_[id];
    // The object this node's other requests use, while it holds what the database holds.
    if (!cached.session || cached.stored != stored || cached.signed_in != signed_in || cached.session->abandoned()) {
        // A new object is built only when the stored text or the sign-in state changed, or the
        // cached object was abandoned; otherwise requests keep sharing the object they have.
        cached.session = std::make_shared<host::Session>(id, signed_in);
        for (auto& [name, value] : decode_session_values(stored)) cached.session->set(name, std::move(value));
        cached.stored = stored;
        cached.signed_in = signed_in;
    }
    cached.read_at = Clock::now();
    return cached.session;
}

bool SharedSessionStore::settle(const std::shared_ptr<host::Session>& session, std::string_view known_id) {
    const std::string id = session->SessionID();
    host::ignore_errors([&] {
        // A renewed id removes the old row and its cache entry.
        if (!known_id.empty() && id != known_id) {
            run("delete from OV_Session where id = ?", {host::Variant(known_id)});
            forget(std::string(known_id));
        }
    });
    if (session->abandoned() || session->empty()) {
        host::ignore_errors([&] {
            // A session that was never written (empty known_id) has no row to delete.
            if (!known_id.empty() && id == known_id) run("delete from OV_Session where id = ?", {host::Variant(id)});
        });
        forget(id);
        return false;
    }
    bool kept = false;
    host::ignore_errors([&] {
        // is_new forces the insert for a new or renewed id, even when the cache matches.
        write(session, encode_session_values(session->values()), id != known_id);
        kept = true;
    });
    // kept stays false when the write threw, so no cookie is sent for a session that was not
    // stored.
    return kept && id != known_id;
}

void SharedSessionStore::release(const host::Session& session) {
    const std::string id = session.SessionID();
    if (session.abandoned()) {
        host::ignore_errors([&] { run("delete from OV_Session where id = ?", {host::Variant(id)}); });
        forget(id);
        return;
    }
    // What the page stored after its head went out.
    std::shared_ptr<host::Session> kept;
    {
        std::lock_guard lock(mutex_);
        auto it = cache_.find(id);
        // Only the object this node cached under the id is written back; a session with no entry
        // is left alone.
        if (it == cache_.end() || it->second.session.get() != &session) return;
        kept = it->second.session;
    }
    host::ignore_errors([&] { write(kept, encode_session_values(kept->values()), false); });
}

// Stores the session when it differs from what the database holds; a new
// anonymous session may push the one unused longest out.
void SharedSessionStore::write(const std::shared_ptr<host::Session>& session, const std::string& text, bool is_new) {
    const std::string id = session->SessionID();
    const bool signed_in = session->signed_in();
    {
        std::lock_guard lock(mutex_);
        auto it = cache_.find(id);
        if (!is_new && it != cache_.end() && it->second.session == session && it->second.stored == text &&
            it->second.signed_in == signed_in)
            return;
    }
    run("insert into OV_Session (id, vals, signed_in, last_used) values (?, ?, ?, now()) on conflict (id) do update "
        "set vals = excluded.vals, signed_in = excluded.signed_in, last_used = excluded.last_used",
        {host::Variant(id), host::Variant(text), host::Variant(signed_in ? 1 : 0)});
    {
        std::lock_guard lock(mutex_);
        // The cache now records what the database holds, so a later release can skip the write
        // when the page stored nothing more.
        cache_[id] = Cached{session, text, signed_in, Clock::now()};
    }
    if (is_new && !signed_in)
        run("delete from OV_Session where id in (select id from OV_Session where signed_in = 0 "
            "order by last_used desc, id desc offset ?)",
            {host::Variant(static_cast<long long>(options_.max_anonymous))});
}

void SharedSessionStore::forget(const std::string& id) {
    std::lock_guard lock(mutex_);
    cache_.erase(id);
}

void SharedSessionStore::purge() {
    run("delete from OV_Session where last_used <= now() - ?::float8 * interval '1 second'",
        {host::Variant(idle_seconds())});
}

std::size_t SharedSessionStore::size() const {
    const auto result = run("select count(*) from OV_Session", {});
    // count(*) is read through to_double, and no row at all gives 0.
    return result.rows.empty() ? 0 : static_cast<std::size_t>(result.rows[0][0].to_double());
}

}  // namespace server
