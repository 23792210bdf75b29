#pragma once
// The sessions of one site: random ids from the operating system, kept while
// they are used, dropped after an idle time. A request names its session by
// the ORVANESID cookie; an id the store does not know (or no longer knows) is
// never adopted: the visitor gets a new session with a new id.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/response.h"
#include "host/session.h"

namespace server {

class SessionStore {
public:
    static constexpr std::string_view cookie_name = "ORVANESID";
    using Clock = std::chrono::steady_clock;

    explicit SessionStore(Clock::duration idle = std::chrono::minutes(20));

    struct Lookup {
        std::shared_ptr<host::Session> session;
        bool created = false;  // the visitor must be sent the cookie
    };
    // The live session with this id, or a new one.
    Lookup acquire(std::string_view id);
    // At the end of a request: an abandoned session is dropped.
    void release(const host::Session& session);
    // Drops the sessions idle for longer than the time-out.
    void purge();
    std::size_t size() const;

    // The cookie that names a session: HttpOnly, SameSite=Strict, path "/".
    static host::ResponseCookie cookie(const host::Session& session);
    // The session id in a Cookie header ("" when there is none).
    static std::string id_in_cookie_header(std::string_view header);

private:
    bool expired(const host::Session& session, Clock::time_point now) const;
    void purge_locked(Clock::time_point now);

    Clock::duration idle_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<host::Session>, std::less<>> sessions_;
    Clock::time_point last_purge_ = Clock::now();
};

}  // namespace server
