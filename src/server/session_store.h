#pragma once
// The sessions of one site: random ids from the operating system, kept while
// they are used, dropped after an idle time. A request names its session by
// the ORVANESID cookie; an id the store does not know (or no longer knows) is
// never adopted: the visitor gets a new session with a new id.
//
// A session is kept only once a page stores something in it, so a visitor
// who merely reads pages costs nothing. Sessions nobody signed into are
// limited in number: past the limit the one unused longest is dropped.
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/response.h"
#include "host/session.h"

namespace server {

// What the server asks of a session store, wherever it keeps the sessions.
class Sessions {
public:
    virtual ~Sessions() = default;

    struct Lookup {
        std::shared_ptr<host::Session> session;
        std::string known_id;  // the id it is kept under; "" for a new session, not kept yet
    };
    // The live session with this id, or a new one (kept only by settle).
    virtual Lookup acquire(std::string_view id) = 0;
    // When the response head goes out: keeps a session that holds something
    // under its current id (forgetting `known_id` when the page renewed the
    // id), and drops an empty or abandoned one. True when the visitor must be
    // sent the session's cookie.
    virtual bool settle(const std::shared_ptr<host::Session>& session, std::string_view known_id) = 0;
    // At the end of a request: an abandoned session is dropped (a kept one
    // is stored as the page left it).
    virtual void release(const host::Session& session) = 0;
    // Drops the sessions idle for longer than the time-out.
    virtual void purge() = 0;
    virtual std::size_t size() const = 0;
};

// The sessions in the server's memory (a site with one web node).
class SessionStore : public Sessions {
public:
    static constexpr std::string_view cookie_name = "ORVANESID";
    using Clock = std::chrono::steady_clock;

    explicit SessionStore(Clock::duration idle = std::chrono::minutes(20), std::size_t max_anonymous = 10000);

    Lookup acquire(std::string_view id) override;
    bool settle(const std::shared_ptr<host::Session>& session, std::string_view known_id) override;
    void release(const host::Session& session) override;
    void purge() override;
    std::size_t size() const override;

    // The cookie that names a session: HttpOnly, SameSite=Strict, path "/";
    // Secure when the request came over https.
    static host::ResponseCookie cookie(const host::Session& session, bool secure);
    // The session id in a Cookie header ("" when there is none).
    static std::string id_in_cookie_header(std::string_view header);

private:
    struct Entry {
        std::shared_ptr<host::Session> session;
        std::list<std::string>::iterator place;  // in anonymous_, when nobody signed in
        bool anonymous = false;
    };
    using Map = std::map<std::string, Entry, std::less<>>;

    bool expired(const host::Session& session, Clock::time_point now) const;
    void purge_locked(Clock::time_point now);
    Map::iterator erase_locked(Map::iterator it);
    void place_locked(Map::iterator it);

    Clock::duration idle_;
    std::size_t max_anonymous_;
    mutable std::mutex mutex_;
    Map sessions_;
    std::list<std::string> anonymous_;  // ids of anonymous sessions, the one unused longest first
    Clock::time_point last_purge_ = Clock::now();
};

}  // namespace server
