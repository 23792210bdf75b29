// admin_replace.asp: bulk text replacement in a chosen column.
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Unlike the announcements fixture, one session lasts the whole test. Later steps read the table,
// column and find text chosen by earlier ones from it, so the steps must run in the order table,
// search, replace.
class ReplaceBackend : public testing_support::SitePageTest {
protected:
    // Runs admin_replace.asp; the steps of one test share a session.
    std::string admin(RequestBuilder req, const std::string& purview = "64") {
        // The purview argument only counts when the session is first made. Later calls reuse
        // session_ whatever purview they pass, until a test resets or replaces it.
        if (!session_) session_ = admin_session("ed", 0, purview);
        ctx = host.context(req, session_);
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Replace")->call("Init_Replace"); });
        return host.output().text;
    }
    static RequestBuilder page(const std::string& query = "") { return RequestBuilder("/admin/admin_replace.asp").query(query); }
    // Steps 2 and 3 for `table`, `column` and `find`; returns the page of step 3.
    std::string search(const std::string& table, const std::string& column, const std::string& find) {
        // Both posts go through the shared session, so the replace() that usually follows acts on
        // the table, column and text chosen here.
        admin(page().form("action=table&TableName=" + table));
        return admin(page().form("action=search&ColumnName=" + column + "&oldString=" + host::url_encode(find)));
    }
    // Posts only the new text; the table, column and find text all come from the session.
    std::string replace(const std::string& with) { return admin(page().form("action=replace&newString=" + host::url_encode(with))); }
    void article(int id, const std::string& title) {
        sql("insert into OV_Article (ID, title) values (" + std::to_string(id) + ", '" + host::replace_all(title, "'", "''") +
            "')");
    }
    // Titles come in ID order, each row ended by "|". The final "|" is dropped, so two rows give
    // "a|b".
    std::string titles() {
        auto rs = connect()->Execute("select title from OV_Article order by ID");
        std::string out = rs->eof() ? "" : rs->GetString(2, -1, "", "|", "");
        if (!out.empty()) out.pop_back();
        return out;
    }
    // Output is lowercased before matching, so a name like OV_Article is found as ov_article
    // whatever case the page prints it in.
    static std::string lowered(const std::string& s) { return host::lower(s); }
    std::shared_ptr<host::Session> session_;
};

TEST_P(ReplaceBackend, NeedsTheRight) {
    // "11,53" lacks the replacement right, so the page is refused.
    admin(page(), "11,53");
    EXPECT_TRUE(has(error_message(), "确认身份失败")) << redirect();
}

TEST_P(ReplaceBackend, OffersOnlyContentTablesAndTheirTextColumns) {
    const std::string tables = lowered(admin(page()));
    EXPECT_TRUE(has(tables, "<th colspan=1>数据库批量替换管理——选择数据表名</th>")) << tables;
    EXPECT_TRUE(has(tables, "<input type=hidden name=action value=\"table\">"));
    for (const char* offered : {"ov_article", "ov_softinfo", "ov_message"})
        EXPECT_TRUE(has(tables, std::string("<option value=\"") + offered + "\"")) << offered;
    // None of the internal tables may appear. "ov_admin\"" ends with the quote, so only that exact
    // name is looked for, not a longer name starting with it.
    for (const char* internal : {"ov_schemaversion", "ov_admin\"", "ov_loginfo", "ov_staleinput", "ov_publishstate",
                                 "ov_generatorlease", "trigram_", "sqlite_"})
        EXPECT_FALSE(has(tables, internal)) << internal;

    // A table named in mixed case is accepted and shown selected. Only its text columns are
    // offered, not numeric or time ones such as id, hits and infotime.
    const std::string columns = lowered(admin(page().form("action=table&TableName=ov_ARTICLE")));
    EXPECT_TRUE(has(columns, "数据库批量替换管理——选择字段名输入查找内容"));
    EXPECT_TRUE(has(columns, "<select name=tablename><option value=\"ov_article\" selected>")) << columns;
    for (const char* text : {"title", "content", "writer"})
        EXPECT_TRUE(has(columns, std::string("<option value=\"") + text + "\"")) << text;
    for (const char* other : {"\"id\"", "\"hits\"", "\"infotime\""}) EXPECT_FALSE(has(columns, other)) << other;
    EXPECT_TRUE(has(columns, "<input type=hidden name=action value=\"search\">"));

    // Names the page does not offer are refused, whatever they hold.
    for (const char* table : {"OV_Admin", "OV_SchemaVersion", "OV_Article%5D%3B+drop+table+OV_Article%3B--", ""}) {
        const std::string out = admin(page().form(std::string("action=table&TableName=") + table));
        EXPECT_TRUE(has(out, "<li>没有这个数据表，请重新选择！</li>")) << table;
        EXPECT_FALSE(has(out, "name=ColumnName")) << table;
    }
    admin(page().form("action=table&TableName=OV_Article"));
    // With OV_Article chosen, numeric columns, a name carrying more SQL and an unknown name are
    // each refused.
    for (const char* column : {"Hits", "ID", "title%3D1%3B--", "nothing"}) {
        const std::string out = admin(page().form(std::string("action=search&oldString=a&ColumnName=") + column));
        EXPECT_TRUE(has(out, "<li>这个数据表没有可替换的字段，请重新选择！</li>")) << column;
    }
    // The posted "+" is a single space, which counts as no text to find.
    EXPECT_TRUE(has(admin(page().form("action=search&ColumnName=title&oldString=+")), "<li>请输入要查找的字符！</li>"));
}

TEST_P(ReplaceBackend, FindsAndReplacesTheTextLiterally) {
    article(1, "a%b");
    article(2, "axb");
    article(3, "A%B 100%");
    article(4, "它's_%");
    struct Case {
        const char* find;
        const char* with;
        const char* count;    // rows holding the text
        const char* changed;  // rows the replacement changed
        const char* titles;
    } cases[] = {
        {"%", "％", "3", "3", "a％b|axb|A％B 100％|它's_％"},  // no wildcard: "axb" stays
        {"a", "e", "2", "2", "e％b|exb|A％B 100％|它's_％"},     // case-sensitive
        {"它's", "它‘s", "1", "1", "e％b|exb|A％B 100％|它‘s_％"},  // a quote is text like any other
        {"％", "％", "3", "0", "e％b|exb|A％B 100％|它‘s_％"},      // nothing really changes
        {"zz", "y", "0", "0", "e％b|exb|A％B 100％|它‘s_％"},
    };
    // Each case works on the titles the case before it left. The count is of rows holding the
    // text, not of occurrences: "%" is in rows 1, 3 and 4, twice in row 3, giving 3. Replacing "％"
    // with itself finds 3 rows but changes 0, so only rows whose value differs count as changed.
    for (const auto& c : cases) {
        const std::string found = search("OV_Article", "title", c.find);
        EXPECT_TRUE(has(found, std::string("本次搜索找到了 <b>") + c.count + "</b> 个相关字符串。")) << c.find << "\n" << found;
        EXPECT_TRUE(has(found, "<input type=hidden name=action value=\"replace\">"));
        const std::string done = replace(c.with);
        EXPECT_TRUE(has(done, std::string("<li>批量替换操作成功，共更新了 ") + c.changed + " 条信息！</li>")) << c.find << "\n" << done;
        EXPECT_EQ(titles(), c.titles) << c.find;
    }
}

TEST_P(ReplaceBackend, ShowsTheFindTextEscaped) {
    // The find text shows again in a disabled field, escaped so it stays inside its value
    // attribute.
    const std::string found = search("OV_Article", "title", "\"><script>");
    EXPECT_TRUE(has(found, "value=\"&quot;&gt;&lt;script&gt;\" disabled")) << found;
    EXPECT_FALSE(has(found, "\"><script>"));
}

TEST_P(ReplaceBackend, RowsWithoutAnIdAreAllChanged) {
    for (int id = 1; id <= 3; ++id)
        sql("insert into OV_SoftInfo (softid, SoftName) values (" + std::to_string(id) + ", '" +
            (id < 3 ? "旧名 工具" : "新工具") + "')");
    // Rows 1 and 2 hold the text and row 3 does not, so only the first two change, even though
    // rows here are keyed by softid.
    search("OV_SoftInfo", "SoftName", "旧名");
    EXPECT_TRUE(has(replace("新名"), "共更新了 2 条信息！"));
    auto rs = connect()->Execute("select SoftName from OV_SoftInfo order by softid");
    // This GetString result keeps its trailing "|", unlike titles().
    EXPECT_EQ(rs->GetString(2, -1, "", "|", ""), "新名 工具|新名 工具|新工具|");
}

TEST_P(ReplaceBackend, ReplacesOnlyForAPostedForm) {
    article(1, "旧标题");
    search("OV_Article", "title", "旧");
    // A replacement sent as a link falls back to the first step and changes nothing.
    const std::string linked = admin(page("action=replace&newString=new"));
    EXPECT_TRUE(has(linked, "数据库批量替换管理——选择数据表名"));
    EXPECT_EQ(titles(), "旧标题");
    // A replacement with nothing chosen in this session is refused.
    session_.reset();
    // The call makes a fresh session, so no table is chosen in it.
    EXPECT_TRUE(has(replace("x"), "<li>没有这个数据表，请重新选择！</li>"));
    EXPECT_EQ(titles(), "旧标题");
}

// A table another page keeps to more rights is neither offered nor accepted
// on any step without them, whatever the form or the session names.
TEST_P(ReplaceBackend, TablesOfPagesNeedingMoreRightsNeedThoseRights) {
    // One template row and one admin row, so OV_Template and OV_Admin each hold the value their
    // case searches for.
    add_template(1, "默认模板", "main", "info");
    add_admin("ed", "stored hash", 0, "64");
    // Flag 1 makes a super administrator session. OV_Config is refused to flag 0 whatever the
    // purview, and OV_Template needs 03 besides 64. OV_Admin and OV_SchemaVersion are refused even
    // with flag 1, as if they did not exist.
    struct Case {
        int flag;
        const char* purview;
        const char* table;
        const char* column;
        const char* find;
        const char* refusal;  // empty: allowed
    } cases[] = {
        {0, "64", "OV_Config", "StopReadme", "维护", "只有超级管理员可以修改"},
        {0, "64,03,55", "OV_Config", "StopReadme", "维护", "只有超级管理员可以修改"},
        {1, "", "OV_Config", "StopReadme", "维护", ""},
        {0, "64", "OV_Template", "TempName", "默认", "您没有模板管理的权限"},
        {0, "64, 03", "OV_Template", "TempName", "默认", ""},
        {1, "", "OV_Admin", "username", "ed", "没有这个数据表"},
        {1, "", "OV_SchemaVersion", "applied", "2", "没有这个数据表"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.table) + " " + c.purview;
        // The value read before each case must be back at its end, whether the case was refused or
        // allowed.
        const std::string before = value(std::string("select ") + c.column + " from " + c.table);
        // Each case uses its own session with its flag and purview.
        session_ = admin_session("ed", c.flag, c.purview);
        // An empty refusal string marks a case that must go through.
        const bool allowed = !*c.refusal;
        const std::string option = lowered(std::string("<option value=\"") + c.table + "\"");
        // The table list, the table step, the search step and the replace step are each checked,
        // so a refusal on one step does not stand in for the others.
        EXPECT_EQ(has(lowered(admin(page())), option), allowed) << what;

        const std::string chosen = admin(page().form(std::string("action=table&TableName=") + c.table));
        EXPECT_EQ(has(chosen, "name=ColumnName"), allowed) << what << chosen;
        if (!allowed) {
            EXPECT_TRUE(has(chosen, c.refusal)) << what << chosen;
            // As if chosen earlier, with more rights or by another page.
            session_->set("TableName", host::Variant(c.table));
        }
        const std::string found = admin(page().form(std::string("action=search&ColumnName=") + c.column +
                                                    "&oldString=" + host::url_encode(c.find)));
        EXPECT_EQ(has(found, "本次搜索找到了 <b>1</b> 个相关字符串。"), allowed) << what << found;
        if (!allowed) {
            EXPECT_TRUE(has(found, c.refusal)) << what;
            // For a refused search, the column and find text are put into the session directly so
            // the replace step is checked on its own.
            session_->set("ColumnName", host::Variant(c.column));
            session_->set("oldString", host::Variant(c.find));
        }
        const std::string done = replace("改");
        EXPECT_EQ(has(done, "<li>批量替换操作成功，共更新了 1 条信息！</li>"), allowed) << what << done;
        if (allowed) {
            // An allowed case searches for the new text and puts the old one back, leaving the
            // table as it was for the later cases.
            search(c.table, c.column, "改");
            replace(c.find);  // as it was, for the cases after
        } else {
            EXPECT_TRUE(has(done, c.refusal)) << what << done;
        }
        EXPECT_EQ(value(std::string("select ") + c.column + " from " + c.table), before) << what;
    }
}

TEST_P(ReplaceBackend, ConfigurationChangesShowAtOnce) {
    session_ = admin_session("admin", 1);                       // the settings are the super administrators'
    EXPECT_EQ(kernel(RequestBuilder())->StopReadme, "维护中");  // cached
    // "维护" in "维护中" becomes "升级", so the next kernel read must return "升级中" instead of the value
    // cached before.
    search("OV_Config", "StopReadme", "维护");
    EXPECT_TRUE(has(replace("升级"), "共更新了 1 条信息！"));
    EXPECT_EQ(kernel(RequestBuilder())->StopReadme, "升级中");
}

ORVANE_ON_BOTH_ENGINES(ReplaceBackend);

}  // namespace
