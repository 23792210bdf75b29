// `orvane db migrate` and `orvane db copy`, run as the command is run: the
// built binary on site folders and databases of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli/db_copy.h"
#include "host/database.h"
#include "host/db_pool.h"
#include "host/text.h"
#include "server/site_settings.h"
#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

struct Outcome {
    std::string out;  // standard output and error
    int status = -1;
};

Outcome orvane(const Args& args) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return {"ORVANE_BIN not set", -1};
    std::string command = bin;
    for (const auto& a : args) command += " '" + host::replace_all(a, "'", "'\\''") + "'";
    command += " </dev/null 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) outcome.out += buf.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The line of `text` that starts with `start` (after its indent).
std::string line_of(const std::string& text, std::string_view start) {
    for (const auto& line : host::split(text, "\n"))
        if (host::trim(line).starts_with(start)) return host::trim(line);
    return {};
}

// A throw-away database on the test cluster (ORVANE_TEST_PG).
class PgDatabase {
public:
    PgDatabase() {
        const char* admin = std::getenv("ORVANE_TEST_PG");
        if (!admin || !*admin) return;
        admin_ = admin;
        std::random_device rd;
        name_ = "orvane_c" + std::to_string(rd()) + std::to_string(rd() % 1000);
        host::open_postgres(admin_)->execute_script("create database " + name_);
        // postgresql:///postgres?host=... -> postgresql:///NAME?host=...
        const auto slash = admin_.find('/', admin_.find("://") + 3);
        const auto query = admin_.find('?', slash);
        uri_ = admin_.substr(0, slash + 1) + name_ + (query == std::string::npos ? "" : admin_.substr(query));
    }
    ~PgDatabase() {
        if (!name_.empty())
            host::open_postgres(admin_)->execute_script("drop database if exists " + name_ + " with (force)");
    }
    explicit operator bool() const { return !uri_.empty(); }
    const std::string& uri() const { return uri_; }
    std::unique_ptr<host::DbSession> open() const { return host::open_postgres(uri_); }

private:
    std::string admin_, name_, uri_;
};

#define NEED_POSTGRES(db) \
    if (!(db)) GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run"

std::size_t newest(host::DbEngine engine) { return host::schema_scripts(engine).size(); }

// Every table's rows in a comparable text form, ordered by the table's columns.
using Contents = std::map<std::string, std::vector<std::string>>;
Contents contents(host::DbSession& db) {
    Contents all;
    for (const auto& table : orvane::cli::copied_tables(db)) {
        std::string columns;
        for (const auto& c : db.columns(table)) columns += (columns.empty() ? "" : ", ") + db.quote_name(c.name);
        auto& rows = all[host::lower(table)];
        for (const auto& row : db.execute("select " + columns + " from " + db.quote_name(table), {}).rows) {
            std::string line;
            for (const auto& v : row)
                line += (v.is_null() ? "<null>" : v.type() == host::Variant::Type::Date ? v.to_date().full_text() : v.text()) + "|";
            rows.push_back(line);
        }
        std::sort(rows.begin(), rows.end());
    }
    return all;
}

long long count(host::DbSession& db, const std::string& table) {
    return db.execute("select count(*) from " + table, {}).rows.at(0).at(0).to_long();
}

// A small demo site on SQLite, made once; each test copies its database.
class DbCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo_ = new testing_support::TempDir;
        const auto made = orvane({"demo", "--software", "40", "--articles", "30", "--site", demo_site().string()});
        ASSERT_EQ(made.status, 0) << made.out;
    }
    static void TearDownTestSuite() { delete demo_; }
    static fs::path demo_site() { return demo_->path() / "site"; }

    // A copy of the demo site's database, for this test alone.
    std::string source(const std::string& name = "source.db") {
        const auto file = dir_.path() / name;
        host::open_sqlite((demo_site() / "data/site.db").string())->execute_script("vacuum into '" + file.string() + "'");
        return "sqlite:" + file.string();
    }

    testing_support::TempDir dir_;
    PgDatabase pg_;
    static inline testing_support::TempDir* demo_ = nullptr;
};

TEST_F(DbCopy, CopiesEveryTableAndMovesTheKeySequences) {
    NEED_POSTGRES(pg_);
    const std::string from = source();
    const auto run = orvane({"db", "copy", "--from", from, "--to", pg_.uri()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(line_of(run.out, "ov_softinfo ").ends_with(" 40 rows")) << run.out;
    EXPECT_TRUE(has(run.out, "the counts match")) << run.out;

    auto sqlite = host::open_sqlite(from.substr(7));
    auto target = pg_.open();
    EXPECT_EQ(host::schema_version(*target), newest(host::DbEngine::Postgres));
    const auto copied = contents(*target);
    EXPECT_EQ(copied, contents(*sqlite));
    EXPECT_GT(copied.at("ov_article").size(), 0u);

    // The next record gets a key after every copied one.
    const long long largest = count(*sqlite, "OV_SoftInfo") > 0
                                  ? sqlite->execute("select max(softid) from OV_SoftInfo", {}).rows[0][0].to_long()
                                  : 0;
    const long long next = target->insert("insert into OV_SoftInfo (SoftName) values ('new')", {}, "softid");
    EXPECT_GT(next, largest);
    EXPECT_GT(target->insert("insert into OV_Admin (username) values ('second')", {}, "id"), 1);
}

TEST_F(DbCopy, RefusesATargetHoldingRecordsUnlessToldToReplaceThem) {
    NEED_POSTGRES(pg_);
    const std::string from = source();
    ASSERT_EQ(orvane({"db", "copy", "--from", from, "--to", pg_.uri()}).status, 0);
    auto target = pg_.open();
    const long long admins = count(*target, "OV_Admin");

    const auto again = orvane({"db", "copy", "--from", from, "--to", pg_.uri()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(has(again.out, "the target already holds records in ")) << again.out;
    EXPECT_TRUE(has(again.out, "ov_admin (" + std::to_string(admins) + ")")) << again.out;
    EXPECT_EQ(count(*target, "OV_Admin"), admins);

    const auto replaced = orvane({"db", "copy", "--from", from, "--to", pg_.uri(), "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.out;
    auto sqlite = host::open_sqlite(from.substr(7));
    EXPECT_EQ(contents(*target), contents(*sqlite));
}

// A value the target cannot take stops the copy, and the target keeps what
// it held, even the tables --replace had emptied and refilled before it.
TEST_F(DbCopy, AFailingCopyLeavesTheTargetAsItWas) {
    NEED_POSTGRES(pg_);
    ASSERT_EQ(orvane({"db", "copy", "--from", source(), "--to", pg_.uri()}).status, 0);
    auto target = pg_.open();
    const auto before = contents(*target);

    const std::string broken = source("broken.db");
    host::open_sqlite(broken.substr(7))->execute_script(
        "update OV_SoftInfo set Hits = 'many' where softid = (select max(softid) from OV_SoftInfo);"
        "insert into OV_Admin (username) values ('only in the broken copy')");
    const auto run = orvane({"db", "copy", "--from", broken, "--to", pg_.uri(), "--replace"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.out, "OV_SoftInfo.Hits: 'many' is not a whole number")) << run.out;
    EXPECT_EQ(contents(*target), before);
}

// The pages written from the copy are the pages written from the original.
TEST_F(DbCopy, TheSiteGeneratedFromTheCopyIsTheSame) {
    NEED_POSTGRES(pg_);
    const fs::path original = dir_.path() / "original", moved = dir_.path() / "moved";
    fs::copy(demo_site(), original, fs::copy_options::recursive);
    fs::copy(demo_site(), moved, fs::copy_options::recursive);

    const auto run = orvane({"db", "copy", "--site", moved.string(), "--to", pg_.uri()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(run.out, "now uses postgresql://")) << run.out;
    const auto settings = server::SiteSettings::load(server::SiteLayout{moved});
    EXPECT_EQ(settings.connection, pg_.uri());
    EXPECT_EQ(settings.sql_flavour, 1);

    for (const auto& site : {original, moved}) {
        const auto generated = orvane({"generate", "all", "--jobs", "2", "--site", site.string()});
        ASSERT_EQ(generated.status, 0) << generated.out;
    }
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(original / "www"))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), original / "www").string());
    std::size_t moved_files = 0;
    for (const auto& e : fs::recursive_directory_iterator(moved / "www")) moved_files += e.is_regular_file();
    EXPECT_EQ(moved_files, files.size());
    EXPECT_GT(files.size(), 100u);
    for (const auto& f : files)
        EXPECT_EQ(testing_support::file_bytes(moved / "www" / f), testing_support::file_bytes(original / "www" / f)) << f;
}

TEST(DbMigrate, BringsADatabaseToTheNewestSchemaAndSaysFromWhich) {
    PgDatabase pg;
    testing_support::TempDir dir;
    struct Case {
        std::string connection;
        host::DbEngine engine;
    };
    std::vector<Case> cases = {{"sqlite:" + (dir.path() / "old.db").string(), host::DbEngine::Sqlite}};
    if (pg) cases.push_back({pg.uri(), host::DbEngine::Postgres});
    for (const auto& c : cases) {
        const std::size_t last = newest(c.engine);
        auto db = host::open_session(c.connection, "");
        db->execute_script(host::schema_scripts(c.engine).at(0));  // an older database: the first version only
        const auto older = orvane({"db", "migrate", "--db", c.connection});
        EXPECT_EQ(older.status, 0) << older.out;
        EXPECT_TRUE(has(older.out, ": schema version 1 -> " + std::to_string(last) + "\n")) << older.out;
        EXPECT_EQ(host::schema_version(*db), last);
        EXPECT_TRUE(has(orvane({"db", "migrate", "--db", c.connection}).out,
                        ": schema version " + std::to_string(last) + ", up to date"));
    }
    // An empty database (a PostgreSQL one made for the site; an SQLite one is made by `orvane serve`).
    if (pg) {
        PgDatabase empty;
        const auto run = orvane({"db", "migrate", "--db", empty.uri()});
        EXPECT_TRUE(has(run.out, "schema version 0 (empty) -> " + std::to_string(newest(host::DbEngine::Postgres))))
            << run.out;
    }
}

TEST(DbMigrate, TakesTheSiteDatabaseAndLeavesForeignOnesAlone) {
    testing_support::TempDir dir;
    const auto site = dir.path() / "site";
    ASSERT_EQ(orvane({"passwd", "admin", "--password", "long enough", "--site", site.string()}).status, 0);
    const auto run = orvane({"db", "migrate", "--site", site.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(run.out, "sqlite:data/site.db: schema version")) << run.out;

    const auto foreign = dir.path() / "foreign.db";
    host::open_sqlite(foreign.string())->execute_script("create table mine (x integer)");
    const auto refused = orvane({"db", "migrate", "--db", "sqlite:" + foreign.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.out, "not a site database, left as it is")) << refused.out;
    EXPECT_EQ(host::open_sqlite(foreign.string())->tables(), std::vector<std::string>{"mine"});
}

// Refusals before anything is touched; a password never shows.
TEST(DbCommand, RefusesWhatItCannotDoWithAClearMessage) {
    testing_support::TempDir dir;
    const std::string db = "sqlite:" + (dir.path() / "a.db").string();
    const std::string unreachable = "postgresql://orvane:s3cret-pw@127.0.0.1:1/none";
    struct Case {
        Args args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"db", "migrate", "--db", unreachable}, 1, "cannot reach the database postgresql://orvane:***@127.0.0.1:1/none"},
        {{"db", "migrate", "--db", "postgresql:///x?host=/nowhere&password=s3cret-pw"}, 1, "password=***"},
        {{"db", "migrate", "--db", db}, 1, "no database file at " + (dir.path() / "a.db").string()},
        {{"db", "migrate", "--site", (dir.path() / "none").string()}, 1, "no site at"},
        {{"db", "copy", "--from", db, "--to", db}, 1, "--from and --to name the same database"},
        {{"db", "copy", "--from", db, "--to", unreachable}, 1, "no database file at"},
        {{"db", "copy", "--from", db}, 2, "name the target with --to"},
        {{"db", "copy", "--to", "mysql://u:s3cret-pw@h/x"}, 2, "--to: a database is sqlite:PATH or postgresql://..."},
        {{"db", "vacuum"}, 2, "say migrate or copy"},
    };
    for (const auto& c : cases) {
        const auto run = orvane(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.at(1) << " " << c.args.back();
        EXPECT_TRUE(has(run.out, c.message)) << run.out;
        EXPECT_FALSE(has(run.out, "s3cret-pw")) << run.out;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a.db"));
}

}  // namespace
