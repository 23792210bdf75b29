/*
 * Tests translate_sql, which rewrites statements in the pages' SQL dialect for SQLite or
 * PostgreSQL. The rewrites cover bracketed names, TOP, "delete *", True and False, current-time
 * functions, IsNull and the case functions, DateDiff units, and LIKE patterns that name one day.
 * Table cases compare the exact output text for both dialects, and statements the translator
 * cannot read must come back unchanged. SqlTranslator wraps the same translation in a cache shared
 * by threads. The SqlOnSqlite fixture runs translated statements on an in-memory database, so the
 * rewrites are also checked by their results.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sql_translator.h"

namespace {

using host::SqlDialect;
using host::translate_sql;

// One input and the exact text each dialect must produce. Spacing, comments and letter case
// outside the rewritten parts must come through as written.
struct Case {
    const char* in;
    const char* sqlite;
    const char* postgres;
};

// The input is streamed with each failure so the failing row is named.
void expect_translations(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(translate_sql(c.in, SqlDialect::Sqlite), c.sqlite) << c.in;
        EXPECT_EQ(translate_sql(c.in, SqlDialect::Postgres), c.postgres) << c.in;
    }
}

TEST(SqlTranslator, NamesTopAndStatementShapes) {
    // SQLite keeps bracketed names as written, while PostgreSQL gets them double-quoted and
    // lowercased. A doubled "]]" inside brackets is one ']', and that name is double-quoted for
    // both. TOP n is removed and "limit n" is placed at the end of its own select, before a
    // trailing ';' or comment; in a parenthesised sub-query it goes at the end of that sub-query.
    // TOP with no count stays as written, and LIKE becomes ilike only for PostgreSQL.
    expect_translations({
        {"select * from [OV_SoftInfo] where [SoftID] = 1 and softid <> 2 and hits != 3",
         "select * from [OV_SoftInfo] where [SoftID] = 1 and softid <> 2 and hits != 3",
         "select * from \"ov_softinfo\" where \"softid\" = 1 and softid <> 2 and hits != 3"},
        {"select [a]]b], \"Mixed\" from t", "select \"a]b\", \"Mixed\" from t", "select \"a]b\", \"Mixed\" from t"},
        {"Select top 1 ID from [OV_Template] Order by ID", "Select ID from [OV_Template] Order by ID limit 1",
         "Select ID from \"ov_template\" Order by ID limit 1"},
        {"select distinct top 3 SoftType from OV_SoftInfo order by SoftType;",
         "select distinct SoftType from OV_SoftInfo order by SoftType limit 3;",
         "select distinct SoftType from OV_SoftInfo order by SoftType limit 3;"},
        {"select id from t where id in (select top 5 id from t order by x desc) order by id",
         "select id from t where id in (select id from t order by x desc limit 5) order by id",
         "select id from t where id in (select id from t order by x desc limit 5) order by id"},
        {"select top 2 a, (select top 1 b from u where u.k = t.k order by b) from t order by a -- newest",
         "select a, (select b from u where u.k = t.k order by b limit 1) from t order by a limit 2 -- newest",
         "select a, (select b from u where u.k = t.k order by b limit 1) from t order by a limit 2 -- newest"},
        {"SELECT TOP (10) * FROM t ", "SELECT * FROM t limit 10 ", "SELECT * FROM t limit 10 "},
        {"select top from t", "select top from t", "select top from t"},
        {"delete * from [OV_Vote] where id in (1)", "delete from [OV_Vote] where id in (1)",
         "delete from \"ov_vote\" where id in (1)"},
        {"update t set isLock = True where isTop = false", "update t set isLock = 1 where isTop = 0",
         "update t set isLock = 1 where isTop = 0"},
        {"select * from OV_Message where title like '%abc%' or content LIKE '%d%'",
         "select * from OV_Message where title like '%abc%' or content LIKE '%d%'",
         "select * from OV_Message where title ilike '%abc%' or content ILIKE '%d%'"},
    });
}

// Now and GetDate become the local current time, and Date() with no argument becomes the local
// current date; date(x) with an argument is left alone. IsNull with one argument becomes a
// parenthesised "is null" test, and with two it becomes coalesce.
TEST(SqlTranslator, FunctionsAndCurrentTime) {
    expect_translations({
        {"update [OV_AdColumn] set AdsTime = Now() where id in (1,2)",
         "update [OV_AdColumn] set AdsTime = datetime('now','localtime') where id in (1,2)",
         "update \"ov_adcolumn\" set AdsTime = localtimestamp(0) where id in (1,2)"},
        {"insert into [OV_LogInfo] (UserName,LogAddTime,LogType) values ('a',GetDate(),0)",
         "insert into [OV_LogInfo] (UserName,LogAddTime,LogType) values ('a',datetime('now','localtime'),0)",
         "insert into \"ov_loginfo\" (UserName,LogAddTime,LogType) values ('a',localtimestamp(0),0)"},
        {"Select count(ID) from OV_Article Where infoTime >= Date()",
         "Select count(ID) from OV_Article Where infoTime >= date('now','localtime')",
         "Select count(ID) from OV_Article Where infoTime >= current_date"},
        {"select date(x), getdate ( ) from t", "select date(x), datetime('now','localtime') from t",
         "select date(x), localtimestamp(0) from t"},
        {"select IsNull(Hits, 0), Len(SoftName), UCase(a), LCase(b) from t where IsNull(c)",
         "select coalesce(Hits, 0), length(SoftName), upper(a), lower(b) from t where (c is null)",
         "select coalesce(Hits, 0), length(SoftName), upper(a), lower(b) from t where (c is null)"},
    });
}

// DateDiff(unit, a, b) yields b minus a. The unit may be bare, quoted or in any case, and the
// arguments are copied as written; PostgreSQL parenthesises a compound argument such as "a + 1"
// before ::date. Days compare calendar dates, and weeks move each date back to its Sunday and
// divide by 7. Months and years subtract calendar fields, and hours, minutes and seconds compare
// floored epoch counts, so each unit counts boundaries crossed.
TEST(SqlTranslator, DateDiffUnits) {
    expect_translations({
        {"Select count(SoftID) from OV_SoftInfo Where datediff(d,SoftTime,GetDate())=0",
         "Select count(SoftID) from OV_SoftInfo Where "
         "cast(julianday(date(datetime('now','localtime'))) - julianday(date(SoftTime)) as integer)=0",
         "Select count(SoftID) from OV_SoftInfo Where (localtimestamp(0)::date - SoftTime::date)=0"},
        {"datediff('d', a, b)", "cast(julianday(date(b)) - julianday(date(a)) as integer)", "(b::date - a::date)"},
        {"DATEDIFF(Day, a + 1, [B])", "cast(julianday(date([B])) - julianday(date(a + 1)) as integer)",
         "(\"b\"::date - (a + 1)::date)"},
        {"datediff(\"ww\", a, b)",
         "cast((julianday(date(b, '-6 days', 'weekday 0')) - julianday(date(a, '-6 days', 'weekday 0'))) / 7 "
         "as integer)",
         "(((b::date - extract(dow from b::date)::int) - (a::date - extract(dow from a::date)::int)) / 7)"},
        {"datediff(m, a, b)",
         "((strftime('%Y', b) - strftime('%Y', a)) * 12 + strftime('%m', b) - strftime('%m', a))",
         "((extract(year from b::timestamp) - extract(year from a::timestamp)) * 12 + "
         "extract(month from b::timestamp) - extract(month from a::timestamp))::int"},
        {"datediff(yyyy, a, b)", "(strftime('%Y', b) - strftime('%Y', a))",
         "(extract(year from b::timestamp) - extract(year from a::timestamp))::int"},
        {"datediff(hh, a, b)", "(strftime('%s', b) / 3600 - strftime('%s', a) / 3600)",
         "(floor(extract(epoch from b::timestamp) / 3600) - floor(extract(epoch from a::timestamp) / 3600))::bigint"},
        {"datediff(n, a, b)", "(strftime('%s', b) / 60 - strftime('%s', a) / 60)",
         "(floor(extract(epoch from b::timestamp) / 60) - floor(extract(epoch from a::timestamp) / 60))::bigint"},
        {"datediff(s, a, b)", "(strftime('%s', b) - strftime('%s', a))",
         "(floor(extract(epoch from b::timestamp)) - floor(extract(epoch from a::timestamp)))::bigint"},
        {"datediff(d, IsNull(a, Now()), GetDate())",
         "cast(julianday(date(datetime('now','localtime'))) - "
         "julianday(date(coalesce(a, datetime('now','localtime')))) as integer)",
         "(localtimestamp(0)::date - coalesce(a, localtimestamp(0))::date)"},
    });
}

// A LIKE pattern of exactly '%year-month-day%', with a month in range and one or two digits each,
// becomes a comparison of the value's date with that day written with two-digit fields. NOT LIKE
// becomes <>. Patterns with extra text, a month out of range or no leading '%' stay text matches.
TEST(SqlTranslator, AccessDaySelection) {
    expect_translations({
        {"select softid,SoftName from [OV_softinfo] where softTime like '%2026-1-5%' order by softid desc",
         "select softid,SoftName from [OV_softinfo] where date(softTime) = '2026-01-05' order by softid desc",
         "select softid,SoftName from \"ov_softinfo\" where softTime::date = date '2026-01-05' order by softid desc"},
        {"where [InfoTime] LIKE '%2026-01-15%'", "where date([InfoTime]) = '2026-01-15'",
         "where \"infotime\"::date = date '2026-01-15'"},
        {"where a.InfoTime not like '%2026-12-31%'", "where date(a.InfoTime) <> '2026-12-31'",
         "where a.InfoTime::date <> date '2026-12-31'"},
        // Other patterns stay text matches.
        {"where title like '%2026-1-5 %'", "where title like '%2026-1-5 %'", "where title ilike '%2026-1-5 %'"},
        {"where title like '%2026-13-5%'", "where title like '%2026-13-5%'", "where title ilike '%2026-13-5%'"},
        {"where title like '2026-1-5%'", "where title like '2026-1-5%'", "where title ilike '2026-1-5%'"},
    });
}

TEST(SqlTranslator, LiteralsAndQuotedNamesAreLeftAlone) {
    expect_translations({
        {"insert into t (a, b) values ('[x] select top 1 it''s -- Now() like ''%2026-1-5%''', \"Top\")",
         "insert into t (a, b) values ('[x] select top 1 it''s -- Now() like ''%2026-1-5%''', \"Top\")",
         "insert into t (a, b) values ('[x] select top 1 it''s -- Now() like ''%2026-1-5%''', \"Top\")"},
        {"select top 1 * from t where a = 'top 2 [b] -- c' -- Now()",
         "select * from t where a = 'top 2 [b] -- c' limit 1 -- Now()",
         "select * from t where a = 'top 2 [b] -- c' limit 1 -- Now()"},
        {"select [Order], \"Date\" from t /* GetDate() [x] */", "select [Order], \"Date\" from t /* GetDate() [x] */",
         "select \"order\", \"Date\" from t /* GetDate() [x] */"},
        {"update t set a = 'x' where b = ''", "update t set a = 'x' where b = ''", "update t set a = 'x' where b = ''"},
    });
}

TEST(SqlTranslator, StatementsItCannotReadPassUnchanged) {
    // Each statement here either fails to parse or needs a rewrite the translator lacks. It comes
    // back whole for both dialects, so parts that could have been rewritten, such as the brackets
    // and Now(), are kept too.
    const char* statements[] = {
        "select 'abc from [t]",                              // unterminated literal
        "select [a from t where Now()",                     // unterminated name
        "select (a from [t]",                               // unbalanced parenthesis
        "select a) from [t]",
        "select a from [t] /* open",
        "select datediff(q, a, b) from [t]",                // unit without a rewrite
        "select datediff(, a, b) from [t]",
        "select top 5 a from [t] union select b from [u]",  // limit would need a sub-query
        "select top 10 percent a from [t]",
    };
    for (const char* s : statements) {
        EXPECT_EQ(translate_sql(s, SqlDialect::Sqlite), s);
        EXPECT_EQ(translate_sql(s, SqlDialect::Postgres), s);
    }
    // 100000 unmatched '(' and 300 repeated "select top 1 " prefixes are not readable statements
    // either, so they must also return unchanged rather than fail.
    EXPECT_EQ(translate_sql(std::string(100000, '('), SqlDialect::Sqlite), std::string(100000, '('));
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "select top 1 ";
    EXPECT_EQ(translate_sql(deep, SqlDialect::Sqlite), deep);
}

TEST(SqlTranslator, CachedTranslationMatchesAcrossThreads) {
    host::SqlTranslator translator(SqlDialect::Postgres, 8);  // small, so the cache empties often
    // Forty distinct statements against a cache of 8 entries keep entries being replaced while
    // four threads read. Every cached answer must equal a fresh translate_sql.
    std::vector<std::string> statements;
    for (int i = 0; i < 40; ++i)
        statements.push_back("select top " + std::to_string(i + 1) + " * from [T" + std::to_string(i) +
                             "] where d like '%2026-1-" + std::to_string(i % 28 + 1) + "%'");
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so the counters need no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const std::string& s : statements)
                    if (translator.translate(s) != translate_sql(s, SqlDialect::Postgres)) ++mismatches[t];
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    // Statement 3 has TOP 4, table T3 and day pattern '%…-1-4%'. PostgreSQL gets the name quoted
    // and lowercased, the pattern turned into a day comparison with a two-digit day, and the limit
    // placed last.
    EXPECT_EQ(translator.translate(statements[3]), "select * from \"t3\" where d::date = date '2026-01-04' limit 4");
}

// Translated statements run on an in-memory SQLite database.
class SqlOnSqlite : public ::testing::Test {
protected:
    // Each test gets a fresh in-memory database with the OV_SoftInfo table, closed in TearDown, so
    // rows never carry over between tests.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        run("create table OV_SoftInfo (softid integer primary key, SoftName text, SoftTime text, Hits integer)");
    }
    void TearDown() override { sqlite3_close(db_); }

    // Translates and runs `sql`; returns the first column of every row as text.
    std::vector<std::string> run(const std::string& sql) {
        // Every statement goes through the SQLite translation, including the setup inserts, so
        // bracketed names and Now() in those are exercised too.
        const std::string translated = translate_sql(sql, SqlDialect::Sqlite);
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        // A prepare failure is recorded with the translated text and returns no rows, so the
        // checks after it still run.
        if (sqlite3_prepare_v2(db_, translated.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << translated << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            // A SQL NULL in the first column is reported as the text "NULL".
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        // Any other end than SQLITE_DONE, such as a run-time error, is reported too. Statements
        // without rows, like inserts, simply give an empty vector.
        if (rc != SQLITE_DONE) ADD_FAILURE() << translated << ": " << sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return rows;
    }

    std::string one(const std::string& sql) {
        const std::vector<std::string> rows = run(sql);
        // Returns the single value. Otherwise it returns a row count in parentheses, such as "(0
        // rows)", which fails any comparison with a plain value.
        return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " rows)";
    }

    // time_sql is spliced in as SQL, so callers pass a quoted literal or an expression such as
    // datetime(...) or Now(). The name is 'n' followed by the id.
    void add(int id, const std::string& time_sql, int hits = 0) {
        run("insert into [OV_SoftInfo] (softid, SoftName, SoftTime, Hits) values (" + std::to_string(id) + ", 'n" +
            std::to_string(id) + "', " + time_sql + ", " + std::to_string(hits) + ")");
    }

    sqlite3* db_ = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(SqlOnSqlite, DaySelectionPicksExactlyThatDay) {
    // The rows sit just inside and just outside the wanted day, with one a year earlier. A plain
    // text LIKE with one-digit month and day would match none of the stored two-digit values, so
    // the day comparison must be what selects them.
    add(1, "'2026-01-05 00:00:00'");
    add(2, "'2026-01-05 23:59:59'");
    add(3, "'2026-01-15 10:00:00'");
    add(4, "'2026-01-04 23:59:59'");
    add(5, "'2026-01-06 00:00:00'");
    add(6, "'2025-01-05 12:00:00'");
    EXPECT_EQ(run("select softid from [OV_softinfo] where softTime like '%2026-1-5%' order by softid desc"),
              (Rows{"2", "1"}));
    EXPECT_EQ(run("select softid from OV_SoftInfo where SoftTime like '%2026-01-05%' order by softid"),
              (Rows{"1", "2"}));
    EXPECT_EQ(run("select softid from OV_SoftInfo where SoftTime like '%2026-1-15%'"), (Rows{"3"}));
    // NOT LIKE keeps every other row, including the neighbouring days and the earlier year.
    EXPECT_EQ(run("select softid from OV_SoftInfo where SoftTime not like '%2026-1-5%' order by softid"),
              (Rows{"3", "4", "5", "6"}));
}

TEST_F(SqlOnSqlite, TopSelectsTheFirstRowsOfItsOwnSelect) {
    // Hits for ids 1 to 5 rank ids 2, 4, 3 highest. Each limit must stay with its own select: the
    // inner top 3 is {2, 4, 3}, so the outer order gives 2, 3, 4. Excluding the top two leaves 3
    // as the highest.
    const int hits[] = {5, 50, 20, 40, 10};
    for (int i = 0; i < 5; ++i) add(i + 1, "'2026-01-05 10:00:00'", hits[i]);
    EXPECT_EQ(run("select top 2 softid from OV_SoftInfo order by Hits desc"), (Rows{"2", "4"}));
    EXPECT_EQ(run("select softid from [OV_SoftInfo] where softid in "
                  "(select top 3 softid from OV_SoftInfo order by Hits desc) order by softid"),
              (Rows{"2", "3", "4"}));
    EXPECT_EQ(run("select top 1 softid from OV_SoftInfo where softid not in "
                  "(select top 2 softid from OV_SoftInfo order by Hits desc) order by Hits desc"),
              (Rows{"3"}));
    EXPECT_EQ(one("Select top 1 * From [OV_SoftInfo] order by softid desc"), "5");
}

// Each case is the unit, a, b and the expected b minus a. 10:59:59 to 11:00:00 crosses an hour
// boundary and gives 1, while nearly a full hour inside one hour gives 0. From the last day of a
// year to the first of March in a non-leap year is 31 + 28 + 1 = 60 days.
TEST_F(SqlOnSqlite, DateDiffCountsUnitBoundaries) {
    struct DiffCase {
        const char* unit;
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"d", "2026-01-05 23:59:59", "2026-01-06 00:00:00", "1"},
        {"'d'", "2026-01-05 00:00:00", "2026-01-05 23:59:59", "0"},
        {"day", "2026-01-06 00:00:00", "2026-01-05 23:59:59", "-1"},
        {"dd", "2025-12-31 12:00:00", "2026-03-01 12:00:00", "60"},
        {"m", "2026-01-31 23:59:59", "2026-02-01 00:00:00", "1"},
        {"mm", "2025-12-15 00:00:00", "2026-01-14 00:00:00", "1"},
        {"m", "2026-01-01 00:00:00", "2026-01-31 23:59:59", "0"},
        {"yyyy", "2025-12-31 23:59:59", "2026-01-01 00:00:00", "1"},
        {"yy", "2026-01-01 00:00:00", "2026-12-31 23:59:59", "0"},
        {"ww", "2026-01-10 12:00:00", "2026-01-11 12:00:00", "1"},  // Saturday to Sunday
        {"wk", "2026-01-04 00:00:00", "2026-01-10 23:59:59", "0"},  // Sunday to Saturday
        {"ww", "2026-01-04 00:00:00", "2026-01-18 00:00:00", "2"},
        {"h", "2026-01-05 10:59:59", "2026-01-05 11:00:00", "1"},
        {"hh", "2026-01-05 10:00:00", "2026-01-05 10:59:59", "0"},
        {"n", "2026-01-05 10:00:59", "2026-01-05 10:01:00", "1"},
        {"mi", "2026-01-05 23:59:00", "2026-01-06 00:01:30", "2"},
        {"s", "2026-01-05 10:00:00", "2026-01-05 10:01:01", "61"},
    };
    for (const DiffCase& c : cases) {
        // The dates are quoted, so SQLite sees literal date strings. The unit is inserted as
        // written, quotes included.
        const std::string sql =
            std::string("select datediff(") + c.unit + ", '" + c.a + "', '" + c.b + "')";
        EXPECT_EQ(one(sql), c.expected) << sql;
    }
}

TEST_F(SqlOnSqlite, DateDiffFromRowToNowCountsDays) {
    // Rows are placed relative to now. One second before the start of two days ago falls on the
    // day before that, so it counts 3. The date is read before and after, and the test skips if it
    // changed in between, because every expected count depends on today.
    const std::string today = one("select Date()");
    add(1, "datetime('now','localtime')");
    add(2, "datetime('now','localtime','start of day')");
    add(3, "datetime('now','localtime','start of day','-3 days')");
    add(4, "datetime('now','localtime','start of day','-2 days','-1 second')");
    add(5, "datetime('now','localtime','-40 days')");
    const Rows days = run("select datediff(d, SoftTime, GetDate()) from OV_SoftInfo order by softid");
    const std::string zero_count =
        one("Select count(SoftID) from OV_SoftInfo Where datediff(d,SoftTime,GetDate())=0");
    const Rows three_days_ago =
        run("select softid from [OV_softinfo] where datediff(d,SoftTime,getdate())=3 order by softid desc");
    if (one("select Date()") != today) GTEST_SKIP() << "the date changed while the test ran";
    EXPECT_EQ(days, (Rows{"0", "0", "3", "3", "40"}));
    EXPECT_EQ(zero_count, "2");
    EXPECT_EQ(three_days_ago, (Rows{"4", "3"}));
}

TEST_F(SqlOnSqlite, NowIsStoredAsALocalDateTime) {
    // Now() and GetDate() must store exactly 19 characters that parse fully as "%Y-%m-%d %H:%M:%S"
    // and begin with today's date. The final query then relies on that text ordering against
    // Date().
    add(1, "Now()");
    add(2, "GetDate()");
    add(3, "'2000-01-01 00:00:00'");
    const std::string today = one("select Date()");
    for (const std::string& stored : run("select SoftTime from OV_SoftInfo where softid in (1, 2)")) {
        std::tm tm{};
        std::istringstream in(stored);
        in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
        EXPECT_TRUE(in && in.peek() == EOF) << stored;
        EXPECT_EQ(stored.size(), 19u) << stored;
        EXPECT_EQ(stored.substr(0, 10), today) << stored;
    }
    EXPECT_EQ(run("Select softid from OV_SoftInfo Where softTime >= Date() order by softid"), (Rows{"1", "2"}));
}

// Statements of the shapes the library sends all prepare on SQLite once translated.
TEST_F(SqlOnSqlite, LibraryStatementsPrepare) {
    // The remaining tables use untyped columns, only so that each statement shape can prepare.
    run("create table OV_Article (ID integer primary key, classid, Title, ClassName, InfoTime, Hits, isTop, "
        "isLock, isCommend, isUpdate, images)");
    run("create table OV_Template (ID integer primary key, TempName)");
    run("create table OV_LogInfo (id integer primary key, UserName, UserIP, ScriptName, ActContent, LogAddTime, "
        "LogType)");
    run("create table OV_Vote (id integer primary key, isLock)");
    const char* statements[] = {
        "Select top 1 ID from [OV_Template] Order by ID",
        "select top 5 * from OV_softinfo where softid >= 1 and softid <= 9 order by softTime desc,SoftID desc",
        "select ID,Title from [OV_Article] where datediff(d,InfoTime,getdate())=3 order by ID desc",
        "select ID,Title from [OV_Article] where InfoTime like '%2026-1-5%' order by ID desc",
        "Select count(ID) from OV_Article Where infoTime >= Date()",
        "update [OV_Article] set infotime=GetDate() where id in (1,2)",
        "update [OV_Article] set infotime=Now() where id in (1,2)",
        "insert into [OV_LogInfo] (UserName,UserIP,ScriptName,ActContent,LogAddTime,LogType) "
        "values ('a','127.0.0.1','x.asp','q=it''s [x]',Now(),0)",
        "select Top 1 id,classid,title,images from OV_Article where isLock = 0 And images <>'' "
        "order by Hits desc, id desc",
        "delete * from OV_Vote where id in (3)",
        "select * from [OV_Template] where 1<>1",
    };
    // No results are compared here. run reports any statement that fails to prepare or to step,
    // and that is the whole check.
    for (const char* s : statements) run(s);
}

}  // namespace
