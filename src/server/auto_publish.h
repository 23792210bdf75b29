#pragma once
// The server's own publishing: in static mode, a few seconds after the last
// back-end change (each change moves the moment on), the changed-pages run
// writes what the changes made stale, on a thread of its own. One run at a
// time per site across processes and nodes (a run under way elsewhere makes
// this one try again later); what each run did goes to data/logs/publish.log
// and to the back end's pages.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "server/log_file.h"
#include "server/metrics.h"
#include "server/site_host.h"

namespace server {

class AutoPublish {
public:
    // Listens to `site`'s back-end changes; runs once soon after it starts
    // (what changed while no server ran). Each run that had work is counted
    // in `metrics` when given.
    AutoPublish(SiteHost& site, std::chrono::seconds delay, Metrics* metrics = nullptr);
    // Lets a run under way end after its current step.
    ~AutoPublish();
    AutoPublish(const AutoPublish&) = delete;
    AutoPublish& operator=(const AutoPublish&) = delete;

    // Something changed: a run `delay` from now.
    void changed();
    // Opens publish.log again by name (after log rotation).
    void reopen_log() { log_.reopen(); }

private:
    void loop(std::stop_token stop);
    void run_once(std::stop_token stop);

    SiteHost& site_;
    std::chrono::seconds delay_;
    Metrics* metrics_;
    LogFile log_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    std::jthread thread_;  // last: it goes first
};

}  // namespace server
