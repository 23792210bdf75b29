/*
 * Runs DownLoad_Cls's query path on each database engine the fixture offers: which pages may read
 * the administrator table, how the query counter moves, what debug mode does with a failing query,
 * and which time expression the flavour flag picks. Each test builds a fresh kernel per page path,
 * so kernel state belongs to one request while application settings stay on the fixture's host.
 */
#include <gtest/gtest.h>

#include "host/com_error.h"
#include "kernel/download_cls.h"
#include "support/db_fixture.h"

using host::Variant;
using orvane::DownLoad_Cls;
using testing_support::DbTest;
using testing_support::RequestBuilder;

namespace {
class KernelDatabase : public DbTest {
protected:
    // When the base SetUp skips the test, the site is left unconfigured. Otherwise configure_site
    // gets 1 for Postgres and 0 for the other engine.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        configure_site(GetParam() == host::DbEngine::Postgres ? 1 : 0);
    }
    // The context is kept in ctx before the kernel is built, so a test can run a page on the same
    // context the kernel writes to.
    std::shared_ptr<DownLoad_Cls> kernel(const char* page) {
        ctx = host.context(RequestBuilder(page));
        return std::make_shared<DownLoad_Cls>(ctx);
    }
    std::shared_ptr<host::Context> ctx;
};
}  // namespace

TEST_P(KernelDatabase, AdministratorTableOnlyFromBackEndPages) {
    auto admin = kernel("/admin/Admin_Main.asp");
    EXPECT_NO_THROW(admin->Execute("select * from OV_Admin"));
    auto index = kernel("/index.asp");
    // Neither upper and lower case nor square brackets around the name let a front page reach the
    // administrator table.
    EXPECT_THROW(index->Execute("select * from OV_Admin"), host::ComError);
    EXPECT_THROW(index->Execute("SELECT * FROM [ov_ADMIN] where username = 'Root'"), host::ComError);
    EXPECT_NO_THROW(index->Execute("select * from OV_SoftInfo"));
}

TEST_P(KernelDatabase, EveryExecuteCountsOnce) {
    auto k = kernel("/index.asp");
    k->Execute("insert into OV_SoftInfo (SoftName) values ('x')");
    k->Execute("select * from OV_SoftInfo");
    k->Execute("update OV_SoftInfo set Hits = 1");
    EXPECT_EQ(k->SqlQueryNum.to_long(), 3);
    // A failing statement is not counted, so the count stays at 3 after the throw.
    EXPECT_THROW(k->Execute("select broken from"), host::ComError);  // the error reaches the caller
    EXPECT_EQ(k->SqlQueryNum.to_long(), 3);
}

TEST_P(KernelDatabase, DebugModeWritesTheFixedMessageAndEndsThePage) {
    // The debug flag lives in application state under the site's cache name prefix, so kernels
    // built after this line see it.
    host.host().application().set(cache_name() + "OV_Soft_isDeBug", Variant(1));
    auto k = kernel("/index.asp");
    bool after = false;
    host::run_page(*ctx, [&] {
        k->Execute("select broken from");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(host.output().text, "查询数据的时候发现错误，请检查您的查询代码是否正确。");
}

TEST_P(KernelDatabase, TimeTextFollowsTheFlavourFlag) {
    struct Case {
        Variant flag;
        const char* sql_string;
    } cases[] = {{Variant(1), "GetDate()"}, {Variant("1"), "GetDate()"}, {Variant(), "Now()"}, {Variant(0), "Now()"}};
    for (const auto& c : cases) {
        host.host().application().set(cache_name() + "OV_Soft_isSqlDataBase", c.flag);
        auto k = kernel("/index.asp");
        k->System_Config();
        EXPECT_EQ(k->SqlString, c.sql_string);
        // Either flavour's time runs on this engine.
        EXPECT_NO_THROW(k->Execute("insert into OV_LogInfo (UserName, LogAddTime) values ('a', " + k->SqlString + ")"));
    }
}

// Instantiates every test once per engine.
ORVANE_ON_BOTH_ENGINES(KernelDatabase);
