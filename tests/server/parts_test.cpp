// The server's pieces on their own: byte ranges, path decoding, HTTP dates
// and the session store.
#include <gtest/gtest.h>

#include "server/byte_range.h"
#include "server/http_date.h"
#include "server/session_store.h"
#include "server/url_path.h"

namespace server {
namespace {

// Every header is parsed against a resource of 10 bytes. Some traced cases: "-4" is a suffix and
// gives first 6, length 4. "-40" asks for more than exists and is clamped to all 10 bytes. "3-99"
// is clamped at the end, giving length 7. "10-" starts at the size and is Unsatisfiable. Reversed
// bounds, several ranges, another unit or a sign are not errors: they fall back to Whole.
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
        {"bytes=+1-2", K::Whole, 0, 0}, {"bytes=1-+2", K::Whole, 0, 0},
        // Positions past 64 bits name no byte of ours.
        {"bytes=0-99999999999999999999999", K::Unsatisfiable, 0, 0},
        {"bytes=0-18446744073709551616", K::Unsatisfiable, 0, 0},
        {"bytes=18446744073709551616-", K::Unsatisfiable, 0, 0},
        {"bytes=-99999999999999999999999", K::Unsatisfiable, 0, 0},
        {"bytes=0-18446744073709551615", K::Part, 0, 10},
    };
    for (const auto& c : cases) {
        const ByteRange r = parse_byte_range(c.header, 10);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        // first and length are only meaningful for Part, so they are compared only then.
        if (c.kind == K::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.length, c.length) << c.header;
        }
    }
}

// Decoding leaves '+' alone, as is usual in paths, and turns %2e%2e into plain dots, so ".." is
// not resolved here. A bad or short escape, or an escaped NUL, gives nullopt.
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
    // encode_path keeps the slashes and escapes the space and each non-ASCII byte in uppercase
    // hex.
    EXPECT_EQ(encode_path("/docs dir/\xe4\xb8\xad/"), "/docs%20dir/%E4%B8%AD/");
}

TEST(HttpDateTest, FormatsAndParses) {
    // Formatting and parsing agree on the same second count. Parsing rejects an unknown month and
    // any trailing text after GMT.
    EXPECT_EQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    for (const char* bad : {"", "yesterday", "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT+1"})
        EXPECT_EQ(parse_http_date(bad), std::nullopt) << bad;
}

// A session the store keeps: one that holds something, settled at the response head.
std::shared_ptr<host::Session> kept(SessionStore& store, bool signed_in = false) {
    // acquire with an empty id always gives a fresh session. Setting a value is what makes it
    // worth keeping. settle returning true means the visitor still needs the cookie.
    auto lookup = store.acquire("");
    // renew_id(true) is how the tests mark a session as signed in.
    if (signed_in) lookup.session->renew_id(true);
    lookup.session->set("n", host::Variant(1));
    EXPECT_TRUE(store.settle(lookup.session, lookup.known_id));
    return lookup.session;
}

TEST(SessionStoreTest, KnownIdsOnly) {
    SessionStore store;
    const auto first = kept(store);
    // Issued ids are 48 characters.
    EXPECT_EQ(first->SessionID().size(), 48u);
    // A kept id comes back as the same shared object, and known_id echoes it.
    const auto again = store.acquire(first->SessionID());
    EXPECT_EQ(again.known_id, first->SessionID());
    EXPECT_EQ(again.session, first);
    EXPECT_FALSE(store.settle(again.session, again.known_id));  // the visitor has the cookie already
    // An id the store never issued gives an empty known_id and a session with a different id.
    const auto guessed = store.acquire("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(guessed.known_id, "");
    EXPECT_NE(guessed.session->SessionID(), "0123456789abcdef0123456789abcdef");
}

TEST(SessionStoreTest, OnlySessionsHoldingSomethingAreKept) {
    SessionStore store;
    // Fifty visitors who store nothing are settled with false and released, and none of them stays
    // in the store.
    for (int i = 0; i < 50; ++i) {
        const auto visitor = store.acquire("");
        EXPECT_FALSE(store.settle(visitor.session, visitor.known_id));
        store.release(*visitor.session);
    }
    EXPECT_EQ(store.size(), 0u);

    // A value stored and then taken away again leaves nothing to keep.
    const auto s = kept(store);
    // Setting an empty Variant counts as taking the value away, so settle drops the session.
    s->set("n", host::Variant());
    EXPECT_FALSE(store.settle(s, s->SessionID()));
    EXPECT_EQ(store.size(), 0u);
}

TEST(SessionStoreTest, AnonymousSessionsAreCappedUnusedLongestFirst) {
    // The cap is 3, with a 20-minute idle limit. The signed-in session is outside the cap, so the
    // store holds 4.
    SessionStore store(std::chrono::minutes(20), 3);
    const auto a = kept(store), b = kept(store), c = kept(store);
    const auto admin = kept(store, true);  // a signed-in session does not count
    EXPECT_EQ(store.size(), 4u);
    // Acquiring a marks it as used. That leaves b as the session unused longest, and d's arrival
    // evicts b.
    store.acquire(a->SessionID());  // a used again: b is now unused longest
    const auto d = kept(store);
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(store.acquire(b->SessionID()).known_id, "");
    for (const auto& s : {a, c, d, admin}) EXPECT_EQ(store.acquire(s->SessionID()).session, s);
    // Ten more anonymous sessions only push out other anonymous ones: the size stays at 3 plus the
    // signed-in session.
    for (int i = 0; i < 10; ++i) kept(store);
    EXPECT_EQ(store.acquire(admin->SessionID()).session, admin);
    EXPECT_EQ(store.size(), 4u);
}

TEST(SessionStoreTest, RenewedIdReplacesTheOldOne) {
    SessionStore store;
    const auto s = kept(store);
    const std::string old = s->SessionID();
    s->renew_id(true);
    EXPECT_NE(s->SessionID(), old);
    // Settling with the old id moves the entry to the new id. The old id is no longer known, and
    // only one entry remains.
    EXPECT_TRUE(store.settle(s, old));
    EXPECT_EQ(store.acquire(old).known_id, "");
    EXPECT_EQ(store.acquire(s->SessionID()).session, s);
    EXPECT_EQ(store.size(), 1u);
}

TEST(SessionStoreTest, IdleAndAbandonedSessionsEnd) {
    // With a zero idle limit a session is already expired when it is looked up again. purge then
    // removes it from the store.
    SessionStore expiring(std::chrono::seconds(0));
    const auto old = kept(expiring);
    EXPECT_EQ(expiring.acquire(old->SessionID()).known_id, "");
    expiring.purge();
    EXPECT_EQ(expiring.size(), 0u);

    SessionStore store;
    const auto s = kept(store);
    // An abandoned session is removed on release, and its id stops being known.
    s->Abandon();
    store.release(*s);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.acquire(s->SessionID()).known_id, "");
}

TEST(SessionStoreTest, CookieNamesTheSession) {
    host::Session session("abc");
    // Secure is added only when the flag is true. The other attributes are always present.
    EXPECT_EQ(SessionStore::cookie(session, false).header(), "ORVANESID=abc; path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(SessionStore::cookie(session, true).header(), "ORVANESID=abc; path=/; HttpOnly; Secure; SameSite=Strict");
    EXPECT_EQ(SessionStore::id_in_cookie_header("x=1; ORVANESID=abc; y=2"), "abc");
    // The name must match as a whole, so "XORVANESID" does not count.
    EXPECT_EQ(SessionStore::id_in_cookie_header("XORVANESID=abc"), "");
}

}  // namespace
}  // namespace server
