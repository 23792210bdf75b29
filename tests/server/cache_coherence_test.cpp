// The notices that keep the caches of a site's web nodes in step.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/database.h"
#include "server/cache_coherence.h"
#include "server/cache_notice.h"
#include "support/db_fixture.h"

namespace server {
namespace {

// The site's application key, the prefix of every cached item's name.
const std::string kKey = "srvwww";

TEST(CacheNoticeTest, PayloadNamesTheDropsOrEverything) {
    // The name with a line break is left out on the way back, and only the first two drops return.
    CacheNotice notice{"node1", false, {"Config", "SortingMenu3", "bad\nname"}};
    const CacheNotice back = decode_cache_notice(encode_cache_notice(notice));
    EXPECT_EQ(back.origin, "node1");
    EXPECT_FALSE(back.everything);
    EXPECT_EQ(back.drops, (std::vector<std::string>{"Config", "SortingMenu3"}));

    notice.drops.assign(2000, "ClassMenu12345");  // beyond one payload
    const CacheNotice all = decode_cache_notice(encode_cache_notice(notice));
    // When the names overflow one payload, the notice turns into "everything" with an empty list.
    EXPECT_TRUE(all.everything);
    EXPECT_TRUE(all.drops.empty());
}

TEST(CacheNoticeTest, OnlyCacheItemsTravelAndApplyingDropsThem) {
    // Only names of the form key + "_" travel, stripped of that prefix. The OV_Soft_ setting and
    // foreign names stay behind, and the names come out in the set's order.
    const std::set<std::string, host::ILess> changed{kKey + "_Config", kKey + "OV_Soft_isDeBug", "other_x",
                                                     kKey + "_Templateslist"};
    EXPECT_EQ(cache_items(changed, kKey), (std::vector<std::string>{"Config", "Templateslist"}));

    host::ApplicationStore app;
    // "_config" is stored in lower case yet dropped by "Config", so item names compare without
    // regard to case.
    for (const char* name : {"_config", "_SortingMenu3", "_Templateslist", "OV_Soft_ConnectionDatabase"})
        app.set(kKey + name, host::Variant(1));
    // A stamp path that does not exist; the test only reads and advances the version.
    ContentVersion version("/nonexistent/stamp");
    const auto before = version.current();
    apply_cache_notice({"other", false, {"Config", "SortingMenu3"}}, app, kKey, version);
    EXPECT_TRUE(app.get(kKey + "_Config").is_empty());
    EXPECT_TRUE(app.get(kKey + "_SortingMenu3").is_empty());
    EXPECT_FALSE(app.get(kKey + "_Templateslist").is_empty());
    // Applying a notice advances the content version.
    EXPECT_GT(version.current(), before);
    // Applying a notice twice is harmless; "everything" leaves the settings alone.
    apply_cache_notice({"other", true, {}}, app, kKey, version);
    apply_cache_notice({"other", true, {}}, app, kKey, version);
    // After the "everything" notices only the connection setting is left.
    EXPECT_EQ(app.count(), 1u);
    EXPECT_FALSE(app.get(kKey + "OV_Soft_ConnectionDatabase").is_empty());
}

TEST(CacheNoticeTest, ChannelIsAPlainIdentifierPerDatabase) {
    // The channel is derived from the database name alone, with "-" made "_". The same name on
    // another host shares a channel, while "shop_db" still gets a different one.
    const std::string a = cache_channel("postgresql:///shop-db?host=/tmp&user=x");
    EXPECT_EQ(a.rfind("orvane_shop_db_", 0), 0u) << a;
    EXPECT_EQ(a, cache_channel("postgresql://other-host:5433/shop-db"));
    EXPECT_NE(a, cache_channel("postgresql:///shop_db"));
    // Even a very long database name gives a channel within PostgreSQL's 63-character identifier
    // limit.
    EXPECT_LE(cache_channel("postgresql:///" + std::string(200, 'x')).size(), 63u);
    for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << a;
}

// Two nodes of one site: their own application collections and versions.
class CoherenceTest : public testing_support::DbTest {
protected:
    // Each node has its own store and version, which coherence points into, so a Node is kept on
    // the heap and not moved.
    struct Node {
        host::ApplicationStore app;
        ContentVersion version{"/nonexistent/stamp"};
        std::unique_ptr<CacheCoherence> coherence;
    };
    std::unique_ptr<Node> node() {
        auto n = std::make_unique<Node>();
        // Each node opens its own pools, as a separate process would.
        auto pools = std::make_shared<host::DbPools>(host.www().parent_path().string());
        n->coherence = std::make_unique<CacheCoherence>(
            CacheCoherence::Parts{pools, connection_string, &n->app, kKey, &n->version});
        return n;
    }
    // Polls `done` up to a generous deadline.
    static bool eventually(const std::function<bool()>& done) {
        // The deadline is 20 seconds, polled every 10 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_P(CoherenceTest, OtherNodesDropWhatARequestChanged) {
    auto a = node(), b = node();
    // Both listeners must be up before a change is sent.
    ASSERT_TRUE(eventually([&] { return a->coherence->listening() && b->coherence->listening(); }));
    for (Node* n : {a.get(), b.get()})
        for (const char* name : {"_Config", "_ClassMenu2"}) n->app.set(kKey + name, host::Variant(1));
    const auto a_version = a->version.current(), b_version = b->version.current();

    // Only the named item is dropped on b; _ClassMenu2 stays.
    a->coherence->changed({kKey + "_Config"});
    ASSERT_TRUE(eventually([&] { return b->app.get(kKey + "_Config").is_empty(); }));
    EXPECT_GT(b->version.current(), b_version);
    EXPECT_FALSE(b->app.get(kKey + "_ClassMenu2").is_empty());
    // The sender's own notice comes back to it and is passed over.
    b->coherence->changed({});
    // a's version moves on b's empty notice, while a's own earlier notice for _Config left its
    // item in place.
    ASSERT_TRUE(eventually([&] { return a->version.current() > a_version; }));
    EXPECT_FALSE(a->app.get(kKey + "_Config").is_empty());
}

TEST_P(CoherenceTest, ALostListenerReconnectsAndDropsEverything) {
    auto a = node();
    ASSERT_TRUE(eventually([&] { return a->coherence->listening(); }));
    a->app.set(kKey + "_ClassMenu2", host::Variant(1));
    a->app.set(kKey + "OV_Soft_isDeBug", host::Variant(0));
    const auto version = a->version.current();
    // Ends the listener's database connection, found by its application name, to make it
    // reconnect.
    host::open_session(connection_string, ".")
        ->execute("select pg_terminate_backend(pid) from pg_stat_activity "
                  "where application_name = 'orvane-listener' and datname = current_database()");
    // On reconnecting, the node drops its cached items and advances its version but keeps the
    // OV_Soft_ settings.
    ASSERT_TRUE(eventually([&] { return a->app.get(kKey + "_ClassMenu2").is_empty(); }));
    EXPECT_GT(a->version.current(), version);
    EXPECT_FALSE(a->app.get(kKey + "OV_Soft_isDeBug").is_empty());
    ASSERT_TRUE(eventually([&] { return a->coherence->listening(); }));

    // And it hears notices again.
    a->app.set(kKey + "_Config", host::Variant(1));
    // A fresh node sends the notice, so it comes from another origin.
    auto b = node();
    b->coherence->changed({kKey + "_Config"});
    EXPECT_TRUE(eventually([&] { return a->app.get(kKey + "_Config").is_empty(); }));
}

// Coherence is run on PostgreSQL only.
INSTANTIATE_TEST_SUITE_P(Engines, CoherenceTest, ::testing::Values(host::DbEngine::Postgres),
                         testing_support::engine_name);

}  // namespace
}  // namespace server
