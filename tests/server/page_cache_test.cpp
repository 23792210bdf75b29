// The page cache on its own: which visitor a kept page serves, the content
// version and the time limit, the memory bound, and the tags.
#include <gtest/gtest.h>

#include "server/content_version.h"
#include "server/page_cache.h"
#include "site/page_table.h"
#include "support/test_host.h"

namespace {

using server::CookieReads;
using server::PageCache;
using server::PageCacheSettings;

struct FakeClock {
    std::int64_t seconds = 1000;
    PageCache::Clock clock() {
        return [this] { return seconds; };
    }
};

PageCacheSettings settings(std::size_t max_bytes = 1u << 20, int ttl = 60) {
    PageCacheSettings s;
    s.max_bytes = max_bytes;
    s.ttl = std::chrono::seconds(ttl);
    return s;
}

std::string body_of(const std::shared_ptr<const server::CachedPage>& page) { return page ? *page->body : "(none)"; }

TEST(PageCache, ServesOnlyVisitorsWhoSendWhatThePageRead) {
    FakeClock now;
    PageCache cache(settings(), now.clock());
    // Built for a visitor without a skin cookie, and for one with skin 2.
    cache.store("k", {{"skin", std::nullopt}}, 1, now.seconds, {}, "plain");
    cache.store("k", {{"skin", "skinid=2"}}, 1, now.seconds, {}, "skin 2");
    const struct {
        const char* cookie_header;
        const char* expected;
    } cases[] = {
        {"", "plain"},
        {"other=1; ORVANESID=abc", "plain"},  // cookies the page did not read make no difference
        {"skin=skinid=2", "skin 2"},
        {"SKIN=skinid=2", "skin 2"},  // names compare as the page reads them
        {"skin=skinid=3", "(none)"},
        {"skin=", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body_of(cache.find("k", host::parse_cookie_header(c.cookie_header), 1)), c.expected)
            << c.cookie_header;
    EXPECT_EQ(body_of(cache.find("other key", {}, 1)), "(none)");
}

TEST(PageCache, AnOlderVersionOrAnExpiredPageIsNotServed) {
    FakeClock now;
    PageCache cache(settings(1u << 20, 60), now.clock());
    cache.store("k", {}, 1, now.seconds, {}, "v1");
    EXPECT_EQ(body_of(cache.find("k", {}, 1)), "v1");
    EXPECT_EQ(body_of(cache.find("k", {}, 2)), "(none)");
    EXPECT_EQ(cache.entries(), 0u);  // a newer version leaves nothing to serve
    // A page whose run began before the version moved is not kept.
    cache.store("k", {}, 1, now.seconds, {}, "late v1");
    EXPECT_EQ(body_of(cache.find("k", {}, 1)), "(none)");

    cache.store("k", {}, 2, now.seconds, {}, "v2");
    now.seconds += 59;
    EXPECT_EQ(body_of(cache.find("k", {}, 2)), "v2");
    now.seconds += 1;
    EXPECT_EQ(body_of(cache.find("k", {}, 2)), "(none)");
}

TEST(PageCache, MemoryBoundHoldsAndLeastRecentlyUsedGoFirst) {
    FakeClock now;
    const std::size_t bound = 64u << 10;
    PageCache cache(settings(bound), now.clock());
    const std::string body(1000, 'x');
    cache.store("first", {}, 1, now.seconds, {{"Content-Type", "text/html"}}, body);
    for (int i = 0; i < 500; ++i) {
        cache.store("page" + std::to_string(i), {{"skin", "skinid=" + std::to_string(i)}}, 1, now.seconds,
                    {{"Content-Type", "text/html"}}, body);
        ASSERT_LE(cache.bytes(), bound);
        ASSERT_NE(cache.find("first", {}, 1), nullptr) << i;  // used all along, so kept
    }
    EXPECT_GT(cache.entries(), 10u);
    EXPECT_EQ(cache.find("page0", host::parse_cookie_header("skin=skinid=0"), 1), nullptr);
    EXPECT_NE(cache.find("page499", host::parse_cookie_header("skin=skinid=499"), 1), nullptr);
    // A page larger than the whole bound is answered but not kept.
    cache.store("huge", {}, 1, now.seconds, {}, std::string(bound, 'y'));
    EXPECT_EQ(cache.find("huge", {}, 1), nullptr);
    EXPECT_LE(cache.bytes(), bound);
}

TEST(PageCache, TagFollowsVersionKeyCookiesAndTimeSlot) {
    FakeClock now;
    PageCache cache(settings(1u << 20, 60), now.clock());
    const CookieReads plain{{"skin", std::nullopt}};
    const std::string tag = cache.etag("k", plain, 1, 6000);
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag, cache.etag("k", plain, 1, 6059));  // same slot
    for (const auto& other : {cache.etag("k", plain, 2, 6000), cache.etag("k2", plain, 1, 6000),
                              cache.etag("k", {{"skin", "skinid=2"}}, 1, 6000), cache.etag("k", plain, 1, 6060)})
        EXPECT_NE(tag, other);
    EXPECT_EQ(cache.store("k", plain, 1, 6000, {}, "x")->etag, tag);
}

TEST(ContentVersion, MovesOnAdvanceAndOnANewStamp) {
    testing_support::TempDir dir;
    const server::SiteLayout layout{dir.path()};
    server::ContentVersion version(server::content_stamp_path(layout), std::chrono::hours(1));
    const auto start = version.current();
    version.check_stamp();
    EXPECT_EQ(version.current(), start);  // no stamp yet, and none now
    version.advance();
    EXPECT_EQ(version.current(), start + 1);
    for (int i = 0; i < 2; ++i) {
        const auto before = version.current();
        server::touch_content_stamp(layout);
        EXPECT_EQ(version.current(), before);  // not looked at before the interval is over
        version.check_stamp();
        EXPECT_GT(version.current(), before);
    }
}

TEST(PageTable, OnlyPublicPagesThatJustReadAreCacheable) {
    for (const auto& page : site::page_table()) {
        if (std::string_view(page.folder) == "admin") EXPECT_FALSE(page.cacheable) << page.name;
    }
    for (const char* counts : {"download.asp", "vote.asp", "cookies.asp", "Getcode.asp", "login.asp", "logout.asp",
                               "showerr.asp", "runads.asp"})
        EXPECT_FALSE(site::find_page(std::string("/") + counts)->cacheable) << counts;
    for (const char* reads : {"index.asp", "Software.asp", "Sorting.asp", "LateNew.asp", "Article.asp", "Listing.asp",
                              "Article_Index.asp"})
        EXPECT_TRUE(site::find_page(std::string("/") + reads)->cacheable) << reads;
}

}  // namespace
