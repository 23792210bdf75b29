/*
 * Runs one changed-pages or whole-site run from start to end and reports runs to the back end.
 * run_changed takes the site-wide lock of kind kChangedRunKind, plans under it, holds the
 * generators' locks for the plan's steps, sets the flags, hands the steps to the caller's runner,
 * and then drops the marks through finish_changed, passing the outputs that did not finish.
 * Progress and the last run's outcome are kept as tab-joined rows in OV_PublishState, which
 * publish_status_html reads back. run_steps_in_turn is a ready-made runner that stops at the first
 * step that does not reach its end.
 */
#include "site/changed_run.h"

#include "host/com_error.h"
#include "host/crypto.h"
#include "host/text.h"
#include "host/variant.h"

namespace site {

using orvane::publish::RunLock;
using orvane::publish::RunLockPlace;

namespace {

// The run under way and the last run, kept where every node sees them.
constexpr const char* kRunNow = "run_now";
constexpr const char* kLastRun = "last_run";

std::string now_text() { return host::Variant(host::Date::now()).text(); }

const char* by_text(RunBy by) {
    switch (by) {
        case RunBy::Command: return "命令行";
        case RunBy::BackEnd: return "后台";
        case RunBy::Server: return "自动发布";
    }
    return "";
}

// Replaces the row named `name` with each field followed by a tab, so {"a","b"} is stored as
// "a\tb\t". An empty list leaves no row, which is how run_now is cleared. Errors are swallowed, so
// keeping status never breaks a run.
void keep_state(const RunLockPlace& place, const std::string& name, const std::vector<std::string>& fields) {
    host::ignore_errors([&] {
        auto db = place.databases.acquire(place.connection);
        std::string value;
        for (const auto& f : fields) value += f + "\t";
        const host::Variant key[] = {host::Variant(name)}, row[] = {host::Variant(name), host::Variant(value)};
        host::SessionTransaction tx(*db);
        db->execute("delete from OV_PublishState where name = ?", key);
        if (!fields.empty()) db->execute("insert into OV_PublishState (name, value) values (?, ?)", row);
        tx.commit();
    });
}

// Gives the stored row split on tabs, or no fields when there is no row or any error occurs.
std::vector<std::string> state_fields(const RunLockPlace& place, const char* name) {
    std::vector<std::string> fields;
    host::ignore_errors([&] {
        const host::Variant key[] = {host::Variant(name)};
        const auto rows = place.databases.acquire(place.connection)->execute(
            "select value from OV_PublishState where name = ?", key).rows;
        if (!rows.empty()) fields = host::split(rows[0][0].text(), "\t");
    });
    return fields;
}

}  // namespace

ChangedRun run_changed(const RunLockPlace& place, const PlanSite& site, bool everything, RunBy by,
                       const StepsRunner& run_steps) {
    ChangedRun result;
    // A fresh random token identifies this run as the holder of the lock.
    auto lock = RunLock::take(place, kChangedRunKind, host::random_hex(12));
    if (!lock) {
        result.outcome = ChangedOutcome::Busy;
        return result;
    }
    // Other processes of the site see the run by its lease.
    lock->keep_for_next_request();
    // The guard's destructor runs on every return after this point, including the empty-plan and
    // Busy returns and an exception out of run_steps. It clears run_now and then ends the lock,
    // ignoring errors in both.
    struct EndRun {
        const RunLockPlace& place;
        RunLock& lock;
        ~EndRun() {
            keep_state(place, kRunNow, {});
            host::ignore_errors([&] { lock.end_run(); });
        }
    } end_run{place, *lock};

    {
        auto db = place.databases.acquire(place.connection);
        // Planning happens only once the lock is held. The session is scoped, so it is released
        // before the steps run.
        result.plan = everything ? plan_everything(*db) : plan_changed(*db, site);
        // An empty plan still goes through finish_changed with nothing failed, and the outcome
        // stays NothingToDo.
        if (result.plan.empty()) {
            finish_changed(*db, result.plan, {});
            return result;
        }
    }
    const auto locks = hold_runs(place, result.plan.steps);
    if (!locks) {
        result.outcome = ChangedOutcome::Busy;
        return result;
    }
    prepare_changed(*place.databases.acquire(place.connection), result.plan);
    const std::string since = now_text(), total = std::to_string(result.plan.steps.size());
    // The run_now fields are start time, who started it, steps done, steps in total and pages
    // written. publish_status_html reads them by these positions.
    keep_state(place, kRunNow, {since, by_text(by), "0", total, "0"});
    // Each step's progress also renews the lock's lease, so a long run does not let its hold
    // lapse.
    const StepsDone done = run_steps(result.plan, [&](std::size_t steps_done, long written) {
        lock->keep_for_next_request();
        keep_state(place, kRunNow, {since, by_text(by), std::to_string(steps_done), total, std::to_string(written)});
    });
    // An output with several unfinished steps is listed once per step.
    std::vector<std::string> failed;
    for (const auto& step : result.plan.steps)
        if (!done.outputs.count(step.output)) failed.push_back(step.output);
    finish_changed(*place.databases.acquire(place.connection), result.plan, failed);
    result.outcome = failed.empty() ? ChangedOutcome::Done : ChangedOutcome::Incomplete;
    // The last_run fields are end time, who started it, "1" when every output finished, pages
    // written, pages not written and start time.
    keep_state(place, kLastRun, {now_text(), by_text(by), result.outcome == ChangedOutcome::Done ? "1" : "0",
                                 std::to_string(done.written), std::to_string(done.failed), since});
    return result;
}

StepsDone run_steps_in_turn(const ChangedPlan& plan, const ContextFor& context_for, const Progress& progress,
                            const StepTold& told, const std::function<bool()>& stop) {
    StepsDone done;
    // Every output starts as finished and is removed when any of its steps falls short.
    for (const auto& s : plan.steps) done.outputs.insert(s.output);
    std::size_t k = 0;
    for (; k < plan.steps.size() && !(stop && stop()); ++k) {
        const Step& step = plan.steps[k];
        StepCount count;
        std::string refusal;
        const bool ended = run_step(step, context_for, count, refusal);
        told(step, count, ended, refusal);
        done.written += count.written;
        done.failed += static_cast<long>(count.failed.size());
        if (!ended || !count.failed.empty()) done.outputs.erase(step.output);
        progress(k + 1, done.written);
        // A step that did not end stops the run. The ++k moves past it, since its output is
        // already removed, so the loop below drops only the outputs of steps that never started.
        if (!ended) {
            ++k;
            break;
        }
    }
    // Steps skipped because `stop` said so, or after a step that did not end, count as not
    // finished.
    for (; k < plan.steps.size(); ++k) done.outputs.erase(plan.steps[k].output);
    return done;
}

// Probes by trying to take the run lock with a fresh token; failing to get it means another holder
// has it.
bool changed_run_under_way(const RunLockPlace& place) {
    return !RunLock::take(place, kChangedRunKind, host::random_hex(12));
}

std::string publish_status_html(const RunLockPlace& place) {
    std::string html;
    const auto now = state_fields(place, kRunNow);
    // The progress line needs all five fields and a holder of the lock, so a run_now row left by a
    // process whose hold lapsed is not shown.
    if (now.size() >= 5 && changed_run_under_way(place))
        html += "<font color=blue>正在生成更新的页面（" + host::html_encode(now[1]) + "，开始于 " + host::html_encode(now[0]) +
                "）：已完成 " + host::html_encode(now[2]) + "/" + host::html_encode(now[3]) + " 步，已生成 " +
                host::html_encode(now[4]) + " 个页面。</font><br>";
    const auto last = state_fields(place, kLastRun);
    // For example, fields (t, "后台", "0", "12", "3", s) read as 12 pages written, of which 3 were
    // not written, shown in red.
    if (last.size() >= 5)
        html += "上次生成（" + host::html_encode(last[1]) + "）：" + host::html_encode(last[0]) + "，生成 " +
                host::html_encode(last[3]) + " 个页面，" +
                (last[2] == "1" ? std::string("全部完成。")
                                : "<font color=red>" + host::html_encode(last[4]) +
                                      " 个页面没有写入，没有完成的部分将在下次生成时重新生成。</font>");
    else if (html.empty())
        html = "还没有生成过更新的页面。";
    return html;
}

}  // namespace site
