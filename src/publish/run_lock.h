#pragma once
// One generator run of a kind at a time, across the processes and web nodes
// of a site, so two never write the same pages at once. The kind is the
// generator's page ("create_softinfo.asp").
//
// While a request of a run works it holds the kind: on PostgreSQL a
// session-level advisory lock on a connection it keeps for the request
// (gone with the connection if the process dies), on SQLite a lock in the
// process (an SQLite site has one web node). A run that goes on in further
// requests also holds its kind between them with a lease, a row of
// OV_GeneratorLease naming a holder token the run carries in its addresses,
// renewed by every request and released by the last; a lease nobody renewed
// for kLeaseSeconds is taken over.
#include <memory>
#include <optional>
#include <string>

#include "host/application.h"
#include "host/context.h"
#include "host/db_pool.h"
#include "publish/run_report.h"

namespace orvane::publish {

// What a page tells the administrator when another run of its kind is under way.
extern const char* const kRunInProgress;

// Where the locks of a site are: its database and its application collection.
struct RunLockPlace {
    host::DbPools& databases;
    std::string connection;
    host::ApplicationStore& application;
};
RunLockPlace run_lock_place(host::Context& context);

class RunLock {
public:
    static constexpr int kLeaseSeconds = 120;

    // Takes the kind for `holder` (a token of the run); nothing when another
    // run holds it.
    static std::optional<RunLock> take(const RunLockPlace& place, const std::string& kind, const std::string& holder);
    RunLock(RunLock&& other) noexcept;
    RunLock& operator=(RunLock&&) = delete;
    ~RunLock();

    const std::string& holder() const { return holder_; }
    // The run goes on in another request: the kind stays the holder's.
    void keep_for_next_request();
    // The run is over: the kind is free for the next one.
    void end_run();

private:
    RunLock(const RunLockPlace& place, std::string kind, std::string holder, host::DbPools::Lease db);

    host::ApplicationStore* application_ = nullptr;
    std::string kind_, holder_;
    host::DbPools::Lease db_;
    bool held_ = false;
};

// Lent to the requests of a run whose driver holds the kind's lock already
// (`orvane generate`, the back end's page of changed pages): the page does
// not take it again.
struct RunLockHeld {};

// The kind of the generator page a request runs.
std::string run_kind(const host::Request& request);

// In a generator page, before it writes anything: the lock of the page's
// kind (a continuation brings its run's token in "run"), or nothing when
// the page's driver holds it. Another run under way refuses the request
// with kRunInProgress.
std::optional<RunLock> hold_run(host::Context& context, RunReport& report);

}  // namespace orvane::publish
