/*
 * Gives each parameterised test its own database. SQLite only needs a relative connection string
 * and a data folder beside the web root. PostgreSQL gets a randomly named database, created on the
 * cluster named by ORVANE_TEST_PG, and the connection string is pointed at it. TearDown releases
 * the held context and idle connections before force-dropping that database.
 */
#include "support/db_fixture.h"

#include <cstdlib>
#include <random>

#include "host/database.h"
#include "kernel/download_cls.h"

namespace testing_support {

namespace {
std::string with_database(const std::string& uri, const std::string& db) {
    // postgresql:///postgres?host=... → postgresql:///<db>?host=...
    const auto slash = uri.find('/', uri.find("://") + 3);
    const auto query = uri.find('?', slash);
    return uri.substr(0, slash + 1) + db + (query == std::string::npos ? "" : uri.substr(query));
}
}  // namespace

void DbTest::SetUp() {
    if (GetParam() == host::DbEngine::Sqlite) {
        connection_string = "sqlite:data/site.db";
        std::filesystem::create_directories(host.www().parent_path() / "data");
        return;
    }
    const char* admin = std::getenv("ORVANE_TEST_PG");
    if (!admin || !*admin) GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run";
    std::random_device rd;
    // pg_database_ stays empty on the SQLite path, which is how TearDown knows there is nothing to
    // drop.
    pg_database_ = "orvane_t" + std::to_string(rd()) + std::to_string(rd() % 1000);
    host::open_postgres(admin)->execute_script("create database " + pg_database_);
    connection_string = with_database(admin, pg_database_);
}

void DbTest::TearDown() {
    // The context goes first so its connection is released before the database is dropped.
    context_.reset();
    if (pg_database_.empty()) return;
    host.host().databases().drop_idle();
    host::open_postgres(std::getenv("ORVANE_TEST_PG"))->execute_script("drop database if exists " + pg_database_ + " with (force)");
}

std::shared_ptr<host::Connection> DbTest::connect(const RequestBuilder& req) {
    context_ = host.context(req);
    auto c = std::dynamic_pointer_cast<host::Connection>(context_->create_object("ADODB.Connection"));
    c->Open(connection_string);
    return c;
}

std::string DbTest::cache_name() { return orvane::DownLoad_Cls(host.context()).CacheName; }

void DbTest::configure_site(int sql_server_flavour) {
    const std::string key = cache_name();
    auto& app = host.host().application();
    app.set(key + "OV_Soft_ConnectionDatabase", host::Variant(connection_string));
    app.set(key + "OV_Soft_isSqlDataBase", host::Variant(sql_server_flavour));
}

std::string engine_name(const ::testing::TestParamInfo<host::DbEngine>& info) {
    return info.param == host::DbEngine::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace testing_support
