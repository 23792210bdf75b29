// One generator run per kind: two holders stand for two web nodes (on
// PostgreSQL each with its own connections and application collection; an
// SQLite site has one node).
#include <gtest/gtest.h>

#include "publish/run_lock.h"
#include "support/db_fixture.h"

namespace orvane::publish {
namespace {

class RunLockTest : public testing_support::DbTest {
protected:
    struct Node {
        std::shared_ptr<host::DbPools> pools;
        host::ApplicationStore* app;
    };
    Node node() {
        const bool own_app = GetParam() == host::DbEngine::Postgres;
        apps_.push_back(std::make_unique<host::ApplicationStore>());
        return {std::make_shared<host::DbPools>(host.www().parent_path().string()),
                own_app ? apps_.back().get() : apps_.front().get()};
    }
    std::optional<RunLock> take(Node& n, const std::string& kind, const std::string& holder) {
        return RunLock::take({*n.pools, connection_string, *n.app}, kind, holder);
    }
    std::vector<std::unique_ptr<host::ApplicationStore>> apps_;
};

TEST_P(RunLockTest, OneRunPerKindWithinAndBetweenRequests) {
    Node a = node(), b = node();
    {
        auto running = take(a, "create_softinfo.asp", "run1");
        ASSERT_TRUE(running);
        EXPECT_FALSE(take(b, "create_softinfo.asp", "run2"));
        EXPECT_FALSE(take(b, "create_softinfo.asp", "run1"));  // not even the run itself, twice at once
        EXPECT_TRUE(take(b, "create_sorting.asp", "run2"));    // another kind
        running->keep_for_next_request();
    }
    // Between two requests of run1 its lease keeps others out, not run1 itself.
    EXPECT_FALSE(take(b, "create_softinfo.asp", "run2"));
    {
        auto next = take(b, "create_softinfo.asp", "run1");
        ASSERT_TRUE(next);
        next->end_run();
    }
    EXPECT_TRUE(take(a, "create_softinfo.asp", "run2"));
}

TEST_P(RunLockTest, AnAbandonedRunIsTakenOverOnceItsLeaseRanOut) {
    Node a = node(), b = node();
    take(a, "create_article.asp", "gone")->keep_for_next_request();
    EXPECT_FALSE(take(b, "create_article.asp", "new"));
    auto db = host::open_session(connection_string, host.www().parent_path().string());
    db->execute("update OV_GeneratorLease set expires = expires - " + std::to_string(RunLock::kLeaseSeconds + 1));
    auto taken = take(b, "create_article.asp", "new");
    ASSERT_TRUE(taken);
    taken->keep_for_next_request();
    EXPECT_FALSE(take(a, "create_article.asp", "gone"));
}

ORVANE_ON_BOTH_ENGINES(RunLockTest);

}  // namespace
}  // namespace orvane::publish
