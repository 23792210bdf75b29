/*
 * Tests first-run site creation and the settings that later code reads from it, each case in a
 * fresh temporary folder. ensure_site lays out the web root, the data folder with the database and
 * a secret file, and fills OV_Config, whose System_set column holds the site settings joined by
 * "|||". The tests read those fields by index through one_value and host::split. Some tests change
 * a field with store_setting and then check what adopt_site_address, static_home_missing or
 * SiteHost makes of it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/database.h"
#include "server/first_run.h"
#include "server/site_config_row.h"
#include "server/site_host.h"
#include "site/password.h"
#include "support/test_host.h"

using host::Variant;

namespace {
// Runs a query with no parameters and gives the first cell of the first row as text.
std::string one_value(host::DbSession& db, const std::string& sql) { return db.execute(sql, {}).rows.at(0).at(0).text(); }
}  // namespace

TEST(FirstRun, CreatesAWorkingSiteOnceAndKeepsItAfterwards) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path() / "site"};
    std::ostringstream log;
    server::FirstRunOptions options;
    const auto first = server::ensure_site(layout, options, log);
    EXPECT_TRUE(first.created);
    // A password is returned only when ensure_site generated it itself.
    EXPECT_EQ(first.admin_password.size(), 16u);  // generated and shown once

    EXPECT_TRUE(std::filesystem::exists(layout.www() / "admin/style.css"));
    EXPECT_TRUE(std::filesystem::exists(layout.www() / "Software"));
    EXPECT_TRUE(std::filesystem::exists(layout.data() / "site.db"));
    // The database lives under data/ and not in the web root.
    EXPECT_FALSE(std::filesystem::exists(layout.www() / "site.db"));
    // The secret file must not be readable by other users.
    EXPECT_EQ(std::filesystem::status(layout.secret_file()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    auto db = host::open_session("sqlite:data/site.db", layout.root.string());
    const auto settings = host::split(one_value(*db, "select System_set from OV_Config"), "|||");
    ASSERT_EQ(settings.size(), 48u);
    EXPECT_EQ(settings[5], "0");
    EXPECT_EQ(settings[6], "index.html");
    EXPECT_EQ(settings[28], "0");  // uploads through the built-in parser
    for (const char* script : {"asp", "php", "jsp", "exe", "cgi"})
        EXPECT_EQ(("|" + settings[25] + "|").find(std::string("|") + script + "|"), std::string::npos) << script;
    EXPECT_EQ(one_value(*db, "select count(*) from OV_Template"), "1");
    // An empty skin file, with the template table, ready for the first backup.
    auto skin_file = host::open_sqlite((layout.www() / "skin/OV_Skin.db").string(), host::SqliteOpen::Document);
    // The skin file has the template table, but it is empty.
    EXPECT_EQ(one_value(*skin_file, "select count(*) from OV_Template"), "0");
    EXPECT_EQ(one_value(*db, "select count(*) from OV_SoftSort where depth = 1"), "3");
    EXPECT_EQ(one_value(*db, "select count(*) from OV_Class"), "3");
    EXPECT_EQ(one_value(*db, "select ServerUrl from OV_ServerSite where depth = 1"), "/UploadFile/");
    EXPECT_NE(one_value(*db, "select Main_Style from OV_Template").find("{$Style_CSS}"), std::string::npos);
    const std::string hash = one_value(*db, "select password from OV_Admin where username = 'admin'");
    // Only a hash is stored, and it must verify against the password that was shown.
    EXPECT_TRUE(site::verify_password(first.admin_password, hash));

    // A second run changes nothing.
    const auto second = server::ensure_site(layout, options, log);
    EXPECT_FALSE(second.created);
    EXPECT_TRUE(second.admin_password.empty());
    EXPECT_EQ(one_value(*db, "select count(*) from OV_Config"), "1");
    // The second run leaves the stored hash as it was.
    EXPECT_EQ(one_value(*db, "select password from OV_Admin where username = 'admin'"), hash);
}

// The back-end pages ask for "Editor/..." below /admin/: the new site keeps the
// web root's link there, so both addresses serve the one copy of the editor.
TEST(FirstRun, KeepsTheBackEndLinkToTheEditorFiles) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path() / "site"};
    std::ostringstream log;
    server::ensure_site(layout, {}, log);
    const auto link = layout.www() / "admin/Editor";
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    // The link is relative, so it still resolves if the site folder moves.
    EXPECT_EQ(std::filesystem::read_symlink(link), "../Editor");
    EXPECT_TRUE(std::filesystem::exists(link / "edit.js"));
    EXPECT_TRUE(std::filesystem::exists(layout.www() / "Editor/edit.js"));
}

TEST(FirstRun, TakesTheAdministratorPasswordFromTheOptions) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path()};
    std::ostringstream log;
    server::FirstRunOptions options;
    options.admin_password = "correct horse";
    const auto result = server::ensure_site(layout, options, log);
    // A password given in the options is not handed back.
    EXPECT_TRUE(result.admin_password.empty());
    auto db = host::open_session("sqlite:data/site.db", layout.root.string());
    EXPECT_TRUE(site::verify_password("correct horse", one_value(*db, "select password from OV_Admin")));
}

TEST(FirstRun, TheSiteAddressFollowsWhereTheSiteIsFirstServed) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path()};
    std::ostringstream log;
    server::ensure_site(layout, {}, log);
    auto db = host::open_session("sqlite:data/site.db", layout.root.string());
    auto address = [&] { return host::split(one_value(*db, "select System_set from OV_Config"), "|||").at(1); };
    // adopt_site_address reports whether it stored an address. Here the 8080 address stores
    // nothing, the 9090 one is stored, and after that the address stays fixed.
    EXPECT_FALSE(server::adopt_site_address(layout, "http://127.0.0.1:8080/"));
    EXPECT_TRUE(server::adopt_site_address(layout, "http://127.0.0.1:9090/"));
    EXPECT_EQ(address(), "http://127.0.0.1:9090/");
    // Once set, by the first serve or by the administrator, it stays.
    EXPECT_FALSE(server::adopt_site_address(layout, "http://127.0.0.1:7070/"));
    EXPECT_EQ(address(), "http://127.0.0.1:9090/");
    const auto settings = host::split(one_value(*db, "select System_set from OV_Config"), "|||");
    // Adopting an address rewrites field 1 only; all 48 fields and the site name in field 0 stay.
    EXPECT_EQ(settings.size(), 48u);
    EXPECT_EQ(settings[0], "软件下载站");
}

TEST(FirstRun, KnowsWhenTheStaticHomePageIsMissing) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path()};
    std::ostringstream log;
    server::ensure_site(layout, {}, log);
    // A fresh site has no index.html yet.
    EXPECT_TRUE(server::static_home_missing(layout));
    std::ofstream(layout.www() / "index.html") << "home";
    EXPECT_FALSE(server::static_home_missing(layout));
    std::filesystem::remove(layout.www() / "index.html");
    auto db = host::open_session("sqlite:data/site.db", layout.root.string());
    server::store_setting(*db, server::kPageModeSetting, "1");
    EXPECT_FALSE(server::static_home_missing(layout));  // a live home page needs no file
}

// The upload pages take every file the upload settings allow at once, and
// no more than the host's own ceiling.
TEST(FirstRun, UploadBodyLimitFollowsTheUploadSettings) {
    testing_support::TempDir dir;
    server::SiteLayout layout{dir.path() / "site"};
    std::ostringstream log;
    server::ensure_site(layout, server::FirstRunOptions{}, log);
    const struct {
        const char *image_kb, *file_kb, *most_files;
        // The limit is (image KB + file KB) × most files + 64 KB, in bytes. For example, (100 +
        // 200) × 2 + 64 = 664 KB = 679936 bytes. A count that is not a number counts as 1, and 1.5
        // + 0 gives 65.5 KB = 67072 bytes. The result is capped at 65536 KB.
        std::size_t expected;
    } cases[] = {
        {"100", "200", "2", (300 * 2 + 64) * 1024},
        {"100", "200", "x", (300 + 64) * 1024},
        {"1.5", "0", "1", static_cast<std::size_t>((1.5 + 64) * 1024)},
        {"", "", "3", 65536u * 1024},              // nothing to go by: the ceiling
        {"500", "2000000", "9", 65536u * 1024},    // more than the ceiling
    };
    for (const auto& c : cases) {
        {
            auto db = host::open_session("sqlite:data/site.db", layout.root.string());
            server::store_setting(*db, 22, c.image_kb);
            server::store_setting(*db, 23, c.file_kb);
            server::store_setting(*db, 30, c.most_files);
        }
        // A new SiteHost is built for each case, so it reads the settings just stored.
        EXPECT_EQ(server::SiteHost(layout).upload_body_limit(), c.expected) << c.image_kb << " " << c.file_kb;
    }
}
