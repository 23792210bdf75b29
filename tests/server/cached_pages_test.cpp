// A dynamic site served in this process with its page cache: kept pages are
// served until something changes them, each visitor gets the page built for
// what they send, and pages are tagged for conditional requests.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/database.h"
#include "host/text.h"
#include "server/first_run.h"
#include "server/http_server.h"
#include "server/raw_client.h"
#include "server/site_host.h"
#include "support/db_fixture.h"

using testing_server::fetch;
using testing_server::gunzip;
using testing_server::HttpReply;
using testing_server::RawClient;
using testing_server::request;

namespace {

constexpr const char* kPassword = "cache-secret";
constexpr const char* kPage = "/Software.asp?id=7";

class CachedSite : public testing_support::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        layout.root = host.www().parent_path();
        std::ostringstream log;
        server::ensure_site(layout, {connection_string, kPassword, {}}, log);
    }
    void TearDown() override {
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        site_.reset();
        DbTest::TearDown();
    }

    // Starts serving in dynamic mode, with `settings` added to site.conf.
    void start(const std::string& settings = {}) {
        std::ofstream(layout.settings_file(), std::ios::app) << "login_code = 0\n" << settings;
        auto db = database();
        auto set = host::split(db->execute("select System_set from OV_Config", {}).rows.at(0).at(0).text(), "|||");
        set.at(5) = "1";
        std::string joined;
        for (std::size_t i = 0; i < set.size(); ++i) joined += (i ? "|||" : "") + set[i];
        db->execute("update OV_Config set System_set = '" + joined + "'", {});
        db->execute("insert into OV_SoftInfo (softid, SoftName, sortid, rootid, SortName, SoftType, SoftTime, isTop, "
                    "isLock, content, username) values (7, 'First name', 1, 1, 'x', 'x', '2026-01-01 10:00:00', 0, 0, "
                    "'', 'ed')", {});
        site_ = std::make_unique<server::SiteHost>(layout);
        server_ = std::make_unique<server::HttpServer>(*site_, "127.0.0.1:0");
        thread_ = std::thread([this] { server_->run(); });
        port = server_->port();
    }
    std::shared_ptr<host::DbSession> database() { return host::open_session(connection_string, layout.root.string()); }
    void rename_record(const std::string& name) {
        database()->execute("update OV_SoftInfo set SoftName = '" + name + "' where softid = 7", {});
    }
    static bool shows(const HttpReply& r, const std::string& utf8) {
        return r.body.find(host::gbk_encode(utf8)) != std::string::npos;
    }
    // A back-end form with the session's form token, as the back end sends it.
    HttpReply post(const std::string& target, const std::string& body) {
        return testing_server::post_form(port, target, body, admin);
    }
    void log_in() {
        const HttpReply r = post("/admin/login.asp?action=login", std::string("username=admin&password=") + kPassword);
        ASSERT_EQ(r.status, 302);
        for (const auto& c : r.all("Set-Cookie"))
            if (c.rfind("ORVANESID=", 0) == 0) admin = c.substr(0, c.find(';'));
    }
    // The page as kept: built once, then the database changed behind the
    // server's back, so only a page built again shows the new name. (The
    // site's first page caches the configuration the cache checks first.)
    void keep_page() {
        fetch(port, "/showerr.asp");
        ASSERT_TRUE(shows(fetch(port, kPage), "First name"));
        rename_record("Second name");
        ASSERT_TRUE(shows(fetch(port, kPage), "First name"));
    }

    server::SiteLayout layout;
    unsigned short port = 0;
    std::string admin;
    std::unique_ptr<server::SiteHost> site_;
    std::unique_ptr<server::HttpServer> server_;
    std::thread thread_;
};

TEST_P(CachedSite, AnyBackEndRequestReplacesKeptPages) {
    start();
    log_in();
    const struct {
        const char* what;
        std::string method, target, body;
    } changes[] = {
        {"setting saved", "POST", "/admin/admin_setting.asp?action=save", "set0=" + host::url_encode("新名字")},
        {"record list", "GET", "/admin/admin_software.asp", ""},
        {"ad list", "GET", "/admin/admin_adcolumn.asp", ""},
        {"skin page", "GET", "/admin/admin_loadskin.asp", ""},
        {"generator", "GET", "/admin/Create_Index.asp?ov_token=" + testing_server::form_session(port, admin).token, ""},
    };
    for (const auto& c : changes) {
        rename_record("First name");
        site_->content_version().advance();
        keep_page();
        const HttpReply r = c.method == "POST" ? post(c.target, c.body)
                                               : fetch(port, c.target, "Cookie: " + admin + "\r\n");
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_TRUE(shows(fetch(port, kPage), "Second name")) << c.what;
    }
    EXPECT_TRUE(shows(fetch(port, kPage), "新名字"));
}

TEST_P(CachedSite, AnAdSavedInTheBackEndShowsOnTheNextPage) {
    start();
    log_in();
    ASSERT_FALSE(shows(fetch(port, kPage), "ads.example"));  // the ads' markup is kept from here on
    std::string form = "ColumnID=0&AdsType=1&LinkType=0&Width=468&Height=60&LinkUrl=" +
                       host::url_encode("http://ads.example/") + "&image1=" + host::url_encode("/images/x.gif") +
                       "&HomeName=" + host::url_encode("新横幅") + "&Remark=x";
    for (const char* margin : {"sidemargin", "topmargin", "sidemargin1", "topmargin1", "sidemargin2", "topmargin2"})
        form += std::string("&") + margin + "=0";
    ASSERT_EQ(post("/admin/admin_adcolumn.asp?action=save", form).status, 200);
    ASSERT_EQ(database()->execute("select count(*) from OV_AdColumn", {}).rows.at(0).at(0).to_long(), 1);
    EXPECT_TRUE(shows(fetch(port, kPage), "<A HREF='http://ads.example/'"));
}

TEST_P(CachedSite, AGeneratorRunOfAnotherProcessReplacesKeptPages) {
    start();
    keep_page();
    server::touch_content_stamp(layout);
    site_->content_version().check_stamp();  // what the server does within a second
    EXPECT_TRUE(shows(fetch(port, kPage), "Second name"));
}

TEST_P(CachedSite, AKeptPageExpiresAfterTheTimeLimit) {
    start("page_cache_ttl = 30\n");
    auto now = std::make_shared<std::atomic<std::int64_t>>(5000);
    site_->replace_page_cache(
        std::make_unique<server::PageCache>(site_->page_cache_settings(), [now] { return now->load(); }));
    keep_page();
    *now += 29;
    EXPECT_TRUE(shows(fetch(port, kPage), "First name"));
    *now += 1;
    EXPECT_TRUE(shows(fetch(port, kPage), "Second name"));
}

TEST_P(CachedSite, ASkinCookieVisitorAndAPlainVisitorGetTheirOwnPages) {
    start();
    fetch(port, kPage);
    keep_page();
    EXPECT_TRUE(shows(fetch(port, kPage, "Cookie: skin=skinid=1\r\n"), "Second name"));
    rename_record("Third name");
    EXPECT_TRUE(shows(fetch(port, kPage, "Cookie: skin=skinid=1\r\n"), "Second name"));
    EXPECT_TRUE(shows(fetch(port, kPage, "Cookie: unrelated=1\r\n"), "First name"));
}

// A search page is kept like the other lists, one per keyword, section and page.
TEST_P(CachedSite, SearchPagesAreKeptPerKeywordSectionAndPage) {
    start();
    fetch(port, "/showerr.asp");
    const std::string search = "/search.asp?keyword=First&type=soft";
    ASSERT_TRUE(shows(fetch(port, search), "First name"));
    rename_record("Second name");
    EXPECT_TRUE(shows(fetch(port, search), "First name"));
    // Another address is built afresh: its rows are read now (the matches of
    // the keyword stay what they were until the content version moves on).
    EXPECT_TRUE(shows(fetch(port, search + "&page=1"), "Second name"));
}

TEST_P(CachedSite, BackEndAndCountingPagesAreNeverKept) {
    start();
    log_in();
    for (const char* target : {"/admin/admin_main.asp", "/admin/admin_software.asp", "/download.asp?id=7",
                               "/vote.asp", "/showerr.asp?action=stop", "/cookies.asp?skinid=1"}) {
        fetch(port, target, "Cookie: " + admin + "\r\n");
        fetch(port, target, "Cookie: " + admin + "\r\n");
    }
    EXPECT_EQ(site_->page_cache().entries(), 0u);
}

TEST_P(CachedSite, ABlockedAddressIsRefusedEvenWhenThePageIsKept) {
    start();
    log_in();
    database()->execute("update OV_Config set LockipList = '10.9.8.*'", {});
    post("/admin/admin_setting.asp?action=save", "set0=x");  // the configuration is read again
    // A visitor who was let in carries the signed cookie that says so...
    const HttpReply first = fetch(port, kPage);
    ASSERT_EQ(first.status, 200);
    std::string kill;
    for (const auto& c : first.all("Set-Cookie"))
        if (c.rfind("Kill", 0) == 0) kill = c.substr(0, c.find(';'));
    ASSERT_FALSE(kill.empty());
    fetch(port, kPage, "Cookie: " + kill + "\r\n");
    ASSERT_EQ(site_->page_cache().entries(), 1u);
    // ...and a blocked visitor behind the trusted proxy sending the same cookie gets no kept page.
    const HttpReply blocked = fetch(port, kPage, "Cookie: " + kill + "\r\nX-Forwarded-For: 10.9.8.7\r\n");
    EXPECT_EQ(blocked.status, 302);
    EXPECT_EQ(blocked.header("Location"), "/showerr.asp?action=iplock");
}

TEST_P(CachedSite, AMatchingTagGetsNotModified) {
    start();
    fetch(port, kPage);
    const HttpReply built = fetch(port, kPage);
    const HttpReply kept = fetch(port, kPage);
    ASSERT_FALSE(kept.header("ETag").empty());
    EXPECT_EQ(kept.header("ETag"), built.header("ETag"));
    const HttpReply again = fetch(port, kPage, "If-None-Match: " + kept.header("ETag") + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(fetch(port, kPage, "If-None-Match: \"other\"\r\n").status, 200);
    site_->content_version().advance();
    EXPECT_EQ(fetch(port, kPage, "If-None-Match: " + kept.header("ETag") + "\r\n").status, 200);
}

TEST_P(CachedSite, PagesGoCompressedToClientsThatTakeGzipBuiltOrKept) {
    start();
    fetch(port, kPage);
    const std::string gzip = "Accept-Encoding: gzip\r\n";
    const HttpReply built = fetch(port, kPage, gzip);  // built, and kept
    const HttpReply plain = fetch(port, kPage);        // kept, as it is
    const HttpReply kept = fetch(port, kPage, gzip);   // kept, compressed
    EXPECT_EQ(plain.header("Content-Encoding"), "");
    for (const HttpReply* r : {&built, &plain, &kept}) EXPECT_EQ(r->header("Vary"), "Accept-Encoding");
    for (const HttpReply* packed : {&built, &kept}) {
        EXPECT_EQ(packed->header("Content-Encoding"), "gzip");
        EXPECT_EQ(gunzip(packed->body), plain.body);
        EXPECT_EQ(packed->header("ETag"), plain.header("ETag").substr(0, plain.header("ETag").size() - 1) + "-gz\"");
    }
    // Either form's tag is answered 304 while the page stays as it is.
    for (const std::string& tag : {plain.header("ETag"), kept.header("ETag")})
        EXPECT_EQ(fetch(port, kPage, gzip + "If-None-Match: " + tag + "\r\n").status, 304) << tag;
    // A page that carries the session's form token goes as it is.
    const HttpReply login = fetch(port, "/admin/login.asp", gzip);
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.header("Content-Encoding"), "");
}

TEST_P(CachedSite, WithTheCacheOffEveryRequestIsBuiltAndStillTagged) {
    start("page_cache = 0\n");
    const HttpReply first = fetch(port, kPage);
    EXPECT_TRUE(shows(first, "First name"));
    rename_record("Second name");
    const HttpReply second = fetch(port, kPage);
    EXPECT_TRUE(shows(second, "Second name"));
    EXPECT_EQ(site_->page_cache().entries(), 0u);
    ASSERT_FALSE(second.header("ETag").empty());
    EXPECT_EQ(fetch(port, kPage, "If-None-Match: " + second.header("ETag") + "\r\n").status, 304);
}

// With the page cache off the list pages still keep the section's record
// counts and category tree while the content stays as it was; a back-end
// request or another process's change has them read again.
TEST_P(CachedSite, ListCountsAndCategoriesAreKeptUntilTheContentChanges) {
    start("page_cache = 0\n");
    log_in();
    auto count_shown = [&](long n, const std::string& list = "/Sorting.asp?sortid=1") {
        return fetch(port, list).body.find("<strong>" + std::to_string(n) + "</strong></font>") != std::string::npos;
    };
    auto add_record = [&](int id, int sortid = 1) {
        database()->execute("insert into OV_SoftInfo (softid, SoftName, sortid, rootid, SortName, SoftType, SoftTime, "
                            "isTop, isLock, content, username) values (" + std::to_string(id) + ", 'More', " +
                                std::to_string(sortid) + ", 1, 'x', 'x', '2026-01-02 10:00:00', 0, 0, '', 'ed')",
                            {});
    };
    // A category below 系统优化 (2) with a record: the list of 2 counts it.
    database()->execute("insert into OV_SoftSort (sortid, SortName, rootid, ParentID, depth, orders, strParent, "
                        "child) values (9, '子分类', 1, 2, 2, 1, '1,2', 0)",
                        {});
    add_record(20, 9);
    auto path_shown = [&](const std::string& root) {
        return shows(fetch(port, "/Sorting.asp?sortid=2"), root + "</a>→<a href='?sortid=2'>系统优化</a>");
    };
    // The box of the category's siblings, in their order.
    auto sibling_first = [&](const std::string& first, const std::string& second) {
        const std::string page = fetch(port, "/Sorting.asp?sortid=2").body;
        const auto a = page.find(host::gbk_encode(first)), b = page.find(host::gbk_encode(second));
        return a != std::string::npos && b != std::string::npos && a < b;
    };
    ASSERT_TRUE(count_shown(2));
    ASSERT_TRUE(count_shown(1, "/Sorting.asp?sortid=2"));
    ASSERT_TRUE(path_shown("<a href='?sortid=1'>系统工具"));
    ASSERT_TRUE(sibling_first("<FONT color=red>系统优化", ">文件管理</a>"));
    add_record(8);
    database()->execute("update OV_SoftSort set SortName = '改名工具' where sortid = 1", {});
    database()->execute("update OV_SoftSort set orders = 0 where sortid = 3", {});
    ASSERT_TRUE(count_shown(2));  // read once for this content version
    ASSERT_TRUE(path_shown("<a href='?sortid=1'>系统工具"));
    EXPECT_EQ(fetch(port, "/admin/admin_main.asp", "Cookie: " + admin + "\r\n").status, 200);
    EXPECT_TRUE(count_shown(3));
    EXPECT_TRUE(path_shown("<a href='?sortid=1'>改名工具"));
    EXPECT_TRUE(sibling_first(">文件管理</a>", "<FONT color=red>系统优化"));
    add_record(9);
    server::touch_content_stamp(layout);
    site_->content_version().check_stamp();
    EXPECT_TRUE(count_shown(4));
}

// The home pages are the same for every visitor of a skin: with the page
// cache off they are still kept, until the content changes or, as they show
// hits and today marks, the short time limit passes.
TEST_P(CachedSite, HomePagesAreKeptBrieflyWithTheCacheOff) {
    start("page_cache = 0\npage_cache_ttl = 1\n");
    log_in();
    ASSERT_TRUE(shows(fetch(port, "/index.asp"), "First name"));
    rename_record("Second name");
    EXPECT_TRUE(shows(fetch(port, "/index.asp"), "First name"));
    EXPECT_EQ(fetch(port, "/admin/admin_main.asp", "Cookie: " + admin + "\r\n").status, 200);
    EXPECT_TRUE(shows(fetch(port, "/index.asp"), "Second name"));
    rename_record("Third name");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(shows(fetch(port, "/index.asp"), "Third name"));
}

ORVANE_ON_BOTH_ENGINES(CachedSite);

}  // namespace
