/*
 * Tests the host database layer on each engine: ORVANE_ON_BOTH_ENGINES instantiates the
 * parameterized Database fixture once per host::DbEngine, and GetParam picks the engine-specific
 * steps. Connections come from DbTest::connect and Execute returns recordsets, while open builds
 * keyset Recordsets for paging, bookmarks and edits. The cases cover schema install and upgrade,
 * the trigram search tables, both SQL dialects, errors and pool reuse, transactions, and
 * statements read ahead in batches. The last test drives host::DbPools directly against a live
 * Postgres server named by an environment variable, and is skipped when none is given.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/com_error.h"
#include "host/recordset.h"
#include "site/default_skin.h"
#include "support/db_fixture.h"

using host::Recordset;
using host::Variant;
using testing_support::DbTest;

namespace {
// Each test starts from a fresh database with the schema installed and no software rows, as the
// counts of zero in later tests show.
class Database : public DbTest {
protected:
    // Three software rows in two categories, one without a version.
    void add_rows(host::Connection& c) {
        // By Hits the rows sort Alpha (10), Gamma (20), Beta (30); several tests rely on that
        // order, and Beta's null version tests null handling. The first insert also checks that a
        // bracketed table name is accepted.
        c.Execute("insert into [OV_SoftInfo] (SoftName, SoftVer, sortid, Hits, SoftTime) values "
                  "('Alpha', '1.0', 1, 10, '2026-01-05 10:00:00')");
        c.Execute("insert into OV_SoftInfo (SoftName, SoftVer, sortid, Hits, SoftTime) values "
                  "('Beta', null, 1, 30, '2026-01-15 10:00:00')");
        c.Execute("insert into OV_SoftInfo (SoftName, SoftVer, sortid, Hits, SoftTime) values "
                  "('Gamma', '3', 2, 20, '2026-02-01 08:30:00')");
    }
    // Recordset::Open takes a shared pointer to the connection, so the reference is turned back
    // into one through shared_from_this. The lock defaults to ReadOnly, and callers pass
    // Optimistic when they need to edit.
    std::shared_ptr<Recordset> open(host::Connection& c, const std::string& sql, long lock = Recordset::ReadOnly) {
        auto rs = std::make_shared<Recordset>();
        rs->Open(sql, std::static_pointer_cast<host::Connection>(c.shared_from_this()), Recordset::Keyset, lock);
        return rs;
    }
};
}  // namespace

TEST_P(Database, NewDatabaseGetsTheSchema) {
    auto c = connect();
    // The third column of each schema row is read as the table name and lower-cased, so the check
    // does not depend on how an engine cases its names.
    auto tables = c->OpenSchema(20);
    std::vector<std::string> names;
    while (!tables->eof()) {
        names.push_back(host::lower(tables->field(Variant(2)).text()));
        tables->MoveNext();
    }
    for (const char* t : {"ov_softinfo", "ov_config", "ov_template", "ov_admin", "ov_schemaversion"})
        EXPECT_NE(std::find(names.begin(), names.end(), t), names.end()) << t;
    // The trigram index tables must stay out of the listing, even though they can be queried by
    // name.
    for (const auto& name : names) EXPECT_FALSE(name.starts_with("trigram_")) << name;  // index tables stay hidden
}

// The related boxes search names of three characters or more through the
// trigram tables; these must find exactly what a plain LIKE on the table
// finds, in any letter case, and follow inserts, renames and deletes.
TEST_P(Database, TrigramTablesFindWhatLikeFinds) {
    auto c = connect();
    // The names mix scripts and letter case; 'a_b%c' holds both LIKE wildcard characters, and 'ab'
    // is shorter than a trigram. The update and delete that follow check that the index follows
    // changes, not just inserts.
    for (const char* name : {"网络工具箱", "网络", "Net Tools", "NET tools pro", "a_b%c", "ab", "工具"})
        c->Execute(std::string("insert into OV_SoftInfo (SoftName) values ('") + name + "')");
    c->Execute("update OV_SoftInfo set SoftName = '网络助手' where SoftName = '工具'");
    c->Execute("delete from OV_SoftInfo where SoftName = 'ab'");
    auto ids = [&](const std::string& sql) {
        std::string out;
        for (auto rs = c->Execute(sql); !rs->eof(); rs->MoveNext()) out += rs->field(Variant(0)).text() + ",";
        return out;
    };
    // Each key is compared as the full id list in descending order, so extra, missing or
    // duplicated rows all fail. 'a_b' puts the LIKE wildcard into the trigram path, and the keys
    // vary in letter case and length.
    for (const char* key : {"网络工", "网络工具", "net", "NET T", "ools", "a_b", "络助手", "Net Tools Pro"}) {
        const std::string like = std::string(" like '%") + key + "%'";
        EXPECT_EQ(ids("select t.rowid from Trigram_SoftName t where t.SoftName" + like + " order by t.rowid desc"),
                  ids("select softid from OV_SoftInfo where SoftName" + like + " order by softid desc"))
            << key;
    }
    c->Execute("insert into OV_Article (title) values ('网络入门')");
    // The title index must return the rowid of the only article, the same as its ID.
    EXPECT_EQ(ids("select rowid from Trigram_Title where title like '%网络入%'"), ids("select ID from OV_Article"));
}

TEST_P(Database, OlderDatabaseIsBroughtUpToDate) {
    auto c = connect();
    c->Execute("insert into OV_SoftInfo (SoftName) values ('网络工具')");
    // As a database made before the trigram tables and the search indexes were added.
    if (GetParam() == host::DbEngine::Sqlite) {
        for (const char* table : {"Trigram_SoftName", "Trigram_Title", "Search_Soft", "Search_Article"}) {
            c->Execute(std::string("drop table ") + table);
            for (const char* change : {"_insert", "_delete", "_update"})
                c->Execute(std::string("drop trigger ") + table + change);
        }
    } else {
        for (const char* view : {"Trigram_SoftName", "Trigram_Title", "Search_Soft", "Search_Article"})
            c->Execute(std::string("drop view ") + view);
        for (const char* index : {"OV_SoftInfo_SoftName_trgm", "OV_Article_title_trgm", "OV_SoftInfo_SoftVer_trgm",
                                  "OV_SoftInfo_content_trgm", "OV_Article_content_trgm"})
            c->Execute(std::string("drop index ") + index);
    }
    c->Execute("drop table OV_VoteLog");  // and before the poll's vote log
    c->Execute("drop index IX_OV_SoftInfo_rootid_list_Hits");  // and the list indexes
    // and before comments waited for approval (a comment of then stays shown)
    for (const char* table : {"OV_SoftEssay", "OV_ArticleEssay"}) {
        // The comment tables name their parent key differently, and the index names are built from
        // it.
        const std::string key = std::string(table) == "OV_SoftEssay" ? "softid" : "ArticleID";
        c->Execute(std::string("drop index IX_") + table + "_" + key + "_isPass");
        c->Execute(std::string("drop index IX_") + table + "_postime");
        c->Execute(std::string("alter table ") + table + " drop column isPass");
        c->Execute(std::string("alter table ") + table + " drop column ip");
    }
    // A comment written before approval existed has no isPass value; the upgrade must leave it
    // shown.
    c->Execute("insert into OV_SoftEssay (softid, username, content) values (1, '访客', '好用')");
    c->Execute("alter table OV_Link drop column orders");  // and before friend links had an order
    // and before visitors had accounts: two names that differ only in case, in a group by its grade
    const auto forget_members = [&] {
        c->Execute("drop index UX_OV_User_username");
        c->Execute("drop index IX_OV_User_groupid");
        c->Execute("drop table OV_DownLog");
        for (const char* column :
             {"email", "groupid", "points", "isLock", "isPass", "LastLogin", "LastLoginIP", "RegIP"})
            c->Execute(std::string("alter table OV_User drop column ") + column);
    };
    forget_members();
    c->Execute("insert into OV_UserGroup (GroupName, Grades) values ('高级会员', 5)");
    // The two names differ only in letter case, which the upgrade must make unique. Tom's grade
    // matches the group inserted above, so the upgrade can place him in it.
    c->Execute("insert into OV_User (username, Grades) values ('Tom', 5)");
    c->Execute("insert into OV_User (username, Grades) values ('TOM', 0)");
    // Keeping only version 1 makes install_schema run every later upgrade step.
    c->Execute("delete from OV_SchemaVersion where version > 1");
    // Its default skin has no search box, no comment form and no phone rules yet.
    const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";
    const std::string page = "|||<div class=\"page\" style=\"width:{$Width}px\">";
    // The default skin is stored in the older form: no viewport, no search box, no comment form
    // and no phone rules, so every upgrade step has something to add.
    c->Execute(
        "insert into OV_Template (TempName, Style_CSS, Main_Style, temp_softinfo) values ('默认', "
        "'a{}.topmenu a{margin-right:6px}.shot{text-align:center}.essay{line-height:1.9;color:#444}', '" +
        meta + "\r\n<title>{$Title}</title></head>" + page +
        "<div class=\"topmenu\">{$TopMeun}</div>|||<small>{$WebUrl}</small></a><div>{$Adcolumn(1)}</div></div>|||', "
        "'|||<div class=\"body essay\">{$EssayInfo}</div></div>|||')");
    // Skins an administrator changed: a head with a viewport tag of its own,
    // and a head whose meta tag was rewritten. Neither gets the phone rules.
    const std::vector<std::pair<std::string, std::string>> changed = {
        {"自定义甲", meta + "<meta name=\"viewport\" content=\"width=1000\">" + page},
        {"自定义乙", "<meta charset=\"gb2312\">" + page},
    };
    for (const auto& [name, head] : changed)
        c->Execute("insert into OV_Template (TempName, Style_CSS, Main_Style) values ('" + name + "', 'b{}', '" + head +
                   "')");
    // install_schema reports true when it changed something, so the immediate second call must
    // report false.
    auto session = host::open_session(connection_string, host.www().parent_path().string());
    EXPECT_TRUE(host::install_schema(*session));
    EXPECT_FALSE(host::install_schema(*session));
    // The phone rules are the default skin's, and a second run adds nothing.
    const std::string& style = site::default_skin().style_css;
    // The phone rules are cut from the installed default skin's CSS, from the media rule to the
    // end, so the test follows whatever the skin ships.
    const std::string phone = style.substr(style.find("@media (max-width:640px){"));
    // Undoes three upgrades and rewinds to version 8 while the skin already holds the phone rules;
    // the rerun must restore the schema without adding the rules a second time, which find equal
    // to rfind checks.
    c->Execute("alter table OV_Link drop column orders");
    forget_members();
    c->Execute("delete from OV_SchemaVersion where version > 8");
    EXPECT_TRUE(host::install_schema(*session));
    auto phone_skin = connect()->Execute("select Main_Style, Style_CSS from OV_Template where TempName = '默认'");
    const std::string main_style = phone_skin->field(host::Variant(0)).text();
    const std::string viewport = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    // The head must read: the original meta tag, CRLF, the added viewport tag, CRLF, then the
    // title.
    EXPECT_EQ(main_style.substr(0, main_style.find("<title>")), meta + "\r\n" + viewport + "\r\n");
    const std::string css = phone_skin->field(host::Variant(1)).text();
    ASSERT_NE(css.find(phone), std::string::npos) << css;
    EXPECT_EQ(css.find(phone), css.rfind(phone));
    // Then the rule for empty boxes, the tooltip script before the body ends,
    // and the sign-in box's rules.
    EXPECT_NE(css.find(phone + "\n.box .body:empty:before{content:\"\\6682\\65E0\";color:#999}\n\n.member-box{"),
              std::string::npos)
        << css;
    // Skins whose head was changed by hand keep both their markup and their CSS untouched.
    for (const auto& [name, head] : changed) {
        auto kept = connect()->Execute("select Main_Style, Style_CSS from OV_Template where TempName = '" + name + "'");
        EXPECT_EQ(kept->field(host::Variant(0)).text(), head) << name;
        EXPECT_EQ(kept->field(host::Variant(1)).text(), "b{}") << name;
    }
    // The default skin's top menu has the sign-in box, and its pages are to be written again.
    EXPECT_NE(main_style.find("<div class=\"topmenu\"><form class=\"member-box\""), std::string::npos) << main_style;
    // A nonzero count of stale 'skin' inputs means the pages built from the skin are due to be
    // rebuilt.
    EXPECT_NE(connect()->Execute("select count(*) from OV_StaleInput where input = 'skin'")->field(host::Variant(0)).text(),
              "0");
    // The members keep their accounts, the second name made unique, each in the group of its grade.
    EXPECT_EQ(connect()->Execute("select username from OV_User order by userid")->GetString(2, -1, "", ","),
              "Tom,TOM#2,");
    // Only the first joined row is checked; it must name the group whose grade was given to the
    // account.
    EXPECT_EQ(connect()
                  ->Execute("select g.GroupName from OV_User u join OV_UserGroup g on g.groupid = u.groupid")
                  ->field(host::Variant(0))
                  .text(),
              "高级会员");
    auto rs = connect()->Execute("select rowid from Trigram_SoftName where SoftName like '%络工具%'");
    ASSERT_FALSE(rs->eof());
    EXPECT_FALSE(connect()->Execute("select rowid from Search_Soft where SoftName like '%络工具%'")->eof());
    auto skin = connect()->Execute("select Main_Style, Style_CSS from OV_Template where TempName = '默认'");
    EXPECT_NE(skin->field(host::Variant(0)).text().find("<form class=\"top-search\" action=\"{$SetupDir}search.asp\""),
              std::string::npos);
    EXPECT_NE(skin->field(host::Variant(1)).text().find(".search-text em{"), std::string::npos);
    EXPECT_TRUE(connect()->Execute("select count(*) from OV_VoteLog")->field(host::Variant(0)).text() == "0");
    auto pages = connect()->Execute("select temp_softinfo, Style_CSS from OV_Template where TempName = '默认'");
    EXPECT_NE(pages->field(host::Variant(0)).text().find("{$EssayInfo}</div>{$CommentForm}</div>"), std::string::npos);
    EXPECT_NE(pages->field(host::Variant(1)).text().find(".comment-form{"), std::string::npos);
    // The comment inserted before approval existed must come out approved.
    EXPECT_EQ(connect()->Execute("select isPass from OV_SoftEssay")->field(host::Variant(0)).to_long(), 1);
    // The head links the feeds, once.
    const std::string head = connect()
                                 ->Execute("select Main_Style from OV_Template where TempName = '默认'")
                                 ->field(host::Variant(0))
                                 .text();
    EXPECT_NE(head.find("href=\"{$SetupDir}Article/rss.xml\">\r\n</head>"), std::string::npos) << head;
    // find equal to rfind means the feed link appears exactly once in the head.
    EXPECT_EQ(head.find("application/rss+xml\" title=\"{$WebName} - 最新文章\""),
              head.rfind("application/rss+xml\" title=\"{$WebName} - 最新文章\""));
}

TEST_P(Database, KeysetCursorPagingAndFields) {
    auto c = connect();
    add_rows(*c);
    auto rs = open(*c, "select softid, SoftName, SoftVer, Hits, SoftTime from OV_SoftInfo order by Hits desc");
    // The keyset cursor knows its row count at once; the cursor starts on Beta, the highest Hits.
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->field(Variant("softname")).text(), "Beta");
    // Field names match without regard to letter case, and an ordinal selects by position (3 is
    // Hits). An unknown name raises ComError.
    EXPECT_TRUE(rs->field(Variant("SOFTVER")).is_null());
    EXPECT_EQ(rs->field(Variant(3)).to_long(), 30);
    EXPECT_EQ(rs->field(Variant("SoftTime")).to_date().text(), "2026-01-15 10:00:00");
    EXPECT_THROW(rs->field(Variant("nope")), host::ComError);

    // Three rows in pages of two give two pages; page 2 starts at the third row, Alpha.
    rs->PageSize = 2;
    EXPECT_EQ(rs->PageCount(), 2);
    rs->set_AbsolutePage(2);
    EXPECT_EQ(rs->field(Variant("SoftName")).text(), "Alpha");
    EXPECT_EQ(rs->AbsolutePage(), 2);
    // MoveFirst then Move(1) lands on Gamma; its bookmark is saved, the cursor moves on to Alpha,
    // and restoring the bookmark goes back to Gamma.
    rs->MoveFirst();
    rs->Move(1);
    const Variant mark = rs->Bookmark();
    rs->MoveNext();
    EXPECT_EQ(rs->field(Variant("SoftName")).text(), "Alpha");
    rs->set_Bookmark(mark);
    EXPECT_EQ(rs->field(Variant("SoftName")).text(), "Gamma");
    // Moving past either end sets eof or bof without throwing, but MoveNext at eof raises
    // ComError.
    rs->Move(5);
    EXPECT_TRUE(rs->eof());
    EXPECT_THROW(rs->MoveNext(), host::ComError);
    rs->Move(-10);
    EXPECT_TRUE(rs->bof());
}

TEST_P(Database, GetRowsAndGetString) {
    auto c = connect();
    add_rows(*c);
    // GetRows(1) fetches a single row into an array indexed field first, then row, so ubound(1) is
    // 1 for two fields and ubound(2) is 0 for one row.
    auto one = c->Execute("select SoftName, Hits from OV_SoftInfo order by Hits")->GetRows(1);
    EXPECT_EQ(one->ubound(1), 1);
    EXPECT_EQ(one->ubound(2), 0);
    EXPECT_EQ(one->at({0, 0}).text(), "Alpha");
    EXPECT_EQ(one->at({1, 0}).to_long(), 10);
    // The arguments are the format, -1 for all rows, the column separator, the row separator and
    // the text for null, so Beta's null version prints "-".
    EXPECT_EQ(c->Execute("select SoftName, SoftVer from OV_SoftInfo order by Hits")->GetString(2, -1, "|", ";", "-"),
              "Alpha|1.0;Gamma|3;Beta|-;");
    // A statement that returns no rows gives back a recordset that is not open.
    EXPECT_FALSE(c->Execute("update OV_SoftInfo set Hits = 0 where 1 = 0")->is_open());
}

TEST_P(Database, AddNewUpdateAndDeleteThroughTheRecordset) {
    auto c = connect();
    add_rows(*c);
    // A filter that matches nothing opens an empty editable recordset that still has the table's
    // columns for AddNew. The name holds a single quote and double quotes to check that values
    // reach the engine unaltered.
    auto rs = open(*c, "select * from [OV_SoftInfo] where 1 = 0", Recordset::Optimistic);
    rs->AddNew();
    rs->set_field(Variant("SoftName"), Variant("Delta's \"tool\""));
    rs->set_field(Variant("sortid"), Variant(2));
    rs->set_field(Variant("SoftTime"), Variant(host::Date::from_parts(2026, 3, 1, 9, 0, 0)));
    rs->Update();
    // After Update the recordset holds the row as stored, so the generated id and the Hits default
    // can be read back; the id is past the three rows added earlier.
    const long id = rs->field(Variant("softid")).to_long();
    EXPECT_GT(id, 3);
    EXPECT_EQ(rs->field(Variant("Hits")).to_long(), 0);  // database default read back

    auto check = c->Execute("select SoftName, SoftTime from OV_SoftInfo where softid = " + std::to_string(id));
    EXPECT_EQ(check->field(Variant("SoftName")).text(), "Delta's \"tool\"");
    EXPECT_EQ(check->field(Variant("SoftTime")).to_date().text(), "2026-03-01 09:00:00");

    auto edit = open(*c, "select SoftName, Hits from OV_SoftInfo where SoftName = 'Gamma'", Recordset::Optimistic);
    edit->set_field(Variant("Hits"), Variant(99));
    edit->Update();
    EXPECT_EQ(c->Execute("select Hits from OV_SoftInfo where SoftName = 'Gamma'")->field(Variant(0)).to_long(), 99);

    // Delete then MoveNext walks the two rows with sortid 1, leaving Gamma and the added row.
    auto del = open(*c, "select * from OV_SoftInfo where sortid = 1 order by softid", Recordset::Optimistic);
    while (!del->eof()) {
        del->Delete();
        del->MoveNext();
    }
    EXPECT_EQ(c->Execute("select count(*) from OV_SoftInfo")->field(Variant(0)).to_long(), 2);
    // A recordset opened with the default ReadOnly lock refuses any field change.
    EXPECT_THROW(open(*c, "select * from OV_SoftInfo")->set_field(Variant("Hits"), Variant(1)), host::ComError);
}

// Each statement uses syntax from the host dialect (top, bracketed names, datediff with GetDate,
// Now and Date, LIKE on a date written without zero padding), and each engine must give the same
// rows. One literal holds a doubled quote, brackets and a double dash that must stay text.
TEST_P(Database, BothStatementFlavoursRunOnTheEngine) {
    auto c = connect();
    add_rows(*c);
    struct Case {
        const char* sql;
        const char* expected;  // GetString of the rows, "|" between columns, ";" after rows
    } cases[] = {
        {"select top 2 SoftName from [OV_SoftInfo] order by Hits desc", "Beta;Gamma;"},
        {"select SoftName from OV_SoftInfo where softid in (select top 1 softid from OV_SoftInfo order by Hits) ",
         "Alpha;"},
        {"select SoftName from OV_SoftInfo where SoftTime like '%2026-1-5%'", "Alpha;"},
        {"select SoftName from OV_SoftInfo where SoftName <> 'Beta' order by SoftName", "Alpha;Gamma;"},
        {"select count(*) from OV_SoftInfo where datediff(d, SoftTime, GetDate()) > 0", "3;"},
        {"select count(*) from OV_SoftInfo where SoftTime < Now() and SoftTime < Date()", "3;"},
        {"select SoftName from OV_SoftInfo where SoftName = 'it''s [top] -- not a comment' or Hits = 10", "Alpha;"},
        {"select SoftName from OV_SoftInfo where SoftName like '%eta%'", "Beta;"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        auto rs = c->Execute(k.sql);
        // GetString is skipped on an empty result, where the expected text is empty.
        EXPECT_EQ(rs->eof() ? std::string() : rs->GetString(2, -1, "|", ";", ""), k.expected);
    }
}

TEST_P(Database, FailingStatementRaisesTheEngineMessageAndThePoolStaysUsable) {
    auto c = connect();
    try {
        c->Execute("select nothing from OV_NoSuchTable");
        FAIL();
    } catch (const host::ComError& e) {
        // The error carries the host's database error number, and its description holds the
        // engine's message naming the missing table.
        EXPECT_EQ(e.number(), host::kDbError);
        EXPECT_NE(host::lower(e.description()).find("ov_nosuchtable"), std::string::npos) << e.description();
    }
    // After the error the same connection still runs statements.
    EXPECT_EQ(c->Execute("select count(*) from OV_SoftInfo")->field(Variant(0)).to_long(), 0);
    // Closing hands the session back to the pool, so the next connect takes that idle session and
    // the idle count drops back to zero.
    c->Close();
    EXPECT_EQ(host.host().databases().idle_count(connection_string), 1u);
    auto again = connect();
    EXPECT_EQ(host.host().databases().idle_count(connection_string), 0u);  // the same session, reused
}

TEST_P(Database, TransactionsRollBack) {
    auto c = connect();
    c->BeginTrans();
    c->Execute("insert into OV_SoftInfo (SoftName) values ('temp')");
    c->RollbackTrans();
    c->BeginTrans();
    c->Execute("insert into OV_SoftInfo (SoftName) values ('kept')");
    c->CommitTrans();
    EXPECT_EQ(c->Execute("select SoftName from OV_SoftInfo")->GetString(2, -1, "", ";", ""), "kept;");
}

// Statements read ahead give each later run the rows that run would read,
// once; a failing one raises at its own run, and the ones after it still
// work. Three rounds take the server engine's three ways of sending a
// statement (directly, prepared, by name).
TEST_P(Database, StatementsReadAheadGiveEachRunItsOwnRows) {
    auto c = connect();
    add_rows(*c);
    const host::Statement by_id = {"select SoftName from OV_SoftInfo where softid = ?", {Variant(2L)}};
    const host::Statement broken = {"select nothing from OV_NoSuchTable where softid = ?", {Variant(1L)}};
    const host::Statement top = {"select top 2 SoftName from [OV_SoftInfo] order by Hits desc", {}};
    // Each round reads the batch ahead again; three rounds reach the server engine's direct,
    // prepared and named ways of sending a statement.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const host::Statement batch[] = {by_id, broken, top};
        // Every later Execute with the same text and parameters takes its batched rows once; the
        // failing statement raises only when it is run itself, and the others are unaffected.
        c->read_ahead(batch);
        EXPECT_EQ(c->Execute(top.sql, top.params)->GetString(2, -1, "", ";", ""), "Beta;Gamma;");
        EXPECT_THROW(c->Execute(broken.sql, broken.params), host::ComError);
        // The same text with another value is not the statement read ahead.
        const Variant other[] = {Variant(1L)};
        // The same text with a different value misses the batch and runs normally, returning Alpha
        // instead of the batched Beta.
        EXPECT_EQ(c->Execute(by_id.sql, other)->GetString(2, -1, "", ";", ""), "Alpha;");
        EXPECT_EQ(c->Execute(by_id.sql, by_id.params)->GetString(2, -1, "", ";", ""), "Beta;");
    }
}

// On the server engine the rows come from the batch; a change made through
// the connection afterwards drops them, so its own change is never hidden.
TEST_P(Database, ReadAheadRowsGoWhenTheConnectionWrites) {
    auto c = connect();
    add_rows(*c);
    auto other = connect();
    const host::Statement name = {"select SoftName from OV_SoftInfo where softid = ?", {Variant(1L)}};
    const auto read = [&] { return c->Execute(name.sql, name.params)->GetString(2, -1, "", ";", ""); };
    c->read_ahead(std::span(&name, 1));
    other->Execute("update OV_SoftInfo set SoftName = 'Changed' where softid = 1");
    // On Postgres the first read returns the batched rows, taken before the other connection's
    // update; SQLite returns the change. The batched rows are used once, so the second read is
    // current on both.
    EXPECT_EQ(read(), GetParam() == host::DbEngine::Postgres ? "Alpha;" : "Changed;");
    EXPECT_EQ(read(), "Changed;");  // once only

    c->read_ahead(std::span(&name, 1));
    // A write through the same connection drops its pending batched rows, so the read sees its own
    // change; the same holds for an Update made through a recordset on that connection.
    c->Execute("update OV_SoftInfo set SoftName = 'Again' where softid = 1");
    EXPECT_EQ(read(), "Again;");
    c->read_ahead(std::span(&name, 1));
    auto rs = std::make_shared<Recordset>();
    rs->Open("select * from OV_SoftInfo where softid = 1", std::static_pointer_cast<host::Connection>(c->shared_from_this()),
             Recordset::Keyset, Recordset::Optimistic);
    rs->set_field(Variant("SoftName"), Variant("By recordset"));
    rs->Update();
    EXPECT_EQ(read(), "By recordset;");
}

ORVANE_ON_BOTH_ENGINES(Database);

TEST(DatabasePool, LostServerConnectionIsDroppedAndTheNextOneWorks) {
    const char* admin = std::getenv("ORVANE_TEST_PG");
    // Needs a live Postgres connection string and skips when none is given.
    if (!admin || !*admin) GTEST_SKIP() << "ORVANE_TEST_PG not set";
    testing_support::TempDir dir;
    host::DbPools pools(dir.path().string());
    {
        auto lease = pools.acquire(admin);
        const long pid = lease->execute("select pg_backend_pid()", {}).rows[0][0].to_long();
        // A second connection ends the backend serving the lease, so the next statement on the
        // lease fails and it reports itself unhealthy.
        host::open_postgres(admin)->execute("select pg_terminate_backend(" + std::to_string(pid) + ")", {});
        EXPECT_THROW(lease->execute("select 1", {}), host::ComError);
        EXPECT_FALSE(lease->healthy());
    }
    // The lease ended at the closing brace; a session marked unhealthy is dropped rather than kept
    // idle, so the next acquire opens a new one that works.
    EXPECT_EQ(pools.idle_count(admin), 0u);  // the broken session was not kept
    auto fresh = pools.acquire(admin);
    EXPECT_EQ(fresh->execute("select 1", {}).rows[0][0].to_long(), 1);
}
