// Two `orvane serve` nodes on one PostgreSQL site database, driven over
// HTTP. The nodes share the site folder, as nodes on a shared file system
// do (the installation key, which names a site's session values and cache
// items, comes from the folder's path, so every node runs the site at the
// same path). A session from
// one node works on the other, a change made on one shows on the other, a
// generator run on one keeps the other out, and a node that dies leaves
// the other serving.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "host/database.h"
#include "host/text.h"
#include "raw_client.h"
#include "serve_process.h"
#include "support/test_host.h"

using testing_server::fetch;
using testing_server::HttpReply;
using testing_server::RawClient;
using testing_server::request;
using testing_server::run_orvane;
using testing_server::ServeProcess;

namespace {

bool has(const HttpReply& r, const std::string& utf8) { return r.body.find(host::gbk_encode(utf8)) != std::string::npos; }

std::string session_cookie(const HttpReply& r) {
    for (const auto& c : r.all("Set-Cookie"))
        if (c.rfind("ORVANESID=", 0) == 0) return c.substr(0, c.find(';'));
    return {};
}

HttpReply get(const ServeProcess& node, const std::string& target, const std::string& cookie = {}) {
    return fetch(node.port(), target, cookie.empty() ? "" : "Cookie: " + cookie + "\r\n");
}

// A back-end form sent in the session `cookie` (a new one when empty) with
// its form token, as the node's own forms carry it.
HttpReply post(const ServeProcess& node, const std::string& target, const std::string& body, const std::string& cookie) {
    return testing_server::post_form(node.port(), target, body, cookie);
}

// Polls until `seen` holds, for at most `limit` from now; prints how long
// it took (changes reach the other node well within a second; the limit is
// generous so a loaded test machine does not fail the run).
bool within(std::chrono::milliseconds limit, const std::function<bool()>& seen) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (seen()) {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::cout << "seen on the other node after " << took.count() << " ms\n";
            return true;
        }
        if (std::chrono::steady_clock::now() > start + limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
constexpr std::chrono::milliseconds kPropagation{10000};

// The next request a generator's progress page sends the browser on to ("" at the end).
std::string next_request(const HttpReply& r) {
    const std::string mark = "content=\"1;url=";
    const auto at = r.body.find(mark);
    if (at == std::string::npos) return {};
    const auto from = at + mark.size();
    return r.body.substr(from, r.body.find('"', from) - from);
}

class TwoNodes : public ::testing::Test {
protected:
    void SetUp() override {
        const char* admin = std::getenv("ORVANE_TEST_PG");
        if (!admin || !*admin) GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run";
        admin_ = admin;
        std::random_device rd;
        database_ = "orvane_nodes" + std::to_string(rd() % 1000000);
        host::open_postgres(admin_)->execute_script("create database " + database_);
        // postgresql:///postgres?host=... -> the new database
        const auto slash = admin_.find('/', admin_.find("://") + 3);
        const auto query = admin_.find('?', slash);
        uri_ = admin_.substr(0, slash + 1) + database_ + (query == std::string::npos ? "" : admin_.substr(query));
    }
    void TearDown() override {
        a.reset();
        b.reset();
        if (!database_.empty())
            host::open_postgres(admin_)->execute_script("drop database if exists " + database_ + " with (force)");
    }

    testing_support::TempDir dir;
    std::string admin_, database_, uri_;
    std::unique_ptr<ServeProcess> a, b;
};

TEST_F(TwoNodes, OneSiteOnTwoNodes) {
    const auto site = dir.path() / "site";
    // Enough records for a generator run of several requests.
    ASSERT_EQ(run_orvane("passwd admin --password e2e-secret --site " + site.string() + " --db '" + uri_ + "'"), 0);
    ASSERT_EQ(run_orvane("demo --software 400 --articles 0 --site " + site.string()), 0);
    a = std::make_unique<ServeProcess>(site, uri_);
    b = std::make_unique<ServeProcess>(site, uri_);

    // Signed in on A, the back end answers on B with the same cookie.
    const HttpReply login = post(*a, "/admin/login.asp?action=login", "username=admin&password=e2e-secret", "");
    ASSERT_EQ(login.status, 302);
    const std::string cookie = session_cookie(login);
    ASSERT_FALSE(cookie.empty());
    EXPECT_EQ(get(*b, "/admin/admin_main.asp", cookie).status, 200);
    EXPECT_EQ(get(*b, "/admin/admin_main.asp").status, 302);

    // A setting saved on A: B closes the site to visitors, then opens it again.
    EXPECT_NE(get(*b, "/cookies.asp").header("Location"), "/showerr.asp?action=stop");
    post(*a, "/admin/admin_setting.asp?action=save", "set7=1&StopReadme=" + host::url_encode("维护中"), cookie);
    EXPECT_TRUE(within(kPropagation, [&] { return get(*b, "/cookies.asp").header("Location") == "/showerr.asp?action=stop"; }));
    post(*a, "/admin/admin_setting.asp?action=save", "set7=0", cookie);
    EXPECT_TRUE(within(kPropagation, [&] { return get(*b, "/cookies.asp").header("Location").empty(); }));

    // The page mode: B serves its home page live instead of its written file.
    std::ofstream(site / "www/index.html", std::ios::app) << "<!-- written copy -->";
    ASSERT_NE(get(*b, "/").body.find("<!-- written copy -->"), std::string::npos);
    post(*a, "/admin/admin_setting.asp?action=save", "set5=1", cookie);
    EXPECT_TRUE(within(kPropagation, [&] {
        const HttpReply home = get(*b, "/");
        return home.status == 200 && home.body.find("<!-- written copy -->") == std::string::npos;
    }));

    // An ad and a category added on A show on B's (cached) home page.
    const HttpReply before = get(*b, "/");
    ASSERT_EQ(before.body.find("node-ad.example"), std::string::npos);
    ASSERT_EQ(before.body.find("NodeSort"), std::string::npos);
    post(*a, "/admin/admin_adcolumn.asp?action=save",
         "ColumnID=1&AdsType=1&LinkType=0&HomeName=ad&LinkUrl=" + host::url_encode("http://node-ad.example/") +
             "&Remark=r&image1=%2FUploadPic%2Fx.gif&Width=468&Height=60&sidemargin=0&topmargin=0&sidemargin1=0"
             "&topmargin1=0&sidemargin2=0&topmargin2=0",
         cookie);
    EXPECT_TRUE(within(kPropagation, [&] { return get(*b, "/").body.find("node-ad.example") != std::string::npos; }));
    EXPECT_TRUE(has(post(*a, "/admin/admin_sorting.asp?action=savenew",
                         "sortname=NodeSort&class=0&readme=x&skinid=0&newsortid=900", cookie),
                    "成功"));
    EXPECT_TRUE(within(kPropagation, [&] { return get(*b, "/").body.find("NodeSort") != std::string::npos; }));

    // Tree edits on both nodes at once go one after the other: every
    // subcategory lands, each row keeps a place of its own in the tree.
    std::vector<std::thread> editors;
    for (int n = 0; n < 2; ++n)
        editors.emplace_back([&, n] {
            for (int i = 0; i < 5; ++i)
                post(n ? *b : *a, "/admin/admin_sorting.asp?action=savenew",
                     "sortname=Sub" + std::to_string(n * 5 + i) + "&class=900&readme=x&skinid=0&newsortid=" +
                         std::to_string(901 + n * 5 + i),
                     cookie);
        });
    for (auto& t : editors) t.join();
    auto site_db = host::open_postgres(uri_);
    const auto tree = site_db->execute(
        "select (select count(*) from OV_SoftSort where ParentID = 900), (select child from OV_SoftSort where sortid = "
        "900), (select count(*) - count(distinct (rootid, orders)) from OV_SoftSort)");
    EXPECT_EQ(tree.rows.at(0).at(0).to_long(), 10);
    EXPECT_EQ(tree.rows.at(0).at(1).to_long(), 10);
    EXPECT_EQ(tree.rows.at(0).at(2).to_long(), 0);

    // Back to static pages.
    post(*a, "/admin/admin_setting.asp?action=save", "set5=0", cookie);
    ASSERT_TRUE(within(kPropagation, [&] { return get(*b, "/").body.find("<!-- written copy -->") != std::string::npos; }));

    // A runs the record pages; while its run goes on, B and the command are kept out.
    const std::string generator = "/admin/Create_SoftInfo.asp";
    const std::string start =
        "?action=Create&type=all&ov_token=" + testing_server::form_session(a->port(), cookie).token;
    HttpReply slice = get(*a, generator + start, cookie);
    std::string next = next_request(slice);
    ASSERT_NE(next.find("run="), std::string::npos) << slice.body.substr(slice.body.size() > 1500 ? slice.body.size() - 1500 : 0);
    EXPECT_TRUE(has(get(*b, generator + start, cookie), "另一个生成任务正在进行中，请稍后再试。"));
    EXPECT_NE(run_orvane("generate softinfo --all --site " + site.string()), 0);
    for (int i = 0; i < 20 && !next.empty(); ++i) {
        slice = get(*b, generator + next, cookie);  // the run may go on on either node
        EXPECT_FALSE(has(slice, "另一个生成任务正在进行中")) << next;
        next = next_request(slice);
    }
    EXPECT_EQ(next, "");

    // A dies in the middle of a run's request; B carries on with the same session and the generator.
    RawClient busy(a->port());
    busy.send(request("GET", generator + start, "Cookie: " + cookie + "\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    a->kill_now();
    EXPECT_EQ(get(*b, "/admin/admin_main.asp", cookie).status, 200);
    EXPECT_TRUE(within(std::chrono::seconds(10),
                       [&] { return !has(get(*b, generator + start, cookie), "另一个生成任务正在进行中"); }));
}

}  // namespace
