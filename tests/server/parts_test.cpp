// The server's pieces on their own: byte ranges, path decoding, HTTP dates
// and the session store.
#include <gtest/gtest.h>

#include "server/byte_range.h"
#include "server/http_date.h"
#include "server/session_store.h"
#include "server/url_path.h"

namespace server {
namespace {

TEST(ByteRangeTest, ParsesOneRange) {
    using K = ByteRange::Kind;
    const struct {
        const char* header;
        K kind;
        std::uint64_t first, length;
    } cases[] = {
        {"bytes=0-0", K::Part, 0, 1},   {"bytes=5-", K::Part, 5, 5},     {"bytes=-4", K::Part, 6, 4},
        {"bytes=-40", K::Part, 0, 10},  {"bytes=3-99", K::Part, 3, 7},   {"bytes=10-", K::Unsatisfiable, 0, 0},
        {"bytes=-0", K::Unsatisfiable, 0, 0}, {"bytes=5-2", K::Whole, 0, 0}, {"bytes=1-2,4-5", K::Whole, 0, 0},
        {"items=1-2", K::Whole, 0, 0},  {"bytes=x-2", K::Whole, 0, 0},   {"bytes=", K::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        const ByteRange r = parse_byte_range(c.header, 10);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        if (c.kind == K::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.length, c.length) << c.header;
        }
    }
}

TEST(UrlPathTest, DecodesPathsStrictly) {
    const struct {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"/a%20b.html", "/a b.html"}, {"/a+b", "/a+b"},         {"/%E4%B8%AD", "/\xe4\xb8\xad"},
        {"/%2e%2e/x", "/../x"},       {"/%zz", std::nullopt},   {"/%4", std::nullopt},
        {"/a%00b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_path(c.in), c.out) << c.in;
    EXPECT_EQ(encode_path("/docs dir/\xe4\xb8\xad/"), "/docs%20dir/%E4%B8%AD/");
}

TEST(HttpDateTest, FormatsAndParses) {
    EXPECT_EQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    for (const char* bad : {"", "yesterday", "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT+1"})
        EXPECT_EQ(parse_http_date(bad), std::nullopt) << bad;
}

TEST(SessionStoreTest, KnownIdsOnly) {
    SessionStore store;
    const auto first = store.acquire("");
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.session->SessionID().size(), 48u);
    const auto again = store.acquire(first.session->SessionID());
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.session, first.session);
    const auto guessed = store.acquire("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(guessed.created);
    EXPECT_NE(guessed.session->SessionID(), "0123456789abcdef0123456789abcdef");
}

TEST(SessionStoreTest, IdleAndAbandonedSessionsEnd) {
    SessionStore expiring(std::chrono::seconds(0));
    const auto old = expiring.acquire("");
    EXPECT_TRUE(expiring.acquire(old.session->SessionID()).created);
    expiring.purge();
    EXPECT_EQ(expiring.size(), 0u);

    SessionStore store;
    const auto s = store.acquire("");
    s.session->Abandon();
    store.release(*s.session);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.acquire(s.session->SessionID()).created);
}

TEST(SessionStoreTest, CookieNamesTheSession) {
    host::Session session("abc");
    EXPECT_EQ(SessionStore::cookie(session).header(), "ORVANESID=abc; path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(SessionStore::id_in_cookie_header("x=1; ORVANESID=abc; y=2"), "abc");
    EXPECT_EQ(SessionStore::id_in_cookie_header("XORVANESID=abc"), "");
}

}  // namespace
}  // namespace server
