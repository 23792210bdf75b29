/*
 * Exercises how the download kernel loads its configuration and acts on it: it reads the OV_Config
 * row into members and the Setting array, shifts NowTime by a configured offset, closes the site
 * to visitors, blocks listed addresses, and signs a per-visitor block verdict into a cookie. It
 * also covers the named cache items kept in the host's application state and the daily reload of
 * the cached row. The fixture's set_config and set_settings must run before kernel() builds a
 * request, because the row is read while the kernel is built. ctx is read after each kernel() call
 * as the context of that latest request.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/com_error.h"
#include "kernel/blocked_address.h"
#include "support/site_fixture.h"

using host::Variant;
using testing_support::RequestBuilder;
using testing_support::SiteTest;

namespace {
class Config : public SiteTest {};

// Runs f and turns a host::ComError into "number source:description", so tests can compare the
// whole error in one string. It returns "no error" when f does not throw, and any other exception
// type passes through unchanged.
std::string message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const host::ComError& e) {
        return std::to_string(e.number()) + " " + e.source() + ":" + e.description();
    }
    return "no error";
}
}  // namespace

// SetupDir is set to "/soft/" before the request, so the kernel's SetupDir shows the value read
// from the row. The later query shows that the table then holds "/" again.
TEST_P(Config, LoadsTheRowIntoMembersAndSettings) {
    set_config("SetupDir", "/soft/");
    auto k = kernel(RequestBuilder("/index.asp"));
    EXPECT_EQ(k->Setting(0), "软件站");
    EXPECT_EQ(k->Setting(6), "index.html");
    EXPECT_EQ(k->StopReadme, "维护中");
    EXPECT_EQ(k->System_ver, "1.0");
    EXPECT_EQ(k->SetupDir, "/soft/");
    EXPECT_EQ(k->Script_FSO, "Scripting.FileSystemObject");
    EXPECT_EQ(k->tempid.to_long(), 1);
    EXPECT_EQ(k->SqlString, "Now()");
    // An index past the end of the settings array raises a ComError instead of yielding an empty
    // value.
    EXPECT_THROW(k->Setting(60), host::ComError);
    // The reload wrote the page's directory back; the cached row keeps what it read.
    EXPECT_EQ(connect()->Execute("select SetupDir from OV_Config")->field(Variant(0)).text(), "/");
}

// Setting 16 holds an hour offset. The dates are serials counted in days, so a difference of
// 0.3333 days times 24 gives the expected 8 hours, with 0.01 allowed for the time between the two
// readings.
TEST_P(Config, TimeOffsetShiftsNowTime) {
    set_settings({{16, "-8"}});
    auto k = kernel(RequestBuilder());
    const double hours = (host::Date::now().serial - k->NowTime.to_date().serial) * 24;
    EXPECT_NEAR(hours, 8.0, 0.01);
}

// Setting 7 set to "1" closes the site. Public pages redirect to the stop notice, while admin
// pages, the login page and the error page itself must not, so an administrator can still get in
// and the notice can still be shown.
TEST_P(Config, ClosedSiteSendsVisitorsButNotAdminPagesToTheNotice) {
    set_settings({{7, "1"}});
    struct Case {
        const char* page;
        bool redirected;
    } cases[] = {{"/index.asp", true},       {"/Software.asp", true}, {"/admin/admin_index.asp", false},
                 {"/login.asp", false},      {"/showerr.asp", false}, {"/admin/Create_SoftInfo.asp", false}};
    for (const auto& c : cases) {
        kernel(RequestBuilder(c.page));
        EXPECT_EQ(ctx->response().redirect_url(), c.redirected ? "/showerr.asp?action=stop" : "") << c.page;
    }
}

// Patterns are separated by "|", and each dotted pattern has four parts where "*" is a wildcard.
// IPv6 entries are addresses or prefixes, and they match regardless of letter case and
// zero-compression.
TEST_P(Config, BlockedAddressPatterns) {
    struct Case {
        const char* list;
        const char* address;
        bool blocked;
    } cases[] = {
        {"10.0.*.*|192.168.1.5", "10.0.3.4", true},
        {"10.0.*.*|192.168.1.5", "192.168.1.5", true},
        {"10.0.*.*|192.168.1.5", "192.168.1.50", false},
        {"1*.*.*.*", "200.1.1.1", true},       // a part holding "*" anywhere matches any value
        {"10.0.*|192.168.1.5", "192.168.1.5", true},   // a malformed entry is passed over
        {"x|10.0.*.*.1|192.168.1.5", "192.168.1.5", true},
        {" | 192.168.1.5 ", "192.168.1.5", true},      // blanks and empty entries are skipped
        {"*.*.*.*", "::1", false},                     // dotted patterns never block IPv6
        {"2001:db8::/32", "2001:db8:7::1", true},      // IPv6 prefixes and addresses
        {"2001:db8::/32", "2001:db9::1", false},
        {"2001:db8::5", "2001:DB8:0::5", true},
        {"2001:db8::/32", "10.0.0.1", false},
        {"10.0.*.*", "::ffff:10.0.3.4", true},         // an IPv4 address in IPv6 form
        {"", "10.0.0.1", false},
    };
    for (const auto& c : cases) {
        set_config("LockipList", c.list);
        kernel(RequestBuilder().remote(c.address));
        EXPECT_EQ(ctx->response().redirect_url(), c.blocked ? "/showerr.asp?action=iplock" : "")
            << c.list << " / " << c.address;
        // The verdict cookie is checked only when the list is non-empty and the address splits
        // into four dot-separated parts. That includes the mapped form ::ffff:10.0.3.4. Its first
        // key holds "1" when blocked and "0" when allowed.
        if (*c.list && host::split(c.address, ".").size() == 4) {
            ASSERT_EQ(ctx->response().cookies().size(), 1u);
            EXPECT_EQ(ctx->response().cookies()[0].keys[0].second, c.blocked ? "1" : "0");
        }
    }
}

// Storing an entry is stricter than matching one. "1*.*.*.*" matches when blocking but may not be
// stored, and each entry must be four parts in 0–255, a wildcard, or an IPv6 address with a prefix
// of at most 128. An IPv4 prefix, markup and an empty string are rejected.
TEST(BlockedList, EntriesThatMayBeStored) {
    struct Case {
        const char* entry;
        bool valid;
    } cases[] = {
        {"202.152.12.1", true}, {"202.152.12.*", true}, {"*.*.*.*", true}, {" 10.0.0.1 ", true},
        {"2001:db8::1", true},  {"2001:db8::/32", true}, {"::/0", true},    {"fe80::/10", true},
        {"10.0.*", false},      {"10.0.0.0.1", false},   {"256.1.1.1", false}, {"1*.*.*.*", false},
        {"a.b.c.d", false},     {"10.0.0.-1", false},    {"1..1.1", false},  {"", false},
        {"2001:db8::/129", false}, {"2001:db8::/x", false}, {"2001:zz::1", false}, {"10.0.0.1/8", false},
        {"<b>.1.1.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(orvane::blocked::valid_entry(c.entry), c.valid) << c.entry;
}

// A verdict cookie is honoured only when its signature is valid and it still fits both the current
// list and the visitor's address. Otherwise the address is tested again, and when the verdict is
// honoured no new cookie is issued.
TEST_P(Config, KillCookieVerdictHoldsOnlyWhenSignedByTheSite) {
    // The kill cookie the last response set, as the browser sends it back.
    auto issued = [&] {
        // Keeps only the text before the first ';', which drops the cookie attributes, then splits
        // it at the first '=' into name and value, just as a browser would send it back.
        const std::string header = ctx->response().cookies().at(0).header();
        const std::string pair = header.substr(0, header.find(';'));
        return std::make_pair(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
    };

    set_config("LockipList", "6.6.6.6");
    kernel(RequestBuilder().remote("6.6.6.6"));
    ASSERT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");
    const auto blocked = issued();

    // The signed verdict "1" sends him away without a test...
    kernel(RequestBuilder().remote("6.6.6.6").cookie(blocked.first, blocked.second));
    EXPECT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");
    EXPECT_TRUE(ctx->response().cookies().empty());
    // ...until the list changes: then he is tested again at once.
    set_config("LockipList", "");
    kernel(RequestBuilder().remote("6.6.6.6").cookie(blocked.first, blocked.second));
    EXPECT_EQ(ctx->response().redirect_url(), "");

    // A forged "0" does not clear the block: the address is tested again.
    set_config("LockipList", "6.6.6.6");
    // Same cookie name, but a hand-written value whose signature cannot match, so it counts as no
    // verdict.
    kernel(RequestBuilder().remote("6.6.6.6").cookie(blocked.first, "kill=0&t=99999999999&sig=00"));
    EXPECT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");

    // A signed "0" spares the visitor the test while the list stays...
    set_config("LockipList", "8.8.8.8");
    kernel(RequestBuilder().remote("7.7.7.7"));
    const auto cleared = issued();
    kernel(RequestBuilder().remote("7.7.7.7").cookie(cleared.first, cleared.second));
    EXPECT_EQ(ctx->response().redirect_url(), "");
    EXPECT_TRUE(ctx->response().cookies().empty());
    // ...is worth nothing from another address...
    kernel(RequestBuilder().remote("8.8.8.8").cookie(cleared.first, cleared.second));
    EXPECT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");
    // ...and nothing once the list blocks him.
    set_config("LockipList", "8.8.8.8|7.7.7.7");
    kernel(RequestBuilder().remote("7.7.7.7").cookie(cleared.first, cleared.second));
    EXPECT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");
}

TEST_P(Config, CacheItemsAgeAndErrors) {
    auto k = kernel(RequestBuilder(), false);
    // Reading Value before any name is set fails with the "change the CacheName" error. After a
    // name is set, an unset item reports its name in lower case.
    EXPECT_EQ(message_of([&] { k->Value(); }), "-2147221503 VelloxCacheServer: please change the CacheName.");
    k->set_Name(Variant("Probe"));
    EXPECT_TRUE(k->ObjIsEmpty());
    EXPECT_EQ(message_of([&] { k->Value(); }), "-2147221503 VelloxCacheServer: The Cache_Data(probe) Is Empty.");
    k->set_Value(Variant("v"));
    EXPECT_FALSE(k->ObjIsEmpty());
    EXPECT_EQ(k->Value().text(), "v");

    auto& app = host.host().application();
    // The application key is CacheName plus "_" plus the lower-cased item name. DelCahe("PROBE")
    // below clears the same key, so item names ignore case.
    const std::string key = k->CacheName + "_probe";
    // Stores the item as the pair [value, time written], backdated by the given number of seconds,
    // and asks whether the kernel now treats it as empty.
    auto aged = [&](double seconds) {
        app.set(key, Variant(host::SafeArray::make(
                         {Variant("v"), Variant(host::Date{host::Date::now().serial - seconds / 86400.0})})));
        return k->ObjIsEmpty();
    };
    // 14400 minutes is 864000 seconds, or ten days. Five seconds either side of that limit
    // switches the item from live to expired.
    EXPECT_FALSE(aged(14400 * 60 - 5));
    EXPECT_TRUE(aged(14400 * 60 + 5));
    // A stored value that is not a [value, date] pair also counts as empty.
    app.set(key, Variant("not a pair"));
    EXPECT_TRUE(k->ObjIsEmpty());
    k->DelCahe("PROBE");
    EXPECT_TRUE(app.get(key).is_empty());
}

// The parsed row is cached in application state, so a change to the table stays hidden from new
// requests until the cache's stored date falls on an earlier day.
TEST_P(Config, ConfigurationIsReloadedOnANewDay) {
    auto k = kernel(RequestBuilder());
    EXPECT_EQ(k->Setting(0), "软件站");
    // Change the row behind the cache's back: the cached copy is used...
    sql("update OV_Config set StopReadme = 'changed'");
    EXPECT_EQ(kernel(RequestBuilder())->StopReadme, "维护中");
    // ...until the stored date is an earlier day.
    auto& app = host.host().application();
    // Only the first date is moved back a whole day; that is enough to make the next request read
    // the table again.
    app.set(k->CacheName + "_date",
            Variant(host::SafeArray::make({Variant(host::Date{host::Date::now().serial - 1}), Variant(host::Date::now())})));
    EXPECT_EQ(kernel(RequestBuilder())->StopReadme, "changed");
}

// ReloadConfigCache rewrites only the cached row. The running kernel keeps the SetupDir it already
// loaded, the next request sees "/moved/", and the table is left as it was.
TEST_P(Config, ReloadConfigCacheChangesOnlyTheCache) {
    auto k = kernel(RequestBuilder());
    k->ReloadConfigCache(Variant("/moved/"), 9);
    EXPECT_EQ(k->SetupDir, "/");  // this page keeps what it loaded
    EXPECT_EQ(kernel(RequestBuilder())->SetupDir, "/moved/");
    EXPECT_EQ(connect()->Execute("select SetupDir from OV_Config")->field(Variant(0)).text(), "/");
}

// Four threads each run 50 requests against one cache, each building its own context and kernel.
// failures is atomic because every thread increments it.
TEST_P(Config, ConcurrentRequestsShareTheCache) {
    kernel(RequestBuilder());  // load once
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 50; ++n) {
                auto c = host.context(RequestBuilder());
                orvane::DownLoad_Cls k(c);
                k.System_Config();
                if (k.Setting(0) != "软件站") ++failures;
                // Each thread uses its own item name, so only that thread writes it, and the value
                // read back must equal n.
                k.set_Name(Variant("item" + std::to_string(t)));
                k.set_Value(Variant(n));
                if (k.Value().to_long() != n) ++failures;
                // A shared item written and dropped by everyone: reading it may find it gone.
                k.set_Name(Variant("shared"));
                k.set_Value(Variant(t));
                // Another thread may drop "shared" between the write and the read, so the
                // empty-item error is swallowed here rather than counted.
                host::ignore_errors([&] { k.Value(); });
                k.DelCahe("shared");
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

// The TEST_P cases above run only once the parameterized suite is instantiated; this macro is
// given the suite name for that.
ORVANE_ON_BOTH_ENGINES(Config);
