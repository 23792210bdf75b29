/*
 * Keeps sessions in memory in one map keyed by id, guarded by a single mutex, alongside a list of
 * the anonymous ids ordered from least to most recently used. acquire hands out a live session or
 * a fresh one that is not kept yet. settle decides, when the head goes out, whether to keep it,
 * evicts anonymous sessions over the limit and reports whether the cookie must be sent. release
 * drops abandoned sessions at the end of a request. An anonymous entry holds an iterator into the
 * list, and the map and list are changed through erase_locked and place_locked, which keep the two
 * in step.
 */
#include "server/session_store.h"

#include <algorithm>

#include "host/text.h"

namespace server {

namespace {
// How often acquire sweeps out expired sessions.
constexpr auto purge_interval = std::chrono::minutes(1);
}  // namespace

SessionStore::SessionStore(Clock::duration idle, std::size_t max_anonymous)
    : idle_(idle), max_anonymous_(std::max<std::size_t>(max_anonymous, 1)) {}

bool SessionStore::expired(const host::Session& session, Clock::time_point now) const {
    // Idle time counts from the session's last touch, and an abandoned session counts as expired
    // at once.
    return session.abandoned() || now - session.last_used() >= idle_;
}

SessionStore::Lookup SessionStore::acquire(std::string_view id) {
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        // Expired sessions are swept at most once per purge_interval, during lookups.
        if (now - last_purge_ >= purge_interval) purge_locked(now);
        if (auto it = sessions_.find(id); it != sessions_.end()) {
            if (!expired(*it->second.session, now)) {
                it->second.session->touch();
                place_locked(it);
                return {it->second.session, it->first};
            }
            // An expired session found under the id is dropped, and the visitor falls through to a
            // new session with a new id.
            erase_locked(it);
        }
    }
    auto session = std::make_shared<host::Session>();
    // The new session is not put in the map; only settle keeps it, and its known_id stays empty.
    session->renew_id(false);
    return {std::move(session), {}};
}

bool SessionStore::settle(const std::shared_ptr<host::Session>& session, std::string_view known_id) {
    const std::string id = session->SessionID();
    std::lock_guard lock(mutex_);
    // When the page renewed the id, the old entry is dropped, but only if it still holds this very
    // session object.
    if (id != known_id)
        if (auto old = sessions_.find(known_id); old != sessions_.end() && old->second.session == session)
            erase_locked(old);
    auto it = sessions_.find(id);
    if (session->abandoned() || session->empty()) {
        if (it != sessions_.end() && it->second.session == session) erase_locked(it);
        return false;
    }
    if (it == sessions_.end()) it = sessions_.emplace(id, Entry{session, {}, false}).first;
    else if (it->second.session != session) return false;  // the id is taken (never in practice: 192 random bits)
    place_locked(it);
    while (anonymous_.size() > max_anonymous_) erase_locked(sessions_.find(anonymous_.front()));
    // True for a new session (empty known_id) or a renewed id; both need the cookie.
    return id != known_id;
}

void SessionStore::release(const host::Session& session) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session.SessionID());
    // Only the object kept under that id is acted on; a session that was never settled is not in
    // the map.
    if (it == sessions_.end() || it->second.session.get() != &session) return;
    if (session.abandoned())
        erase_locked(it);
    else
        it->second.session->touch();
}

void SessionStore::purge() {
    std::lock_guard lock(mutex_);
    purge_locked(Clock::now());
}

void SessionStore::purge_locked(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = expired(*it->second.session, now) ? erase_locked(it) : std::next(it);
    last_purge_ = now;
}

SessionStore::Map::iterator SessionStore::erase_locked(Map::iterator it) {
    if (it->second.anonymous) anonymous_.erase(it->second.place);
    return sessions_.erase(it);
}

// Puts an anonymous session last in the eviction order (just used); a
// session someone signed into leaves that order.
void SessionStore::place_locked(Map::iterator it) {
    Entry& e = it->second;
    const bool anonymous = !e.session->signed_in();
    if (e.anonymous && anonymous) {
        // A splice within the same list moves the node to the end and leaves e.place valid.
        anonymous_.splice(anonymous_.end(), anonymous_, e.place);
    } else if (e.anonymous) {
        anonymous_.erase(e.place);
    } else if (anonymous) {
        e.place = anonymous_.insert(anonymous_.end(), it->first);
    }
    e.anonymous = anonymous;
}

std::size_t SessionStore::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

host::ResponseCookie SessionStore::cookie(const host::Session& session, bool secure) {
    host::ResponseCookie c;
    c.name = std::string(cookie_name);
    c.value = session.SessionID();
    c.path = "/";
    c.http_only = true;
    c.secure = secure;
    c.same_site = "Strict";
    return c;
}

std::string SessionStore::id_in_cookie_header(std::string_view header) {
    for (const auto& part : host::split(header, ";")) {
        const std::string item = host::trim(part);
        const auto eq = item.find('=');
        // Cookie names are compared exactly and the first match wins. Its value is taken as it
        // stands: "a=1; ORVANESID=abc" gives "abc".
        if (eq != std::string::npos && std::string_view(item).substr(0, eq) == cookie_name)
            return item.substr(eq + 1);
    }
    return {};
}

}  // namespace server
