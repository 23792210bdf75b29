#pragma once
// The server's kept backups: every `every` (the host setting
// backup_every_hours) a backup of the site goes to data/backups, made
// through the site's SiteBackups and pruned to the newest backup_keep, on a
// thread of its own. One node per site makes it (the run lock of the kind
// "backup"); what each run did goes to data/logs/backup.log.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/log_file.h"
#include "server/site_host.h"

namespace server {

class BackupSchedule {
public:
    // The first backup is due `every` after the newest kept one (at once
    // when there is none, after `first_wait`).
    BackupSchedule(SiteHost& site, std::chrono::seconds every,
                   std::chrono::seconds first_wait = std::chrono::minutes(1));
    // Lets a backup under way end.
    ~BackupSchedule();
    BackupSchedule(const BackupSchedule&) = delete;
    BackupSchedule& operator=(const BackupSchedule&) = delete;
    // After a log rotation (SIGHUP): the log file is opened again.
    void reopen_log() { log_.reopen(); }

private:
    void loop(std::stop_token stop);
    // When the next backup is due, from the newest kept one.
    std::chrono::system_clock::time_point next_due() const;
    bool run_once();  // true when a backup is there now

    SiteHost& site_;
    std::chrono::seconds every_, first_wait_;
    LogFile log_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: it goes first
};

}  // namespace server
