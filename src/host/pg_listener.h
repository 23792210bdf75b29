#pragma once
// A connection of its own to a PostgreSQL database that LISTENs on one
// channel, on a thread of its own: every notice's payload goes to
// `on_notice`. A lost connection is opened again (after a short pause, as
// long as it takes); `on_reconnect` then runs, for notices sent while the
// connection was down are lost. Stops and joins its thread when destroyed.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace host {

class PgListener {
public:
    struct Handlers {
        std::function<void(const std::string& payload)> on_notice;
        std::function<void()> on_reconnect;
    };
    // `channel` must be a plain identifier (letters, digits, "_").
    PgListener(std::string uri, std::string channel, Handlers handlers);
    ~PgListener();
    PgListener(const PgListener&) = delete;
    PgListener& operator=(const PgListener&) = delete;

    // Whether the connection is up and listening (tests wait for it).
    bool listening() const;

private:
    void run(std::stop_token stop);

    const std::string uri_, channel_;
    const Handlers handlers_;
    int wake_fd_ = -1;
    std::atomic<bool> listening_{false};
    std::jthread thread_;
};

// Sends a notice on `channel` from any connection of the database.
// (pg_notify with both values bound; delivered when the sender's
// transaction commits, at once outside a transaction.)
class DbSession;
void pg_notify(DbSession& session, const std::string& channel, const std::string& payload);

}  // namespace host
