/*
 * Runs PgListener's background loop: it connects with libpq, LISTENs on the channel, then polls
 * the socket together with an eventfd, passing each notification's payload to on_notice. A broken
 * or unanswering connection is dropped and reopened after kRetryMs, and on_reconnect runs after
 * every connection except the first. The destructor stops the thread by requesting a stop and
 * writing to the eventfd, which wakes poll at once.
 */
#include "host/pg_listener.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "host/database.h"

namespace host {

namespace {

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// A quiet connection is asked a trivial question now and then, so one that
// died without a word is noticed too.
constexpr int kQuietCheckMs = 10000;
constexpr int kRetryMs = 500;

bool ok(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    // A statement counts as done only if its result is OK with or without rows; a null result from
    // PQexec counts as a failure.
    const bool good = r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    PQclear(r);
    return good;
}

Conn connect_and_listen(const std::string& uri, const std::string& channel) {
    // A connection string's own values come after ours and win.
    const char* keys[] = {"connect_timeout", "dbname", "application_name", nullptr};
    const char* values[] = {"5", uri.c_str(), "orvane-listener", nullptr};
    // The final 1 expands dbname, so uri may be a full connection string or URI whose own settings
    // override the earlier keys.
    Conn conn(PQconnectdbParams(keys, values, 1));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) return nullptr;
    if (!ok(conn.get(), "LISTEN \"" + channel + "\"")) return nullptr;
    // Nonblocking mode is set only after LISTEN, which is run through the blocking PQexec.
    PQsetnonblocking(conn.get(), 1);
    return conn;
}

}  // namespace

PgListener::PgListener(std::string uri, std::string channel, Handlers handlers)
    : uri_(std::move(uri)), channel_(std::move(channel)), handlers_(std::move(handlers)),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

PgListener::~PgListener() {
    thread_.request_stop();
    // The stop is requested before the write, so the woken loop already sees stop_requested and
    // returns.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(wake_fd_);
}

bool PgListener::listening() const { return listening_.load(); }

void PgListener::run(std::stop_token stop) {
    bool first = true;
    // Waits for the connection's socket (or the stop); false on stop.
    auto wait = [&](int fd, int ms) {
        std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), ms);
        return !stop.stop_requested();
    };
    while (!stop.stop_requested()) {
        Conn conn = connect_and_listen(uri_, channel_);
        if (!conn) {
            if (!wait(-1, kRetryMs)) return;
            continue;
        }
        listening_ = true;
        // first keeps on_reconnect from running on the initial connection, when no notices can
        // have been missed.
        if (!first && handlers_.on_reconnect) handlers_.on_reconnect();
        first = false;
        // Hands on the notices libpq has read; whether there were any.
        auto drain = [&] {
            bool heard = false;
            while (PGnotify* n = PQnotifies(conn.get())) {
                const std::string payload = n->extra ? n->extra : "";
                PQfreemem(n);
                heard = true;
                if (handlers_.on_notice) handlers_.on_notice(payload);
            }
            return heard;
        };
        auto quiet_since = std::chrono::steady_clock::now();
        for (;;) {
            if (!wait(PQsocket(conn.get()), 1000)) return;
            // PQconsumeInput reads what the socket holds; a failure means the connection is gone.
            if (!PQconsumeInput(conn.get())) break;
            const auto now = std::chrono::steady_clock::now();
            if (drain()) quiet_since = now;
            if (now - quiet_since >= std::chrono::milliseconds(kQuietCheckMs)) {
                // The check runs PQexec in blocking mode, then restores nonblocking mode; notices
                // that arrived along with its reply are drained.
                PQsetnonblocking(conn.get(), 0);
                if (!ok(conn.get(), "select 1")) break;
                PQsetnonblocking(conn.get(), 1);
                drain();
                quiet_since = now;
            }
            if (PQstatus(conn.get()) != CONNECTION_OK) break;
        }
        listening_ = false;
        if (!wait(-1, kRetryMs)) return;
    }
}

void pg_notify(DbSession& session, const std::string& channel, const std::string& payload) {
    session.execute("select pg_notify(?, ?)", std::vector<Variant>{Variant(channel), Variant(payload)});
}

}  // namespace host
