/*
 * Lets only one generator run of a kind go at a time, where the kind is the lowercased file name
 * of the requesting script. Within a request, a Postgres site takes an advisory lock on the class
 * and the kind's hash; other engines record the kind in a set shared by the process's requests.
 * Across the requests of one run, a row in OV_GeneratorLease names the holder token and an expiry
 * on the database clock. take refuses when another holder's lease has not expired.
 * keep_for_next_request renews that lease, end_run deletes it, and the destructor lets go of the
 * in-request lock.
 */
#include "publish/run_lock.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "host/com_error.h"
#include "host/crypto.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "publish/generator_page.h"

namespace orvane::publish {

// This message goes to refuse_request when hold_run cannot take the lock.
const char* const kRunInProgress = "另一个生成任务正在进行中，请稍后再试。";

namespace {

// The advisory lock class of generator runs (the trees use 720515).
constexpr long kRunLockClass = 720516;

// The kinds the requests of this process hold (SQLite sites).
class LocalRunLocks {
public:
    bool take(const std::string& kind) {
        std::lock_guard lock(mutex_);
        // insert reports false when the kind is already in the set, so a second request for that
        // kind in this process is refused.
        return held_.insert(kind).second;
    }
    void release(const std::string& kind) {
        std::lock_guard lock(mutex_);
        held_.erase(kind);
    }

private:
    std::mutex mutex_;
    std::set<std::string> held_;
};

std::int32_t kind_key(std::string_view kind) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    // The 32-bit FNV-1a result is cast to a signed int, because the advisory-lock call takes two
    // int keys.
    for (unsigned char c : kind) hash = (hash ^ c) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

bool postgres(const host::DbSession& db) { return db.engine() == host::DbEngine::Postgres; }

// Seconds since 1970 by the database's clock (every node reads the same one).
std::string now_seconds(const host::DbSession& db) {
    // On SQLite, subtracting the Julian day of 1970-01-01 and multiplying by 86400 gives seconds
    // since 1970, the same unit that Postgres epoch uses.
    return postgres(db) ? "extract(epoch from clock_timestamp())" : "((julianday('now') - 2440587.5) * 86400.0)";
}

std::vector<host::Variant> values(std::initializer_list<host::Variant> list) { return list; }

// Whether a token is one we made (so it goes into an address as it is).
bool plausible_token(const std::string& token) {
    return !token.empty() && token.size() <= 32 &&
           std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

RunLockPlace run_lock_place(host::Context& context) {
    const std::string key = installation_key(context.server());
    return {*context.databases(), host::trim(context.application()(key + "OV_Soft_ConnectionDatabase").text()),
            context.application().store()};
}

RunLock::RunLock(const RunLockPlace& place, std::string kind, std::string holder, host::DbPools::Lease db)
    : application_(&place.application), kind_(std::move(kind)), holder_(std::move(holder)), db_(std::move(db)),
      held_(true) {}

std::optional<RunLock> RunLock::take(const RunLockPlace& place, const std::string& kind, const std::string& holder) {
    auto db = place.databases.acquire(place.connection);
    if (postgres(*db)) {
        const auto got = db->execute("select pg_try_advisory_lock(?::int, ?::int)",
                                     values({host::Variant(kRunLockClass), host::Variant(kind_key(kind))}));
        // When no row comes back, or the row holds false, another session already holds the lock.
        if (got.rows.empty() || !got.rows[0][0].to_bool()) return std::nullopt;
    } else if (!place.application.shared<LocalRunLocks>().take(kind)) {
        return std::nullopt;
    }
    RunLock lock(place, kind, holder, std::move(db));
    // Between two requests of a run its lease holds the kind.
    const auto lease = lock.db_->execute(
        "select holder, expires - " + now_seconds(*lock.db_) + " from OV_GeneratorLease where kind = ?",
        values({host::Variant(kind)}));
    // If another holder's lease has 12.5 seconds left, the request is refused; at -3 seconds the
    // lease has expired, and a lease with the same holder also passes.
    if (!lease.rows.empty() && lease.rows[0][0].text() != holder && lease.rows[0][1].to_double() > 0)
        return std::nullopt;  // the lock object lets go of the in-request lock
    return lock;
}

RunLock::RunLock(RunLock&& other) noexcept
    : application_(other.application_), kind_(std::move(other.kind_)), holder_(std::move(other.holder_)),
      db_(std::move(other.db_)), held_(std::exchange(other.held_, false)) {}

RunLock::~RunLock() {
    if (!held_) return;
    // Release errors are swallowed, because this runs in a destructor.
    host::ignore_errors([&] {
        if (postgres(*db_))
            db_->execute("select pg_advisory_unlock(?::int, ?::int)",
                         values({host::Variant(kRunLockClass), host::Variant(kind_key(kind_))}));
        else
            application_->shared<LocalRunLocks>().release(kind_);
    });
}

void RunLock::keep_for_next_request() {
    // Deleting and then inserting replaces any earlier lease of the kind with one that expires
    // kLeaseSeconds after now.
    db_->execute("delete from OV_GeneratorLease where kind = ?", values({host::Variant(kind_)}));
    db_->execute("insert into OV_GeneratorLease (kind, holder, expires) values (?, ?, " + now_seconds(*db_) + " + " +
                     std::to_string(kLeaseSeconds) + ")",
                 values({host::Variant(kind_), host::Variant(holder_)}));
}

// Only the lease is removed here; the in-request lock stays until the object is destroyed.
void RunLock::end_run() { db_->execute("delete from OV_GeneratorLease where kind = ?", values({host::Variant(kind_)})); }

std::string run_kind(const host::Request& request) {
    const std::string path = request.ServerVariables("SCRIPT_NAME");
    // With no slash, rfind gives npos and npos + 1 is 0, so the whole path is used;
    // "/admin/Make_Soft.asp" gives "make_soft.asp".
    return host::lower(path.substr(path.rfind('/') + 1));
}

std::optional<RunLock> hold_run(host::Context& context, RunReport& report) {
    // If the context already has RunLockHeld, this returns no lock and sends no refusal.
    if (context.service<RunLockHeld>()) return std::nullopt;
    std::string holder = host::trim(context.request()("run").text());
    // A "run" value that is not a plausible token is replaced by a fresh random one, so the
    // request counts as a new holder.
    if (!plausible_token(holder)) holder = host::random_hex(12);
    auto lock = RunLock::take(run_lock_place(context), run_kind(context.request()), holder);
    if (!lock) refuse_request(report, context.response(), kRunInProgress);
    return lock;
}

}  // namespace orvane::publish
