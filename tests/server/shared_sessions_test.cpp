// The sessions of a site with several web nodes, kept in the database: two
// stores on one database stand for two nodes.
#include <gtest/gtest.h>

#include "host/db_pool.h"
#include "server/session_codec.h"
#include "server/shared_session_store.h"
#include "support/db_fixture.h"

namespace server {
namespace {

// Each test runs once per engine listed in INSTANTIATE_TEST_SUITE_P. DbTest supplies `host` and
// `connection_string`, so every store that node() builds works on the same database.
class SharedSessionsTest : public testing_support::DbTest {
protected:
    // A node's store; `cache_for` zero reads the database on every request.
    std::unique_ptr<SharedSessionStore> node(SharedSessionStore::Options options = {}) {
        // A new DbPools on every call means two nodes share no pool object, and only the database
        // links them.
        auto pools = std::make_shared<host::DbPools>(host.www().parent_path().string());
        return std::make_unique<SharedSessionStore>(pools, connection_string, options);
    }
    // Turns caching off, so every acquire reads the row afresh. `max_anonymous` caps the sessions
    // without sign-in across the whole database; the capping test sets it to 3.
    static SharedSessionStore::Options uncached(std::size_t max_anonymous = 10000) {
        SharedSessionStore::Options o;
        o.cache_for = std::chrono::seconds(0);
        o.max_anonymous = max_anonymous;
        return o;
    }
    // Reads the encoded values on a separate connection, so no store's cache stands in between.
    // "(none)" means there is no row for `id`.
    std::string stored(const std::string& id) {
        auto db = host::open_session(connection_string, ".");
        const auto r = db->execute("select vals from OV_Session where id = ?", std::vector{host::Variant(id)});
        return r.rows.empty() ? "(none)" : r.rows[0][0].text();
    }
    // Rewrites a row behind the stores' backs, so a test can tell whether a later settle or
    // release wrote over it.
    void overwrite(const std::string& id, const std::string& vals) {
        host::open_session(connection_string, ".")
            ->execute("update OV_Session set vals = ? where id = ?", std::vector{host::Variant(vals), host::Variant(id)});
    }
};

// An empty id asks for a new session. Renewing with true signs it in. The one value gives settle
// something to write, and settle is expected to report true for a session whose id the client did
// not know.
std::shared_ptr<host::Session> kept(Sessions& store, bool signed_in = false) {
    auto lookup = store.acquire("");
    if (signed_in) lookup.session->renew_id(true);
    lookup.session->set("n", host::Variant(1));
    EXPECT_TRUE(store.settle(lookup.session, lookup.known_id));
    store.release(*lookup.session);
    return lookup.session;
}

TEST_P(SharedSessionsTest, AnotherNodeKnowsTheSessionAndNoGuessedId) {
    auto a = node(), b = node();
    const auto admin = kept(*a, true);
    admin->set("AdminName", host::Variant("王"));
    // A changed value under an unchanged, known id makes settle report false, while the new id in
    // kept() and the renewed id below make it report true.
    EXPECT_FALSE(a->settle(admin, admin->SessionID()));

    const auto there = b->acquire(admin->SessionID());
    EXPECT_EQ(there.known_id, admin->SessionID());
    EXPECT_TRUE(there.session->signed_in());
    EXPECT_EQ(there.session->operator()("AdminName").text(), "王");
    EXPECT_EQ(there.session->operator()("n").to_long(), 1);

    // An id the database has never stored is not adopted. acquire hands back a fresh session under
    // another id with an empty known_id, and no row appears under the guessed id.
    const auto guessed = b->acquire("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(guessed.known_id, "");
    EXPECT_NE(guessed.session->SessionID(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(stored("0123456789abcdef0123456789abcdef"), "(none)");
}

TEST_P(SharedSessionsTest, WrittenBackOnlyWhenChanged) {
    SharedSessionStore::Options slow;
    // An hour-long cache keeps a's copy in memory, so the marker row written next is not read
    // back.
    slow.cache_for = std::chrono::hours(1);
    auto a = node(slow);
    const auto s = kept(*a);
    const std::string id = s->SessionID();
    overwrite(id, "marker\tS\tuntouched\n");

    // A request that reads the session from the node's cache and changes nothing writes nothing.
    auto again = a->acquire(id);
    // The very object kept() returned, so the session came from the cache and not from the marker
    // row.
    EXPECT_EQ(again.session, s);
    EXPECT_FALSE(a->settle(again.session, again.known_id));
    a->release(*again.session);
    EXPECT_EQ(stored(id), "marker\tS\tuntouched\n");

    // A change goes to the database, also one made after the response head went out.
    again = a->acquire(id);
    again.session->set("GetCode", host::Variant("1234"));
    a->settle(again.session, again.known_id);
    EXPECT_EQ(decode_session_values(stored(id)).at("GetCode").text(), "1234");
    // This value is set after settle has run, and it still reaches the row at release.
    again.session->set("late", host::Variant(2));
    a->release(*again.session);
    EXPECT_EQ(decode_session_values(stored(id)).count("late"), 1u);
}

TEST_P(SharedSessionsTest, IdleRenewedAndAbandonedSessionsEnd) {
    // (A node that read a session serves it from its cache for a moment;
    // uncached, b sees each change at once.)
    auto a = node(), b = node(uncached());
    SharedSessionStore::Options expiring = uncached();
    // With zero idle time, this node treats any session it reads as already expired.
    expiring.idle = std::chrono::seconds(0);
    auto idle = node(expiring);
    const auto old = kept(*a);
    EXPECT_EQ(idle->acquire(old->SessionID()).known_id, "");
    // purge removes the expired row from the shared table; b is uncached, so its count reads zero.
    idle->purge();
    EXPECT_EQ(b->size(), 0u);

    const auto s = kept(*a);
    const std::string before = s->SessionID();
    s->renew_id(true);
    // Settling with the old id as the known one moves the row to the new id. Afterwards only the
    // new id is found on another node.
    EXPECT_TRUE(a->settle(s, before));
    EXPECT_EQ(b->acquire(before).known_id, "");
    EXPECT_EQ(b->acquire(s->SessionID()).known_id, s->SessionID());

    // Abandon followed by release deletes the row, so b no longer knows the id and counts no
    // session.
    s->Abandon();
    a->release(*s);
    EXPECT_EQ(b->acquire(s->SessionID()).known_id, "");
    EXPECT_EQ(b->size(), 0u);
}

TEST_P(SharedSessionsTest, AnonymousSessionsAreCappedAcrossNodes) {
    auto a = node(uncached(3)), b = node(uncached(3));
    const auto first = kept(*a), second = kept(*b), third = kept(*a);
    const auto admin = kept(*b, true);  // a signed-in session does not count
    a->acquire(first->SessionID());     // used again: second is now unused longest
    kept(*b);
    // Three anonymous sessions under the cap plus the signed-in one. The fourth anonymous session
    // pushed out `second`, the one unused longest.
    EXPECT_EQ(a->size(), 4u);
    EXPECT_EQ(a->acquire(second->SessionID()).known_id, "");
    for (const auto& s : {first, third, admin}) EXPECT_EQ(b->acquire(s->SessionID()).known_id, s->SessionID());
    // Five more anonymous sessions push out older anonymous ones only. The signed-in session
    // survives, and the count stays at 3 + 1.
    for (int i = 0; i < 5; ++i) kept(*a);
    EXPECT_EQ(b->acquire(admin->SessionID()).known_id, admin->SessionID());
    EXPECT_EQ(b->size(), 4u);
}

// Only Postgres is listed, so the suite runs once, named through engine_name.
INSTANTIATE_TEST_SUITE_P(Engines, SharedSessionsTest, ::testing::Values(host::DbEngine::Postgres),
                         testing_support::engine_name);

TEST(SessionCodecTest, ValuesTravelAsText) {
    SessionValues values;
    // Tabs, a backslash before n, newlines and CJK text in a value, and a tab in a name, must all
    // survive the line-and-tab encoding unchanged.
    values["text"] = host::Variant("a\tb\\n\nc 中文");
    values["Flag"] = host::Variant(static_cast<std::int16_t>(1));
    values["long"] = host::Variant(70000);
    values["double"] = host::Variant(0.1);
    values["yes"] = host::Variant(true);
    values["date"] = host::Variant(host::Date::from_parts(2024, 2, 29, 13, 5, 7));
    values["bytes"] = host::Variant(host::ByteString{std::string("\0\xff\n", 3)});
    values["null"] = host::Variant::null();
    values["na\tme"] = host::Variant("x");
    EXPECT_EQ(decode_session_values(encode_session_values(values)), values);

    // An array value is not encoded, so its entry is missing after the round trip while the others
    // stay.
    values["list"] = host::Variant(host::SafeArray::make({host::Variant(1)}));
    EXPECT_EQ(decode_session_values(encode_session_values(values)).count("list"), 0u);
    // Malformed lines are skipped instead of failing the decode: of the three lines here, only one
    // yields an entry.
    EXPECT_EQ(decode_session_values("junk\nx\tL\tnot a number\n\tS\t\n").size(), 1u);
}

}  // namespace
}  // namespace server
