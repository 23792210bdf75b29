// End to end: a real `orvane serve` process on 127.0.0.1, driven over HTTP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
using testing_server::ServeProcess;

namespace {

std::string gbk(const std::string& utf8) { return host::gbk_encode(utf8); }
bool has(const HttpReply& r, const std::string& utf8) { return r.body.find(gbk(utf8)) != std::string::npos; }

// The session cookie a reply set ("ORVANESID=...").
std::string session_cookie(const HttpReply& r) {
    for (const auto& c : r.all("Set-Cookie"))
        if (c.rfind("ORVANESID=", 0) == 0) return c.substr(0, c.find(';'));
    return {};
}

// A back-end form sent in the session `cookie` (a new one when empty), with
// the session's form token as the back end's forms carry it.
HttpReply post(unsigned short port, const std::string& target, const std::string& body, const std::string& cookie) {
    return testing_server::post_form(port, target, body, cookie);
}

// Logs in as the site's administrator; the cookie of the signed-in session.
std::string log_in(unsigned short port, const std::string& cookie = {}) {
    const HttpReply reply = post(port, "/admin/login.asp?action=login", "username=admin&password=e2e-secret", cookie);
    EXPECT_EQ(reply.status, 302);
    return session_cookie(reply);
}

class EndToEnd : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    ServeProcess serve{dir.path() / "site"};
    unsigned short port = serve.port();
};

}  // namespace

TEST_F(EndToEnd, LogInUseTheBackEndAndLogOut) {
    // Without a session the back end refuses with the access-check message.
    const HttpReply refused = fetch(port, "/admin/admin_main.asp");
    EXPECT_EQ(refused.status, 302);
    EXPECT_NE(refused.header("Location").find("showerr.asp?action=error&Message="), std::string::npos);
    const HttpReply notice = fetch(port, "/admin/" + refused.header("Location"));
    EXPECT_TRUE(has(notice, "本页面为[<font color=red>管理员</font>]专用"));

    // The login form keeps its form token in the visitor's session: that
    // session is the visitor's before the login.
    const std::string before = session_cookie(fetch(port, "/admin/login.asp"));
    ASSERT_FALSE(before.empty());

    const HttpReply wrong = post(port, "/admin/login.asp?action=login", "username=admin&password=nope", before);
    EXPECT_TRUE(has(wrong, "用户名或密码错误"));
    const HttpReply good = post(port, "/admin/login.asp?action=login", "username=admin&password=e2e-secret", before);
    EXPECT_EQ(good.status, 302);
    EXPECT_NE(good.header("Set-Cookie").find("HttpOnly"), std::string::npos);
    EXPECT_NE(good.header("Set-Cookie").find("SameSite=Strict"), std::string::npos);
    // The login gives a new id: the one known before it opens nothing.
    const std::string cookie = session_cookie(good);
    ASSERT_FALSE(cookie.empty());
    EXPECT_NE(cookie, before);
    EXPECT_EQ(fetch(port, "/admin/admin_main.asp", "Cookie: " + before + "\r\n").status, 302);

    const HttpReply frames = fetch(port, "/admin/", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(frames.status, 200);
    EXPECT_NE(frames.body.find("cols=\"180,*\""), std::string::npos);
    const HttpReply menu = fetch(port, "/admin/admin_left.asp", "Cookie: " + cookie + "\r\n");
    EXPECT_TRUE(has(menu, "网站设置"));
    EXPECT_EQ(menu.header("Content-Type"), "text/html; charset=gb2312");

    // Change a setting: the site name shows on the next back-end page.
    const std::string name = host::url_encode("我的下载站");
    const HttpReply saved = post(port, "/admin/admin_setting.asp?action=save", "set0=" + name, cookie);
    EXPECT_TRUE(has(saved, "成功"));
    EXPECT_TRUE(has(fetch(port, "/admin/admin_main.asp", "Cookie: " + cookie + "\r\n"), "我的下载站-管理页面"));

    // The logout gives a new id again; the signed-in one is gone.
    const HttpReply out = fetch(port, "/admin/logout.asp", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(out.status, 302);
    EXPECT_NE(session_cookie(out), cookie);
    EXPECT_EQ(fetch(port, "/admin/admin_main.asp", "Cookie: " + cookie + "\r\n").status, 302);
}

// In static mode a back-end change reaches the static pages with no button
// pressed: the server writes them a moment after the change, says so on the
// back end, and browsers revalidate pages (not pictures, styles or scripts).
TEST(EndToEndPublishing, ABackEndChangeReachesTheStaticPagesByItself) {
    testing_support::TempDir dir;
    ServeProcess serve{dir.path() / "site", "", {"auto_publish = 1", "auto_publish_delay = 1"}};
    const unsigned short port = serve.port();
    const auto home = dir.path() / "site/www/index.html";
    const auto home_holds = [&](const std::string& utf8) {
        std::ifstream in(home, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(gbk(utf8)) != std::string::npos;
    };
    const std::string cookie = log_in(port);
    EXPECT_TRUE(has(post(port, "/admin/admin_setting.asp?action=save", "set0=" + host::url_encode("自动发布站"), cookie),
                    "成功"));
    // The back end tells when the server's own run is over.
    bool over = false;
    for (int i = 0; i < 300 && !over; ++i) {
        over = has(fetch(port, "/admin/Create_Changed.asp", "Cookie: " + cookie + "\r\n"), "上次生成（自动发布）");
        if (!over) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(over) << "the server did not publish the change";
    EXPECT_TRUE(home_holds("自动发布站")) << "the home page file did not follow the change";

    EXPECT_EQ(fetch(port, "/index.html").header("Cache-Control"), "no-cache");
    EXPECT_EQ(fetch(port, "/style.css").header("Cache-Control"), "");
}

TEST_F(EndToEnd, StaticFilesAndRefusals) {
    const HttpReply css = fetch(port, "/admin/style.css");
    ASSERT_EQ(css.status, 200);
    EXPECT_EQ(fetch(port, "/ADMIN/Style.CSS").body, css.body);  // letter case resolved
    EXPECT_EQ(fetch(port, "/admin/style.css", "If-None-Match: " + css.header("ETag") + "\r\n").status, 304);
    const HttpReply part = fetch(port, "/admin/style.css", "Range: bytes=0-9\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, css.body.substr(0, 10));

    for (const char* bad : {"/../data/site.conf", "/%2e%2e/data/site.conf", "/data/site.conf", "/..%2fdata/secret"})
        EXPECT_NE(fetch(port, bad).status, 200) << bad;

    RawClient garbage(port);
    garbage.send("THIS IS NOT HTTP\r\n\r\n");
    EXPECT_EQ(garbage.read_reply().status, 400);

    RawClient big(port);
    big.send(request("POST", "/admin/login.asp", "Content-Length: 999999999\r\n"));
    EXPECT_EQ(big.read_reply().status, 413);
}

// The skin database a new site gets lies in www/ for the back end to read
// from disk; over HTTP it is as missing as a file that is not there.
TEST_F(EndToEnd, TheSkinDatabaseIsNeverDownloaded) {
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "site" / "www" / "skin" / "OV_Skin.db"));
    const HttpReply missing = fetch(port, "/skin/none.db");
    for (const char* headers : {"", "Range: bytes=0-15\r\n", "If-None-Match: *\r\n"}) {
        const HttpReply reply = fetch(port, "/skin/OV_Skin.db", headers);
        EXPECT_EQ(reply.status, 404) << headers;
        EXPECT_EQ(reply.body, missing.body) << headers;
    }
    RawClient head(port);
    head.send(request("HEAD", "/Skin/ov_skin.db"));
    EXPECT_EQ(head.read_reply(true).status, 404);
}

TEST_F(EndToEnd, ConcurrentRequestsAreAllAnswered) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                if (fetch(port, i % 2 ? "/admin/style.css" : "/admin/login.asp").status == 200) ++ok;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok.load(), 80);
}

TEST_F(EndToEnd, ClosedSiteAndBlockedAddress) {
    const std::string cookie = log_in(port);

    // Close the site: visitors go to the notice, the back end keeps working.
    post(port, "/admin/admin_setting.asp?action=save", "set7=1&StopReadme=" + host::url_encode("维护中"), cookie);
    const HttpReply visitor = fetch(port, "/cookies.asp");
    EXPECT_EQ(visitor.status, 302);
    EXPECT_EQ(visitor.header("Location"), "/showerr.asp?action=stop");
    EXPECT_TRUE(has(fetch(port, "/showerr.asp?action=stop"), "维护中"));
    EXPECT_EQ(fetch(port, "/admin/admin_main.asp", "Cookie: " + cookie + "\r\n").status, 200);

    // Block our own address; the next reload of the configuration applies it to every page.
    host::open_session("sqlite:data/site.db", (dir.path() / "site").string())
        ->execute("update OV_Config set LockipList = '127.0.0.*'", {});
    post(port, "/admin/admin_setting.asp?action=save", "set7=0", cookie);
    const HttpReply blocked = fetch(port, "/admin/admin_main.asp", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(blocked.status, 302);
    EXPECT_EQ(blocked.header("Location"), "/showerr.asp?action=iplock");
    EXPECT_EQ(fetch(port, "/showerr.asp?action=iplock").status, 200);  // the notice itself still answers
}

TEST_F(EndToEnd, ANewSiteOpensOnItsHomePageAndFollowsThePageMode) {
    const auto site = dir.path() / "site";
    // The static pages of the new site were written before it served.
    const HttpReply home = fetch(port, "/");
    ASSERT_EQ(home.status, 200) << home.body;
    EXPECT_EQ(home.header("Content-Type"), "text/html; charset=gb2312");
    EXPECT_TRUE(has(home, "软件下载站"));
    // The lists it links to were written too.
    const std::string category = gbk("系统工具");
    EXPECT_NE(home.body.find(category), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(site / "www/Software/Latenew.html"));
    std::size_t lists = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(site / "www/Sorting"))
        lists += e.path().extension() == ".html";
    EXPECT_GT(lists, 0u);

    // The printed back-end address is the login page.
    ASSERT_FALSE(serve.back_end().empty());
    const HttpReply login = fetch(port, serve.back_end());
    EXPECT_EQ(login.status, 200);
    EXPECT_TRUE(has(login, "管理员登录"));

    // The site address follows where the site is served.
    auto db = host::open_session("sqlite:data/site.db", site.string());
    const auto settings = host::split(db->execute("select System_set from OV_Config", {}).rows.at(0).at(0).text(), "|||");
    EXPECT_EQ(settings.at(1), "http://127.0.0.1:" + std::to_string(port) + "/");

    // Errors a visitor meets are short Chinese pages of the site.
    const struct {
        const char* method;
        const char* target;
        int status;
        const char* title;
    } errors[] = {
        {"GET", "/no-such-page.html", 404, "页面不存在"},
        {"GET", "/Software/", 404, "页面不存在"},
        {"POST", "/index.html", 405, "不能这样访问"},
    };
    for (const auto& e : errors) {
        RawClient client(port);
        client.send(request(e.method, e.target, std::string(e.method) == "POST" ? "Content-Length: 0\r\n" : ""));
        const HttpReply reply = client.read_reply();
        EXPECT_EQ(reply.status, e.status) << e.target;
        EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=gb2312") << e.target;
        EXPECT_TRUE(has(reply, e.title)) << e.target << "\n" << reply.body;
        EXPECT_TRUE(has(reply, "返回首页")) << e.target;
        EXPECT_NE(reply.body.find("/style.css"), std::string::npos) << e.target;
        EXPECT_EQ(reply.body.find("Not Found"), std::string::npos) << e.target;
    }

    // In static mode the folder index is the written file ...
    std::ofstream(site / "www/index.html", std::ios::app) << "<!-- written copy -->";
    EXPECT_NE(fetch(port, "/").body.find("<!-- written copy -->"), std::string::npos);
    // ... in dynamic mode it is the live home page, never the old file.
    const std::string cookie = log_in(port);
    EXPECT_TRUE(has(post(port, "/admin/admin_setting.asp?action=save", "set5=1", cookie), "成功"));
    const HttpReply live = fetch(port, "/");
    EXPECT_EQ(live.status, 200);
    EXPECT_EQ(live.body.find("<!-- written copy -->"), std::string::npos);
    EXPECT_TRUE(has(live, "软件下载站"));
    EXPECT_NE(live.body.find(category), std::string::npos);
    // Back to static mode: the file again.
    post(port, "/admin/admin_setting.asp?action=save", "set5=0", cookie);
    EXPECT_NE(fetch(port, "/").body.find("<!-- written copy -->"), std::string::npos);
}
