#pragma once
// One changed-pages run (or a run of the whole site), the same for
// `orvane generate`, the back end's page and the server's own runs: one at
// a time per site (across processes and web nodes), planned once it holds
// that, the flags it writes from set, the generators' locks held, the steps
// run by the caller, and afterwards the marks it took care of dropped (an
// output that did not finish is marked to run again).
#include <functional>
#include <cstddef>
#include <set>
#include <string>

#include "publish/run_lock.h"
#include "site/changed_plan.h"

namespace site {

// The lock kind of changed-pages runs.
constexpr const char* kChangedRunKind = "create_changed.asp";

enum class ChangedOutcome {
    Done,          // every step finished and wrote everything
    NothingToDo,   // nothing changed
    Busy,          // another changed-pages run, or a run of one of the generators, is under way
    Incomplete,    // a step failed or stopped; what it did not write is marked to run again
};

struct ChangedRun {
    ChangedOutcome outcome = ChangedOutcome::NothingToDo;
    ChangedPlan plan;
};

// What the caller's steps did: the outputs (Step::output) every step of
// which finished and wrote everything, and the pages written and not written.
struct StepsDone {
    std::set<std::string> outputs;
    long written = 0, failed = 0;
};
// Told after each step: how many steps are done and pages written so far
// (it also keeps the run's hold on the site).
using Progress = std::function<void(std::size_t steps_done, long written)>;
using StepsRunner = std::function<StepsDone(const ChangedPlan& plan, const Progress& progress)>;

// Who started a run, as the back end shows it.
enum class RunBy { Command, BackEnd, Server };

// `everything`: the whole site (`generate all`), else what changed.
ChangedRun run_changed(const orvane::publish::RunLockPlace& place, const PlanSite& site, bool everything,
                       RunBy by, const StepsRunner& run_steps);

// Runs the steps of `plan` one after the other in contexts from
// `context_for`, telling `told` what each did; ends early when a step does
// not reach its end (a later one builds on it) or `stop` says so.
using StepTold = std::function<void(const Step& step, const StepCount& count, bool ended, const std::string& refusal)>;
StepsDone run_steps_in_turn(const ChangedPlan& plan, const ContextFor& context_for, const Progress& progress,
                            const StepTold& told, const std::function<bool()>& stop = {});

// Whether a changed-pages run is under way on the site (in this process, or
// in another whose hold has not lapsed).
bool changed_run_under_way(const orvane::publish::RunLockPlace& place);

// The run under way and the last one, in words for the back end (HTML):
// who started it and when, its progress, and how the last one ended.
std::string publish_status_html(const orvane::publish::RunLockPlace& place);

}  // namespace site
