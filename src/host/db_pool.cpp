/*
 * Keeps idle engine sessions for each trimmed connection string and lends them out as Leases.
 * acquire takes the newest idle session or opens one, installing the schema once per key. Ending a
 * lease rolls back any open transaction and gives the session back, and give_back keeps it only if
 * it is healthy and the pool is under max_idle. One mutex guards the idle lists and the checked
 * keys, while the loan and wait counters are atomics read for metrics.
 */
#include "host/db_pool.h"

#include <algorithm>

#include "host/com_error.h"
#include "host/text.h"

namespace host {

DbPools::DbPools(std::string base_dir, std::size_t max_idle) : base_dir_(std::move(base_dir)), max_idle_(max_idle) {}

DbPools::Lease::Lease(DbPools* pools, std::string key, std::unique_ptr<DbSession> session)
    : pools_(pools), key_(std::move(key)), session_(std::move(session)) {}

DbPools::Lease& DbPools::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The session this lease already holds goes back to the pool before the other one is taken
        // over.
        release();
        pools_ = other.pools_;
        key_ = std::move(other.key_);
        session_ = std::move(other.session_);
    }
    return *this;
}

DbPools::Lease::~Lease() { release(); }

void DbPools::Lease::release() {
    // A default lease has no pools, so any session it holds is only destroyed.
    if (!session_ || !pools_) {
        session_.reset();
        return;
    }
    --pools_->leased_;
    if (session_->in_transaction()) {
        try {
            session_->rollback();
        } catch (const ComError&) {
            session_.reset();  // a session that cannot roll back is not reused
            return;
        }
    }
    // The session is moved out, so a second release or the destructor finds none and does nothing.
    pools_->give_back(key_, std::move(session_));
}

DbPools::Lease DbPools::acquire(std::string_view connection_string) {
    const std::string key = trim(connection_string);
    std::unique_ptr<DbSession> session;
    {
        std::lock_guard lock(mutex_);
        auto& idle = idle_[key];
        if (!idle.empty()) {
            session = std::move(idle.back());
            idle.pop_back();
        }
    }
    // New sessions are opened outside the lock so a slow open does not hold up other loans; waits
    // counts every attempt, even one that throws.
    if (!session) {
        const auto started = std::chrono::steady_clock::now();
        ++waits_;
        session = open_session(key, base_dir_);
        ensure_schema(key, *session);
        waited_us_ += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    }
    ++leased_;
    return Lease(this, key, std::move(session));
}

void DbPools::ensure_schema(const std::string& key, DbSession& session) {
    {
        std::lock_guard lock(mutex_);
        // Check and insert take the lock separately, so two first opens of one key may both call
        // install_schema, which runs in a transaction for this case.
        if (schema_checked_.count(key)) return;
    }
    install_schema(session);
    std::lock_guard lock(mutex_);
    schema_checked_.insert(key);
}

void DbPools::give_back(const std::string& key, std::unique_ptr<DbSession> session) {
    if (!session->healthy()) return;
    std::lock_guard lock(mutex_);
    auto& idle = idle_[key];
    // A session past max_idle is not stored and is closed when the unique_ptr goes out of scope.
    if (idle.size() < max_idle_) idle.push_back(std::move(session));
}

SqlTranslator& DbPools::translator(DbEngine engine) {
    return engine == DbEngine::Sqlite ? sqlite_translator_ : postgres_translator_;
}

std::size_t DbPools::idle_count(std::string_view connection_string) const {
    std::lock_guard lock(mutex_);
    auto it = idle_.find(trim(connection_string));
    return it == idle_.end() ? 0 : it->second.size();
}

void DbPools::drop_idle() {
    std::lock_guard lock(mutex_);
    idle_.clear();
}

namespace {
// The newest schema version a database holds (0 when it has no version table).
std::size_t installed_version(DbSession& session, const std::vector<std::string>& tables) {
    const bool has_versions = std::any_of(tables.begin(), tables.end(), [](const std::string& name) {
        return iequals(name, "OV_SchemaVersion");
    });
    if (!has_versions) return 0;
    auto result = session.execute("select max(version) from OV_SchemaVersion", {});
    if (result.rows.empty() || result.rows[0].empty() || result.rows[0][0].is_null()) return 0;
    return static_cast<std::size_t>(result.rows[0][0].to_long());
}
}  // namespace

std::size_t schema_version(DbSession& session) { return installed_version(session, session.tables()); }

bool install_schema(DbSession& session) {
    // Inside one transaction, so two processes opening a database at once
    // cannot both install or upgrade it.
    session.begin();
    try {
        if (session.engine() == DbEngine::Postgres) session.execute("select pg_advisory_xact_lock(720514)", {});
        const auto& scripts = schema_scripts(session.engine());
        const auto tables = session.tables();
        // Script n brings a database to version n; a database of someone
        // else's (tables but no version table) is left as it is.
        std::size_t from = 0;
        if (!tables.empty()) {
            from = installed_version(session, tables);
            // Tables without a version table mean another's database, and from = scripts.size()
            // runs nothing; with 5 scripts, version 3 runs scripts 3 and 4.
            if (from == 0) from = scripts.size();
        }
        for (std::size_t i = from; i < scripts.size(); ++i) session.execute_script(scripts[i]);
        session.commit();
        return from < scripts.size();
    } catch (...) {
        if (session.in_transaction()) session.rollback();
        throw;
    }
}

}  // namespace host
