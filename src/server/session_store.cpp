#include "server/session_store.h"

#include "host/crypto.h"
#include "host/text.h"

namespace server {

namespace {
// 192 bits from the operating system's random source.
constexpr std::size_t id_bytes = 24;
// How often acquire sweeps out expired sessions.
constexpr auto purge_interval = std::chrono::minutes(1);
}  // namespace

SessionStore::SessionStore(Clock::duration idle) : idle_(idle) {}

bool SessionStore::expired(const host::Session& session, Clock::time_point now) const {
    return session.abandoned() || now - session.last_used() >= idle_;
}

SessionStore::Lookup SessionStore::acquire(std::string_view id) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (now - last_purge_ >= purge_interval) purge_locked(now);
    if (auto it = sessions_.find(id); it != sessions_.end()) {
        if (!expired(*it->second, now)) {
            it->second->touch();
            return {it->second, false};
        }
        sessions_.erase(it);
    }
    std::string fresh = host::random_hex(id_bytes);
    while (sessions_.count(fresh)) fresh = host::random_hex(id_bytes);
    auto session = std::make_shared<host::Session>(fresh);
    sessions_.emplace(std::move(fresh), session);
    return {std::move(session), true};
}

void SessionStore::release(const host::Session& session) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session.SessionID());
    if (it == sessions_.end()) return;
    if (session.abandoned())
        sessions_.erase(it);
    else
        it->second->touch();
}

void SessionStore::purge() {
    std::lock_guard lock(mutex_);
    purge_locked(Clock::now());
}

void SessionStore::purge_locked(Clock::time_point now) {
    std::erase_if(sessions_, [&](const auto& item) { return expired(*item.second, now); });
    last_purge_ = now;
}

std::size_t SessionStore::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

host::ResponseCookie SessionStore::cookie(const host::Session& session) {
    host::ResponseCookie c;
    c.name = std::string(cookie_name);
    c.value = session.SessionID();
    c.path = "/";
    c.http_only = true;
    c.same_site = "Strict";
    return c;
}

std::string SessionStore::id_in_cookie_header(std::string_view header) {
    for (const auto& part : host::split(header, ";")) {
        const std::string item = host::trim(part);
        const auto eq = item.find('=');
        if (eq != std::string::npos && std::string_view(item).substr(0, eq) == cookie_name)
            return item.substr(eq + 1);
    }
    return {};
}

}  // namespace server
