/*
 * Runs the changed-pages publishing on its own thread, some seconds after the last back-end
 * change. The constructor hooks the site's change callback, calls changed() once, then starts the
 * thread. changed() sets due_ under mutex_ and wakes the loop. The loop waits for due_, starts its
 * wait again whenever due_ moves, then clears it and calls run_once without the lock. run_once
 * builds an administrator session, runs the changed plan step by step, and writes counts and
 * failures to publish.log.
 */
#include "server/auto_publish.h"

#include <ctime>

#include "host/com_error.h"
#include "server/http_date.h"
#include "server/site_config_row.h"
#include "site/changed_run.h"

namespace server {

AutoPublish::AutoPublish(SiteHost& site, std::chrono::seconds delay, Metrics* metrics)
    : site_(site), delay_(delay), metrics_(metrics), log_(site.layout().log_dir() / "publish.log") {
    // The callback captures this; the destructor clears it first, so no change can reach an object
    // being torn down.
    site_.on_backend_change([this] { changed(); });
    // Runs before the thread starts, so the first loop pass already finds a moment and waits
    // `delay` for it.
    changed();
    thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
}

AutoPublish::~AutoPublish() {
    // Only then stop the thread: the jthread member, declared last, is destroyed first and joins
    // before mutex_ and wake_ go.
    site_.on_backend_change({});
    thread_.request_stop();
    wake_.notify_all();
}

void AutoPublish::changed() {
    {
        std::lock_guard lock(mutex_);
        due_ = std::chrono::steady_clock::now() + delay_;
    }
    wake_.notify_all();
}

void AutoPublish::loop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!due_) {
            wake_.wait(lock, stop, [&] { return due_.has_value(); });
            continue;
        }
        // A change while waiting moves the moment on.
        const auto due = *due_;
        // True means changed() cleared or moved due_, so the wait starts over. Example with delay
        // 5s: a change at t=0 sets due to 5, a change at t=3 sets it to 8, the wait wakes at 3 and
        // waits again until 8. False means the moment came or a stop was asked.
        if (wake_.wait_until(lock, stop, due, [&] { return !due_ || *due_ != due; })) continue;
        if (stop.stop_requested()) break;
        // Cleared before unlocking, so a change during the run sets a fresh moment and brings one
        // more run after this one.
        due_.reset();
        // Not held during the run, so changed() never blocks the back-end thread while pages are
        // written.
        lock.unlock();
        run_once(stop);
        lock.lock();
    }
}

void AutoPublish::run_once(std::stop_token stop) {
    const auto log = [&](const std::string& line) {
        log_.append("[" + format_http_date(std::time(nullptr)) + "] " + line);
    };
    try {
        if (!site_.static_pages()) return;
        const std::string& connection = site_.settings().connection;
        // The session acquired for the plan is released at the end of this statement.
        const site::PlanSite plan_site = server::plan_site(*site_.databases().acquire(connection), site_.layout());
        const orvane::publish::RunLockPlace place{site_.databases(), connection, site_.application()};
        // The run acts as a super administrator of the site.
        const std::string key = site_.installation_key();
        auto session = std::make_shared<host::Session>("auto-publish");
        session->set(key + "AdminName", host::Variant("自动发布"));
        session->set(key + "Flag", host::Variant(1));
        // Every step's request comes from the loopback address, throws its output away and shares
        // the one administrator session.
        const auto context_for = [&](host::RawRequest raw) {
            raw.remote_addr = "127.0.0.1";
            return site_.context(std::move(raw), std::make_shared<site::DiscardSink>(), session);
        };
        std::vector<std::string> failures;
        std::uint64_t steps = 0, written = 0, failed = 0;
        const auto result = site::run_changed(
            place, plan_site, false, site::RunBy::Server,
            [&](const site::ChangedPlan& plan, const site::Progress& progress) {
                return site::run_steps_in_turn(
                    plan, context_for, progress,
                    [&](const site::Step& step, const site::StepCount& count, bool ended, const std::string& refusal) {
                        ++steps;
                        written += static_cast<std::uint64_t>(count.written);
                        failed += count.failed.size();
                        for (const auto& f : count.failed) failures.push_back(step.label + ": not written: " + f);
                        // A step that did not end is logged as stopped, with the refusal when one
                        // was given.
                        if (!ended) failures.push_back(step.label + ": stopped" + (refusal.empty() ? "" : ": " + refusal));
                    },
                    [&] { return stop.stop_requested(); });
            });
        switch (result.outcome) {
            case site::ChangedOutcome::NothingToDo: return;
            case site::ChangedOutcome::Busy:
                // Another run is under way: this one comes after it.
                {
                    std::lock_guard lock(mutex_);
                    // A moment set by a change that came during this run is kept. Only when there
                    // is none is a retry set `delay` from now.
                    if (!due_) due_ = std::chrono::steady_clock::now() + delay_;
                }
                return;
            case site::ChangedOutcome::Done:
            case site::ChangedOutcome::Incomplete: break;
        }
        // The page cache looks up entries by the current version, so pages built before this run
        // are no longer served.
        site_.content_version().advance();
        if (metrics_) metrics_->publish_run(result.outcome == site::ChangedOutcome::Done, steps, written, failed);
        std::string reasons;
        for (const auto& r : result.plan.reasons) reasons += (reasons.empty() ? "" : ", ") + r;
        log(std::string(result.outcome == site::ChangedOutcome::Done ? "published" : "published with failures") +
            " (" + reasons + "): " + std::to_string(result.plan.steps.size()) + " steps");
        for (const auto& f : failures) log(f);
    } catch (const host::ComError& e) {
        log("publishing failed: " + e.description());
    } catch (const std::exception& e) {
        log(std::string("publishing failed: ") + e.what());
    }
}

}  // namespace server
