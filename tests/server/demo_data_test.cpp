/*
 * Tests the demo-data filler and the held-records count against a database fixture, with each case
 * registered for both engines by the macro below. Each case connects, may first seed starter trees
 * or rows of its own, and calls fill_demo_data with three counts: the first is the number of
 * software records and the second the number of articles. It then checks the results through row
 * counts and through the category tree's stored columns.
 */
#include <gtest/gtest.h>

#include <map>

#include "cli/demo_data.h"
#include "server/starter_trees.h"
#include "support/db_fixture.h"

using host::Variant;

namespace {
class DemoData : public testing_support::DbTest {};

// Runs a query with no parameters and reads the first cell of the first row as a number; at()
// throws if the query gives no row.
long count(host::DbSession& db, const std::string& sql) { return db.execute(sql, {}).rows.at(0).at(0).to_long(); }
}  // namespace

TEST_P(DemoData, FillsConsistentTreesAndRecords) {
    auto c = connect();
    auto& db = c->session();
    // A category already there (as a new site has) keeps its tree number to itself.
    db.execute("insert into OV_SoftSort (sortid, SortName, rootid, ParentID, depth, orders, strParent, child) "
               "values (1, 'existing', 1, 0, 0, 0, '0', 0)", {});
    // 120 software records and 40 articles are asked for; the third number is passed through as it
    // stands.
    const auto counts = orvane::cli::fill_demo_data(db, {120, 40, 7});
    EXPECT_EQ(count(db, "select count(*) from OV_SoftSort where rootid = 1"), 1);
    EXPECT_EQ(counts.software, 120);
    EXPECT_EQ(count(db, "select count(*) from OV_SoftInfo"), 120);
    // Two OV_SoftSite rows per software record: 120 × 2 = 240.
    EXPECT_EQ(count(db, "select count(*) from OV_SoftSite"), 240);
    EXPECT_EQ(count(db, "select count(*) from OV_Article"), 40);
    EXPECT_EQ(count(db, "select count(*) from OV_SoftInfo where rootid not in (select rootid from OV_SoftSort)"), 0);
    // The SoftNum values over all categories add up to the software total.
    EXPECT_EQ(count(db, "select sum(SoftNum) from OV_SoftSort"), 120);

    // Tree rows: depth = parent's + 1, strParent = parent's path + parent, child = rows below.
    auto rows = db.execute("select sortid, ParentID, depth, strParent, child, rootid from OV_SoftSort order by rootid, orders", {});
    // Rows are indexed by sortid, so each row's parent can be looked up by its ParentID.
    std::map<long, std::vector<Variant>> by_id;
    for (auto& r : rows.rows) by_id[r[0].to_long()] = r;
    for (auto& r : rows.rows) {
        const long parent = r[1].to_long();
        if (parent == 0) {
            EXPECT_EQ(r[2].to_long(), 0);
            EXPECT_EQ(r[3].text(), "0");
            continue;
        }
        const auto& p = by_id.at(parent);
        EXPECT_EQ(r[2].to_long(), p[2].to_long() + 1);
        // A parent with id 5 and path "0" gives its child the path "5"; a child of row 9 whose
        // path is "5" gets "5,9".
        EXPECT_EQ(r[3].text(), (p[3].text() == "0" ? "" : p[3].text() + ",") + std::to_string(parent));
        EXPECT_EQ(r[5].to_long(), p[5].to_long());
    }
    // The expected child count is the number of rows whose path holds this id as a whole element.
    // For id 5, the paths "5" and "5,9" count 2. The split keeps "15" from matching "5".
    for (auto& [id, r] : by_id) {
        long below = 0;
        for (auto& [other, o] : by_id)
            for (const auto& a : host::split(o[3].text(), ","))
                if (a == std::to_string(id)) ++below;
        EXPECT_EQ(r[4].to_long(), below) << id;
    }
}

ORVANE_ON_BOTH_ENGINES(DemoData);

TEST_P(DemoData, TakesThePlaceOfANewSitesUnusedStarterCategories) {
    auto c = connect();
    auto& db = c->session();
    server::insert_starter_trees(db);
    orvane::cli::fill_demo_data(db, {20, 5, 7});
    for (const char* name : {"系统工具", "网络软件"})
        EXPECT_EQ(count(db, std::string("select count(*) from OV_SoftSort where SortName = '") + name + "'"), 1) << name;
    // The unused starter category is gone; only the demo's own categories carry these names.
    EXPECT_EQ(count(db, "select count(*) from OV_SoftSort where SortName = '浏览器'"), 0);
    EXPECT_EQ(count(db, "select count(*) from OV_Class where ClassName = '软件教程'"), 1);
    EXPECT_EQ(count(db, "select count(*) from OV_SoftInfo where sortid not in (select sortid from OV_SoftSort)"), 0);
}

TEST_P(DemoData, KeepsStarterCategoriesThatWereChangedOrUsed) {
    auto c = connect();
    auto& db = c->session();
    server::insert_starter_trees(db);
    db.execute("update OV_SoftSort set SortName = '常用工具' where sortid = 3", {});
    db.execute("insert into OV_Article (rootid, classid, ClassName, title) values (1, 2, '入门指南', '第一篇')", {});
    orvane::cli::fill_demo_data(db, {20, 5, 7});
    EXPECT_EQ(count(db, "select count(*) from OV_SoftSort where SortName = '常用工具'"), 1);
    // The changed starter tree stays, so the demo's category with this name comes in beside the
    // starter one, making 2.
    EXPECT_EQ(count(db, "select count(*) from OV_SoftSort where SortName = '系统工具'"), 2);
    EXPECT_EQ(count(db, "select count(*) from OV_Class where ClassName = '入门指南'"), 1);
}

// What the demo command asks before it adds to a site.
TEST_P(DemoData, HeldRecordsCountBothSections) {
    auto c = connect();
    auto& db = c->session();
    EXPECT_FALSE(orvane::cli::held_records(db).any());
    db.execute("insert into OV_Article (rootid, classid, ClassName, title) values (1, 2, 'x', '第一篇')", {});
    auto held = orvane::cli::held_records(db);
    EXPECT_TRUE(held.any());
    EXPECT_EQ(held.articles, 1);
    orvane::cli::fill_demo_data(db, {20, 5, 7});
    held = orvane::cli::held_records(db);
    EXPECT_EQ(held.software, 20);
    // 1 article inserted by hand plus 5 from the demo gives 6.
    EXPECT_EQ(held.articles, 6);
}
