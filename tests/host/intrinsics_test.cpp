/*
 * Exercises the page objects a TestHost builds for each request: Request lookups and body reads,
 * Response buffering, redirects, cookies and flushing, Server path mapping, encoders and object
 * creation, and Application and Session storage. Each test makes a context from its host,
 * optionally shaped by a RequestBuilder, and checks the objects the context returns. run_page
 * wraps a page body so that End and Redirect can stop it partway. Limits and captured output are
 * reached through the TestHost, and each test builds its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/com_error.h"
#include "support/test_host.h"

using testing_support::RequestBuilder;
using testing_support::TestHost;

TEST(Request, DefaultLookupOrderAndJoinedValues) {
    TestHost t;
    auto ctx = t.context(RequestBuilder("/x.asp")
                             .query("id=1&id=2&name=q")
                             .form("name=f&only=%D6%D0")
                             .cookie("name", "c")
                             .cookie("REMOTE_ADDR", "spoof"));
    // Names are matched without regard to case, so "ID" finds both id values from the query
    // string, joined with a comma and a space.
    auto& r = ctx->request();
    EXPECT_EQ(r("ID").text(), "1, 2");  // check boxes of one name
    EXPECT_EQ(r("name").text(), "q");   // query before form
    EXPECT_EQ(r("only").text(), "中");  // form, decoded from GBK
    EXPECT_EQ(r("remote_addr").text(), "spoof");  // cookies before server variables
    EXPECT_TRUE(r("missing").is_empty());
    // Form() with no name and ServerVariables return the raw strings, not the decoded values.
    EXPECT_EQ(r.Form(), "name=f&only=%D6%D0");
    EXPECT_EQ(r.ServerVariables("Query_String"), "id=1&id=2&name=q");
}

TEST(Request, CookieKeysAndRawBody) {
    TestHost t;
    auto ctx = t.context(RequestBuilder().cookie("site", "username=%D5%C5&userid=7").form("abc"));
    auto& r = ctx->request();
    // Cookie names ignore case, and the second argument picks one key from a cookie whose value is
    // key=value pairs joined by '&'. A missing cookie gives an empty string rather than an error.
    EXPECT_EQ(r.Cookies("SITE", "username"), "张");
    EXPECT_EQ(r.Cookies("site", "userid"), "7");
    EXPECT_EQ(r.Cookies("none", "userid"), "");
    // TotalBytes counts the three body bytes. BinaryRead then consumes them in order, so asking
    // for 5 after 2 returns only the one byte left.
    EXPECT_EQ(r.TotalBytes(), 3);
    EXPECT_EQ(r.BinaryRead(2).data, "ab");
    EXPECT_EQ(r.BinaryRead(5).data, "c");
}

TEST(Request, RefusesBodiesAndHeadersBeyondTheLimits) {
    TestHost t;
    // Limits are set before the context is made, because the request is checked when the context
    // is built: 11 body bytes exceed 10, and a 200-byte header exceeds 100.
    t.host().limits.max_body = 10;
    t.host().limits.max_header = 100;
    EXPECT_THROW(t.context(RequestBuilder().form(std::string(11, 'x'))), host::ComError);
    EXPECT_THROW(t.context(RequestBuilder().header("X-Big", std::string(200, 'y'))), host::ComError);
    EXPECT_NO_THROW(t.context(RequestBuilder().form("ok")));
}

TEST(Response, RedirectAndEndStopThePage) {
    TestHost t;
    auto ctx = t.context();
    bool after = false;
    // Redirect leaves the page body, so the assignment to after never runs. The buffered "lost" is
    // discarded and the status becomes 302.
    host::run_page(*ctx, [&] {
        ctx->response().Write("lost");
        ctx->response().Redirect("showerr.asp?action=stop");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(ctx->response().redirect_url(), "showerr.asp?action=stop");
    EXPECT_EQ(ctx->response().status, 302);
    EXPECT_EQ(t.output().text, "");

    // The second context writes to the same host output, so the final text "a" shows that End
    // dropped the write after it.
    auto ctx2 = t.context();
    host::run_page(*ctx2, [&] {
        ctx2->response().Write("a");
        ctx2->response().End();
        ctx2->response().Write("b");
    });
    EXPECT_EQ(t.output().text, "a");
}

TEST(Response, FlushStreamsAndLaterRedirectIsLost) {
    TestHost t;
    auto ctx = t.context();
    // Flush sends the buffer so far, which is recorded as one flush. After that the later Redirect
    // can no longer change the status and is only marked lost, while "2" is still written.
    host::run_page(*ctx, [&] {
        ctx->response().Write("1");
        ctx->response().Flush();
        ctx->response().Write("2");
        ctx->response().Redirect("elsewhere.asp");
    });
    EXPECT_EQ(t.output().flushes, std::vector<std::string>{"1"});
    EXPECT_TRUE(ctx->response().redirect_lost());
    EXPECT_EQ(ctx->response().status, 200);
    EXPECT_EQ(t.output().text, "12");
}

TEST(Response, CookiesWithKeysExpiryAndPath) {
    TestHost t;
    auto ctx = t.context();
    // Cookies returns a reference to a per-name cookie created on first use. The address check at
    // the end shows that a lookup in any case reaches that same object.
    auto& c = ctx->response().Cookies("skin");
    c.keys.emplace_back("id", "2");
    c.keys.emplace_back("name", "默认");
    c.path = "/soft/";
    c.expires = host::Date::from_parts(2030, 1, 1, 12, 0, 0);
    const std::string h = c.header();
    // The keys are joined as key=value with '&', and the non-ASCII value is percent-encoded byte
    // by byte. The first segment of the header runs up to the first ';'.
    EXPECT_EQ(h.substr(0, h.find(';')), "skin=id=2&name=%C4%AC%C8%CF");
    EXPECT_NE(h.find("; path=/soft/"), std::string::npos);
    EXPECT_NE(h.find("; expires="), std::string::npos);
    EXPECT_EQ(&ctx->response().Cookies("SKIN"), &c);
}

TEST(Server, MapPathResolvesInsideTheSiteAndRefusesTheRest) {
    TestHost t;
    // The script path sets the base for relative paths: "index.asp" resolves beside admin_x.asp,
    // while a leading '/' starts at the site root.
    auto ctx = t.context(RequestBuilder("/soft/admin/admin_x.asp"));
    auto& s = ctx->server();
    const std::string root = t.www().string();
    EXPECT_EQ(s.MapPath("index.asp"), root + "/soft/admin/index.asp");
    EXPECT_EQ(s.MapPath("/index.asp"), root + "/index.asp");
    // Each ".." climbs one folder from /soft/admin, and backslashes count as separators, so two
    // levels up reaches the root.
    EXPECT_EQ(s.MapPath("../Software/Catalog1/"), root + "/soft/Software/Catalog1/");
    EXPECT_EQ(s.MapPath("..\\..\\x.txt"), root + "/x.txt");
    // Any path that would leave the site root throws ComError instead of returning a path. That
    // covers three levels up, a root-relative climb and a drive path.
    for (const char* bad : {"../../../etc/passwd", "/../data/site.db", "C:/windows", "..\\..\\..\\x"})
        EXPECT_THROW(s.MapPath(bad), host::ComError) << bad;
}

TEST(Server, EncodersAndUnknownObjects) {
    TestHost t;
    auto ctx = t.context();
    // URLEncode escapes the markup characters and each byte of the non-ASCII text as %XX.
    // HTMLEncode replaces angle brackets with entities.
    EXPECT_EQ(ctx->server().URLEncode("<li>错误</li>"), "%3Cli%3E%B4%ED%CE%F3%3C%2Fli%3E");
    EXPECT_EQ(ctx->server().HTMLEncode("<b>"), "&lt;b&gt;");
    // An unknown identifier throws, and the test checks the specific error number, not only the
    // exception type.
    try {
        ctx->server().CreateObject("No.Such.Object");
        FAIL();
    } catch (const host::ComError& e) {
        EXPECT_EQ(e.number(), host::err::CannotCreateObject);
    }
}

TEST(Application, NamesIgnoreCaseAndConcurrentWritersStayConsistent) {
    TestHost t;
    constexpr int kThreads = 8, kRounds = 500;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Counter is read and written between Lock and UnLock, so it must reach 8 × 500 = 4000.
        // The item keys are written without the lock, and n % 10 gives only ten distinct names.
        threads.emplace_back([&t] {
            for (int n = 0; n < kRounds; ++n) {
                auto ctx = t.context();
                auto& app = ctx->application();
                app.Lock();
                app.set("Counter", host::Variant(app("COUNTER").is_empty() ? 1 : app("counter").to_long() + 1));
                app.UnLock();
                app.set("item" + std::to_string(n % 10), host::Variant(n));
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(t.host().application().get("counter").to_long(), kThreads * kRounds);
    // Eleven names: Counter plus item0 through item9. "counter", "COUNTER" and "Counter" are one
    // entry.
    EXPECT_EQ(t.host().application().count(), 11u);
    auto ctx = t.context();
    ctx->application().Remove("COUNTER");
    EXPECT_EQ(ctx->application().Count(), 10u);
}

TEST(Application, LockLeftOpenByAPageIsReleasedAtItsEnd) {
    TestHost t;
    auto ctx = t.context();
    // End stops the page while it still holds the Application lock. The thread below checks that
    // run_page let the lock go when the page finished.
    host::run_page(*ctx, [&] {
        ctx->application().Lock();
        ctx->response().End();
    });
    std::thread other([&] {
        auto c2 = t.context();
        c2->application().set("x", host::Variant(1));  // would block forever if the lock stayed
    });
    other.join();
    EXPECT_EQ(t.host().application().get("X").to_long(), 1);
}

TEST(Session, NamesIgnoreCase) {
    // A Session is built directly, without a host. Abandon drops its values, so a later lookup
    // reads empty.
    host::Session s("id");
    s.set("AdminName", host::Variant("root"));
    EXPECT_EQ(s("adminname").text(), "root");
    s.Abandon();
    EXPECT_TRUE(s("AdminName").is_empty());
}

TEST(Server, CreatesTheHostObjectsByIdentifier) {
    TestHost t;
    auto ctx = t.context();
    // Identifiers are matched without regard to case, as "scripting.dictionary" shows.
    for (const char* id : {"Scripting.FileSystemObject", "scripting.dictionary", "ADODB.Stream", "VBScript.RegExp",
                           "Microsoft.XMLHTTP", "OrvaneAsp.DownLoad_Cls"})
        EXPECT_NE(ctx->server().CreateObject(id), nullptr) << id;
    auto dict = ctx->server().CreateObject("Scripting.Dictionary");
    // CompareMode is set to 1 before any key is added. With it, Exists finds "Key" when asked for
    // "KEY".
    dict->put("CompareMode", host::Variant(1));
    dict->call("Add", {host::Variant("Key"), host::Variant(1)});
    EXPECT_TRUE(dict->call("Exists", {host::Variant("KEY")}).to_bool());
}
