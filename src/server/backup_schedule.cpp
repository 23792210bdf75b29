#include "server/backup_schedule.h"

#include <algorithm>
#include <ctime>

#include "admin/site/kept_backups.h"
#include "host/com_error.h"
#include "host/crypto.h"
#include "publish/run_lock.h"
#include "server/http_date.h"

namespace server {

namespace {
using Clock = std::chrono::system_clock;
using orvane::backups::SiteBackups;
// After a failed or refused run, the next try is this much later at most.
constexpr std::chrono::seconds kRetry = std::chrono::hours(1);
}  // namespace

BackupSchedule::BackupSchedule(SiteHost& site, std::chrono::seconds every, std::chrono::seconds first_wait)
    : site_(site),
      every_(std::max(every, std::chrono::seconds(1))),
      first_wait_(first_wait),
      log_(site.layout().log_dir() / "backup.log") {
    thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
}

BackupSchedule::~BackupSchedule() {
    thread_.request_stop();
    wake_.notify_all();
}

Clock::time_point BackupSchedule::next_due() const {
    const auto now = Clock::now();
    const auto kept = orvane::backups::list_kept(site_.application().shared<SiteBackups>().folder());
    if (kept.empty()) return now;
    // A file dated in the future does not put the next backup off beyond one period.
    return std::min(Clock::from_time_t(kept.front().made) + every_, now + every_);
}

void BackupSchedule::loop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    auto due = std::max(next_due(), Clock::now() + first_wait_);
    while (!stop.stop_requested()) {
        wake_.wait_until(lock, stop, due, [] { return false; });
        if (stop.stop_requested()) break;
        lock.unlock();
        const bool made = run_once();
        lock.lock();
        due = made ? next_due() : Clock::now() + std::min<std::chrono::seconds>(every_, kRetry);
        // Never at once again, even if the folder is not where the backups went.
        due = std::max(due, Clock::now() + std::chrono::seconds(60));
    }
}

bool BackupSchedule::run_once() {
    const auto log = [&](const std::string& line) {
        log_.append("[" + format_http_date(std::time(nullptr)) + "] " + line);
    };
    auto& backups = site_.application().shared<SiteBackups>();
    if (!backups.available()) return false;
    try {
        const orvane::publish::RunLockPlace place{site_.databases(), site_.settings().connection, site_.application()};
        auto lock = orvane::publish::RunLock::take(place, "backup", host::random_hex(8));
        if (!lock) {
            log("another node is making the site's backup");
            return false;
        }
        // Another node may have made one into a shared folder just now.
        if (next_due() > Clock::now()) {
            lock->end_run();
            return true;
        }
        const std::string name = backups.make_now();
        lock->end_run();
        log("backup made: " + name);
        return true;
    } catch (const host::ComError& e) {
        log("backup failed: " + e.description());
    } catch (const std::exception& e) {
        log(std::string("backup failed: ") + e.what());
    }
    return false;
}

}  // namespace server
