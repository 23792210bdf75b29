// The server's kept backups: made when due, by one node at a time (the run
// lock of the kind "backup"), pruned to the newest few.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "admin/site/kept_backups.h"
#include "publish/run_lock.h"
#include "server/backup_schedule.h"
#include "server/first_run.h"
#include "server/site_host.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using orvane::backups::SiteBackups;

std::string log_of(const server::SiteLayout& layout) {
    std::ifstream in(layout.log_dir() / "backup.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (without a deadline of its own: the test run's time-out is the bound)
// until `done` holds.
template <class F>
void wait_until(F done) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(BackupSchedule, OneNodeMakesTheDueBackupAndPrunes) {
    testing_support::TempDir dir;
    const server::SiteLayout layout{dir.path() / "site"};
    std::ostringstream quiet;
    server::ensure_site(layout, {}, quiet);
    server::SiteHost site(layout);
    const fs::path folder = layout.data() / "backups";
    fs::create_directories(folder);
    const std::time_t long_ago = std::time(nullptr) - 30 * 86400;
    for (int i = 0; i < 3; ++i) {
        const fs::path file = folder / orvane::backups::kept_name(long_ago + i);
        std::ofstream(file) << "old";
        fs::last_write_time(file,
                            std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(long_ago + i)));
    }
    site.application().shared<SiteBackups>().set(folder, 2, [](const fs::path& file) { std::ofstream(file) << "new"; });

    const orvane::publish::RunLockPlace place{site.databases(), site.settings().connection, site.application()};
    {
        // Another node is making it: this one leaves it to that one.
        auto held = orvane::publish::RunLock::take(place, "backup", "elsewhere");
        ASSERT_TRUE(held);
        server::BackupSchedule schedule(site, std::chrono::hours(24), std::chrono::seconds(0));
        wait_until([&] { return log_of(layout).find("another node is making") != std::string::npos; });
        held->end_run();
    }
    EXPECT_EQ(orvane::backups::list_kept(folder).size(), 3u);

    server::BackupSchedule schedule(site, std::chrono::hours(24), std::chrono::seconds(0));
    wait_until([&] { return log_of(layout).find("backup made: ") != std::string::npos; });
    const auto kept = orvane::backups::list_kept(folder);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(log_of(layout).find("backup made: " + kept[0].name) != std::string::npos) << log_of(layout);
    EXPECT_EQ(kept[1].name, orvane::backups::kept_name(long_ago + 2));
}

}  // namespace
