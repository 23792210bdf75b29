#pragma once
// Connection pooling: engine sessions kept per connection string, so opening
// a connection for every statement costs next to nothing. The pools belong to
// a host (one per site), never to a process-wide global.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/database.h"
#include "host/sql_translator.h"

namespace host {

class DbPools {
public:
    // `base_dir`: where relative SQLite paths start (the site folder).
    explicit DbPools(std::string base_dir, std::size_t max_idle = 8);

    // A session on loan; goes back to its pool when the lease ends, unless it
    // broke or was left inside a transaction (that one is rolled back first).
    class Lease {
    public:
        Lease() = default;
        Lease(DbPools* pools, std::string key, std::unique_ptr<DbSession> session);
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();
        DbSession* operator->() const { return session_.get(); }
        DbSession& operator*() const { return *session_; }
        explicit operator bool() const { return session_ != nullptr; }
        void release();

    private:
        DbPools* pools_ = nullptr;
        std::string key_;
        std::unique_ptr<DbSession> session_;
    };

    // Opens (or reuses) a session; an empty database gets the schema first.
    Lease acquire(std::string_view connection_string);
    SqlTranslator& translator(DbEngine engine);
    std::size_t idle_count(std::string_view connection_string) const;
    // Closes every idle session (before a database is dropped or moved).
    void drop_idle();

    // For the server's metrics: sessions on loan now, and the loans that
    // found no idle session and waited for a new one to open (with the time
    // they waited).
    std::size_t leased() const { return leased_; }
    std::uint64_t waits() const { return waits_; }
    std::chrono::microseconds waited() const { return std::chrono::microseconds(waited_us_.load()); }

private:
    void give_back(const std::string& key, std::unique_ptr<DbSession> session);
    void ensure_schema(const std::string& key, DbSession& session);

    std::string base_dir_;
    std::size_t max_idle_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::unique_ptr<DbSession>>> idle_;
    std::set<std::string> schema_checked_;
    SqlTranslator sqlite_translator_{SqlDialect::Sqlite};
    SqlTranslator postgres_translator_{SqlDialect::Postgres};
    std::atomic<std::size_t> leased_ = 0;
    std::atomic<std::uint64_t> waits_ = 0;
    std::atomic<std::uint64_t> waited_us_ = 0;
};

// The schema scripts for an engine, in order (built in from db/).
const std::vector<std::string>& schema_scripts(DbEngine engine);
// The newest schema version a database holds: 0 for an empty database and
// for one with tables but no version table (not a site database).
std::size_t schema_version(DbSession& session);
// Creates the schema in an empty database, or brings an older one up to
// date; returns true when it ran any script.
bool install_schema(DbSession& session);

}  // namespace host
