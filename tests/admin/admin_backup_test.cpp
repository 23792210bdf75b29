// admin_backup.asp and the kept backups of data/backups: listing, pruning,
// a backup made on request, and a download named from the folder's listing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "admin/site/kept_backups.h"
#include "support/file_bytes.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

namespace fs = std::filesystem;
using orvane::backups::SiteBackups;

// Creates any missing parent folders, then writes the bytes unchanged.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Dated so that file times and names agree (the newest last).
void put_backup(const fs::path& folder, std::time_t made, const std::string& bytes, int repeat = 1) {
    // The name is built from the same time as the file's modification time, so both give the same
    // order; repeat tells apart backups made within one second.
    const auto path = folder / orvane::backups::kept_name(made, repeat);
    write_file(path, bytes);
    // file_clock::from_sys converts the system time into the file clock's time for
    // last_write_time.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(made)));
}

TEST(KeptBackups, NamesListAndPruning) {
    struct Case {
        const char* name;
        bool kept;
    } names[] = {
        {"backup-20261214-103000.tar.gz", true},   {"backup-20261214-103000-2.tar.gz", true},
        {"backup-20261214-103000.tar", false},     {"backup-2026121-103000.tar.gz", false},
        {"backup-20261214-103000-.tar.gz", false}, {"../backup-20261214-103000.tar.gz", false},
        {"xbackup-20261214-103000.tar.gz", false}, {"backup-20261214-10300a.tar.gz", false},
    };
    // A kept name has the shape backup-, eight digits, a dash, six digits, an optional -N, then
    // .tar.gz. The rejected cases have the wrong extension, seven date digits, an empty repeat, a
    // path or extra prefix, or a letter among the time digits.
    for (const auto& c : names) EXPECT_EQ(orvane::backups::is_kept_name(c.name), c.kept) << c.name;
    // Repeat 1 adds no suffix, and repeat 3 adds "-3" before the extension.
    EXPECT_EQ(orvane::backups::kept_name(1797244200), "backup-20261214-103000.tar.gz");
    EXPECT_EQ(orvane::backups::kept_name(1797244200, 3), "backup-20261214-103000-3.tar.gz");

    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "backups";
    const std::time_t base = 1797244200;
    // Five backups are made an hour apart with sizes 100 to 104 bytes, the newest at base plus
    // four hours.
    for (int i = 0; i < 5; ++i) put_backup(folder, base + i * 3600, std::string(100 + i, 'x'));
    // A second backup in the newest second, with repeat 2.
    put_backup(folder, base + 4 * 3600, "same second", 2);
    // A plain file, a folder and a symlink (the last two with kept names) must be ignored by
    // listing and pruning.
    write_file(folder / "notes.txt", "not a backup");
    fs::create_directory(folder / "backup-20270101-000000.tar.gz");  // a folder of a kept name
    fs::create_symlink(folder / "notes.txt", folder / "backup-20270102-000000.tar.gz");

    // The six regular files come newest first. Within one second, repeat 2 ranks before the plain
    // name, and each entry carries its size and time.
    auto kept = orvane::backups::list_kept(folder);
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept[0].name, orvane::backups::kept_name(base + 4 * 3600, 2));
    EXPECT_EQ(kept[1].name, orvane::backups::kept_name(base + 4 * 3600));
    EXPECT_EQ(kept[1].size, 104u);
    EXPECT_EQ(kept[5].name, orvane::backups::kept_name(base));
    EXPECT_EQ(kept[5].made, base);

    // Keeping three of six removes the three oldest, which leaves base plus three hours as the
    // oldest kept.
    const auto removed = orvane::backups::prune_kept(folder, 3);
    EXPECT_EQ(removed.size(), 3u);
    kept = orvane::backups::list_kept(folder);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].name, orvane::backups::kept_name(base + 3 * 3600));
    // Pruning touches only listed backups, so the other entries survive.
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(folder / "backup-20270101-000000.tar.gz"));
    EXPECT_TRUE(fs::is_symlink(folder / "backup-20270102-000000.tar.gz"));
}

TEST(KeptBackups, MakingNowNamesAndPrunes) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "backups";
    SiteBackups backups;
    // A SiteBackups with no folder or maker set offers nothing, and make_now throws.
    EXPECT_FALSE(backups.available());
    EXPECT_THROW(backups.make_now(), std::runtime_error);

    const std::time_t yesterday = std::time(nullptr) - 86400;
    // Three old backups sit in the folder before it is configured to keep two.
    for (int i = 0; i < 3; ++i) put_backup(folder, yesterday + i, "old");
    int made = 0;
    // The maker receives the path to write, and the counter makes each archive's content distinct.
    backups.set(folder, 2, [&](const fs::path& file) {
        ++made;
        write_file(file, "new " + std::to_string(made));
    });
    // Two calls in the same second still get distinct kept names. With a limit of two, the three
    // old backups are pruned and the later call lists first.
    const std::string first = backups.make_now(), second = backups.make_now();
    EXPECT_NE(first, second);  // the same second gets another name
    EXPECT_TRUE(orvane::backups::is_kept_name(first) && orvane::backups::is_kept_name(second));
    const auto kept = orvane::backups::list_kept(folder);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, second);
    EXPECT_EQ(kept[1].name, first);

    // A failed backup leaves the kept ones as they were.
    backups.set(folder, 2, [](const fs::path&) { throw std::runtime_error("disk full"); });
    // When the maker throws, make_now passes the error on, and no backup is added or removed.
    EXPECT_THROW(backups.make_now(), std::runtime_error);
    EXPECT_EQ(orvane::backups::list_kept(folder).size(), 2u);
}

class BackupBackend : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // Backups sit in data/backups next to the web root's folder.
        folder_ = host.www().parent_path() / "data" / "backups";
    }
    // Runs the backup page as ed with the given level (flag 1 by default) and returns the response
    // body.
    std::string admin(RequestBuilder req, int flag = 1, const std::string& purview = "") {
        ctx = host.context(req, admin_session("ed", flag, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Backup")->call("Init_Backup"); });
        return host.output().text;
    }
    static RequestBuilder page(const std::string& query = "") {
        return RequestBuilder("/admin/admin_backup.asp").query(query);
    }
    // The page reads this application-wide instance, so tests configure it here.
    SiteBackups& backups() { return host.host().application().shared<SiteBackups>(); }
    void offer_backups() {
        // Keeps three backups and writes a fixed body, which the download test compares against.
        backups().set(folder_, 3, [](const fs::path& file) { write_file(file, "archive bytes"); });
    }

    fs::path folder_;
};

TEST_P(BackupBackend, OnlyForSuperAdministrators) {
    offer_backups();
    put_backup(folder_, 1797244200, "secret archive");
    for (const char* query : {"", "action=download&file=backup-20261214-103000.tar.gz"}) {
        // An ordinary administrator with several rights is refused both the list and the download,
        // and the archive's content does not reach the output.
        const std::string out = admin(page(query), 0, "53,03,55");
        EXPECT_TRUE(has(out, "超级管理员")) << query << "\n" << out;
        EXPECT_FALSE(has(out, "secret archive")) << query;
    }
    // He cannot start a backup either: the folder still holds only the one placed above.
    admin(page("action=make").form("x=1"), 0, "53,03,55");
    EXPECT_EQ(orvane::backups::list_kept(folder_).size(), 1u);
}

TEST_P(BackupBackend, ListsTheKeptBackups) {
    // Before set() the page reports that no backups are offered; after it, an empty folder reports
    // that none have been made yet.
    EXPECT_TRUE(has(admin(page()), "不提供后台备份"));  // a host that makes none
    offer_backups();
    EXPECT_TRUE(has(admin(page()), "还没有备份"));
    put_backup(folder_, 1797244200, std::string(3000, 'a'));
    put_backup(folder_, 1797247800, std::string(10, 'b'));
    const std::string out = admin(page());
    // 3000 bytes show as 2.9 KB, which is 3000/1024 to one decimal; the newer file's download link
    // and the posted make form must also be present.
    for (const char* piece : {"<th colspan=4>数据备份</th>", "backup-20261214-103000.tar.gz", ">2.9 KB<",
                              "href=\"?action=download&amp;file=backup-20261214-113000.tar.gz\"",
                              "<form method=post action=\"?action=make\"", "value=\"立即备份\""})
        EXPECT_TRUE(has(out, piece)) << piece << "\n" << out;
    EXPECT_LT(out.find("backup-20261214-113000"), out.find("backup-20261214-103000"));  // newest first
}

TEST_P(BackupBackend, MakesOneOnAPostOnly) {
    offer_backups();
    // A GET with action=make makes nothing, while the same action posted makes one.
    admin(page("action=make"));
    EXPECT_TRUE(orvane::backups::list_kept(folder_).empty());
    const std::string out = admin(page("action=make").form("x=1"));
    EXPECT_TRUE(has(out, "备份已完成：backup-")) << out;
    const auto kept = orvane::backups::list_kept(folder_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing_support::file_bytes(folder_ / kept[0].name), "archive bytes");

    backups().set(folder_, 3, [](const fs::path&) { throw std::runtime_error("no room <left>"); });
    const std::string failed = admin(page("action=make").form("x=1"));
    // The failure text is HTML-escaped before it is shown.
    EXPECT_TRUE(has(failed, "备份失败：no room &lt;left&gt;")) << failed;
}

TEST_P(BackupBackend, DownloadsOnlyWhatTheFolderLists) {
    offer_backups();
    // 600 KiB of non-text bytes, zeros included, must come back byte for byte.
    std::string bytes(600 << 10, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    put_backup(folder_, 1797244200, bytes);
    write_file(folder_ / "notes.tar.gz", "not kept");
    write_file(folder_.parent_path() / "secret", "the site secret");

    const std::string out = admin(page("action=download&file=backup-20261214-103000.tar.gz"));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(ctx->response().content_type, "application/gzip");

    // These are refused: a file that is not a kept name, a raw and an encoded climb to the parent
    // folder, a kept name absent from the folder, and an empty name.
    for (const char* name : {"notes.tar.gz", "../secret", "%2e%2e/secret", "backup-20261214-113000.tar.gz", ""}) {
        const std::string refused = admin(page(std::string("action=download&file=") + name));
        EXPECT_TRUE(has(refused, "没有这个备份文件")) << name << "\n" << refused;
        EXPECT_FALSE(has(refused, "the site secret") || has(refused, "not kept")) << name;
    }
}

ORVANE_ON_BOTH_ENGINES(BackupBackend);

}  // namespace
