#pragma once
// Database fixture: each test gets a fresh database on each engine (a SQLite
// file in the test's site folder; a throw-away PostgreSQL database on the
// cluster named by ORVANE_TEST_PG, skipped when that is not set).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/connection.h"
#include "support/test_host.h"

namespace testing_support {

class DbTest : public ::testing::TestWithParam<host::DbEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A connection of this test's database, opened in a context of `req`.
    std::shared_ptr<host::Connection> connect(const RequestBuilder& req = RequestBuilder());
    // Sets the application variables a site's pages read: the connection
    // string and the statement flavour (1 = SQL Server flavour).
    void configure_site(int sql_server_flavour);
    std::string cache_name();
    std::shared_ptr<host::Context> context(const RequestBuilder& req = RequestBuilder()) { return host.context(req); }

    TestHost host;
    std::string connection_string;
    std::shared_ptr<host::Context> context_;  // keeps the last connection's context alive

private:
    std::string pg_database_;
};

// Names the parameter in test names: "Sqlite" / "Postgres".
std::string engine_name(const ::testing::TestParamInfo<host::DbEngine>& info);

#define ORVANE_ON_BOTH_ENGINES(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                            \
                             ::testing::Values(host::DbEngine::Sqlite, host::DbEngine::Postgres),     \
                             testing_support::engine_name)

}  // namespace testing_support
