#pragma once
// The sessions of a site with several web nodes: kept in the site's
// database (OV_Session), so whichever node a request reaches knows the
// visitor. A node keeps a session it has just read for a moment, so a burst
// of requests (a page and its frames) does not read the database for each,
// and writes a session back only when a page changed it. The idle time-out
// and the cap on anonymous sessions are applied in the database, so they
// hold for the site as a whole. An id the database does not know (or no
// longer knows) is never adopted.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/db_pool.h"
#include "server/session_store.h"

namespace server {

class SharedSessionStore : public Sessions {
public:
    using Clock = std::chrono::steady_clock;
    struct Options {
        Clock::duration idle = std::chrono::minutes(20);
        std::size_t max_anonymous = 10000;
        // How long a node serves a session it read without reading it again.
        Clock::duration cache_for = std::chrono::seconds(1);
    };
    SharedSessionStore(std::shared_ptr<host::DbPools> databases, std::string connection, Options options);

    Lookup acquire(std::string_view id) override;
    bool settle(const std::shared_ptr<host::Session>& session, std::string_view known_id) override;
    void release(const host::Session& session) override;
    void purge() override;
    std::size_t size() const override;

private:
    struct Cached {
        std::shared_ptr<host::Session> session;
        std::string stored;  // the values as the database holds them
        bool signed_in = false;
        Clock::time_point read_at;
    };

    std::shared_ptr<host::Session> read(const std::string& id);
    void write(const std::shared_ptr<host::Session>& session, const std::string& text, bool is_new);
    void forget(const std::string& id);
    host::DbResult run(std::string_view sql, std::vector<host::Variant> params) const;
    double idle_seconds() const;

    std::shared_ptr<host::DbPools> databases_;
    std::string connection_;
    Options options_;
    mutable std::mutex mutex_;
    std::map<std::string, Cached, std::less<>> cache_;
    Clock::time_point last_purge_ = Clock::now();
};

}  // namespace server
