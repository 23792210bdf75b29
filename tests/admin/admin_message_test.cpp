// admin_message.asp: the announcements back end.
#include <gtest/gtest.h>

#include <map>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Each admin() run builds a new context and a new administrator session for the request, so the
// steps of one test share only the database rows and never session values.
class MessageBackend : public testing_support::SitePageTest {
protected:
    // Runs admin_message.asp for an administrator with the announcement right.
    std::string admin(RequestBuilder req, const std::string& purview = "04") {
        // The session is for ed with flag 0 and the given purview string. ctx is a fixture member,
        // so it stays alive after the call for the checks that follow the run.
        ctx = host.context(req, admin_session("ed", 0, purview));
        // The page is driven by creating the OrvaneAsp.Admin_Message object and calling
        // Init_Message inside host::run_page, and its text output is returned after that.
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Message")->call("Init_Message"); });
        return host.output().text;
    }
    // A request of the page, coming from the list's second page.
    static RequestBuilder page(const std::string& query = "") {
        // This Referer is where the batch operations are expected to send the browser back to,
        // which is why those tests expect a redirect to exactly admin_message.asp?page=2.
        return RequestBuilder("/admin/admin_message.asp").query(query).header("Referer", "admin_message.asp?page=2");
    }
    // Single quotes in title and content are doubled so they stay inside their SQL literals. The
    // writer is fixed, and columns not listed, such as hits and isUpdate, take the table's
    // defaults.
    void add(int id, const std::string& title, int statid = 0, int top = 0,
             const std::string& time = "2024-01-01 00:00:00", const std::string& content = "正文") {
        sql("insert into OV_Message (id, title, content, writer, statid, isTop, postime) values (" + std::to_string(id) +
            ", '" + host::replace_all(title, "'", "''") + "', '" + host::replace_all(content, "'", "''") + "', '站长', " +
            std::to_string(statid) + ", " + std::to_string(top) + ", '" + time + "')");
    }
    // The posted form, with `changes` to its fields.
    static std::string message_form(const std::map<std::string, std::string>& changes = {}) {
        // Starts from a valid announcement whose title and text hold markup and a CR LF, so the
        // stored escaping can be checked. A change overwrites a default or adds a field, and an
        // empty value posts the field empty.
        std::map<std::string, std::string> fields = {
            {"statid", "1"}, {"title", "升级 <b>通知</b>"}, {"content1", "a<b>\r\nc"}, {"writer", "小编"}, {"isTop", "1"}};
        for (const auto& [name, value] : changes) fields[name] = value;
        std::string out;
        // std::map keeps the names sorted, so the fields come out as content1, isTop, statid,
        // title, writer. Each has a leading "&", so the result can follow "action=save" or
        // "action=modify&id=5" directly.
        for (const auto& [name, value] : fields) out += "&" + name + "=" + host::url_encode(value);
        return out;
    }
    std::string row(int id) {
        auto rs = connect()->Execute("select title, statid, content, writer, hits, isTop, isUpdate from OV_Message "
                                     "where id = " + std::to_string(id));
        // One row comes back as title|statid|content|writer|hits|isTop|isUpdate, with "|" between
        // columns and nothing after the last; a missing row gives "<no row>".
        return rs->eof() ? "<no row>" : rs->GetString(2, -1, "|", "", "");
    }
    // Ids in the order the list shows them.
    static std::vector<int> listed(const std::string& out) {
        std::vector<int> ids;
        const std::string mark = "name=selMessageid value=";
        // Each listed row has one checkbox with this marker. std::stoi reads the digits after it
        // and stops at the first other character, so ids come out in page order.
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
            ids.push_back(std::stoi(out.substr(at + mark.size())));
        return ids;
    }
    static std::size_t count(const std::string& text, const std::string& piece) {
        std::size_t n = 0;
        // The search restarts one character after each match, so overlapping pieces count too:
        // "aa" occurs twice in "aaa".
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    }
    std::string ids_where(const std::string& condition) {
        auto rs = connect()->Execute("select id from OV_Message where " + condition + " order by id");
        // The row delimiter "," leaves a comma after the last id, which is removed below. Three
        // rows give "1,3,4", and no rows give an empty string.
        std::string ids = rs->eof() ? "" : rs->GetString(2, -1, "", ",", "");
        if (!ids.empty() && ids.back() == ',') ids.pop_back();
        return ids;
    }
};

TEST_P(MessageBackend, NeedsTheAnnouncementRight) {
    // The purview "11,01" lacks 04 and is refused. "11, 04" passes, so a space after a comma does
    // not hide a right, and an empty table still renders a complete page with its notice.
    admin(page(), "11,01");
    EXPECT_TRUE(has(error_message(), "确认身份失败")) << redirect();
    const std::string out = admin(page(), "11, 04");
    EXPECT_TRUE(redirect().empty());
    EXPECT_TRUE(has(out, "<th colspan=5>公告管理</th>")) << out;
    EXPECT_TRUE(has(out, "还没有找到任何公告信息！"));
    EXPECT_TRUE(has(out, "</body></html>"));
}

TEST_P(MessageBackend, ListPages) {
    // 41 rows with one time make three pages of 20, 20 and 1, and with equal times the test
    // expects the highest id first. page=9 is past the end and shows the last page, which holds
    // only id 1, while page=0 shows the first page.
    for (int i = 1; i <= 41; ++i) add(i, "公告" + std::to_string(i), 0, 0, "2024-01-01 00:00:00");
    struct Case {
        const char* query;
        std::size_t rows;
        int first;
        const char* position;
    } cases[] = {
        {"", 20, 41, "<font color=red>1</font>/3"},
        {"page=2", 20, 21, "<font color=red>2</font>/3"},
        {"page=9", 1, 1, "<font color=red>3</font>/3"},
        {"page=0", 20, 41, "<font color=red>1</font>/3"},
    };
    for (const auto& c : cases) {
        const std::string out = admin(page(c.query));
        const auto ids = listed(out);
        ASSERT_EQ(ids.size(), c.rows) << c.query;
        EXPECT_EQ(ids.front(), c.first) << c.query;
        EXPECT_EQ(count(out, c.position), 2u) << c.query;  // the bar above and below the rows
        EXPECT_TRUE(has(out, "共有公告 <font COLOR=#FF0000><B>41</B></font> 篇")) << c.query;
    }
    // A page number that is not an integer gives the error text and no rows at all.
    const std::string bad = admin(page("page=x"));
    EXPECT_TRUE(has(bad, "错误的系统参数!请输入整数"));
    EXPECT_TRUE(listed(bad).empty());
}

TEST_P(MessageBackend, ListOrderAndSearch) {
    // The rows are chosen so that one is pinned but oldest, one title uses a typographic quote,
    // and one title holds entities already escaped.
    add(1, "版本更新", 1, 0, "2024-01-01 00:00:00", "修复下载");
    add(2, "置顶公告", 0, 1, "2023-01-01 00:00:00", "请注意");
    add(3, "它‘s 更新", 2, 0, "2024-03-01 00:00:00", "下载加速");
    add(4, "&lt;b&gt;标记", 0, 0, "2024-02-01 00:00:00", "无");
    struct Case {
        const char* query;
        std::vector<int> ids;
    } cases[] = {
        {"", {2, 3, 4, 1}},                              // pinned first, then the newest
        {"keyword=%B8%FC%D0%C2&key=title", {3, 1}},        // "更新" in titles, by time only
        {"keyword=%CF%C2%D4%D8&key=content", {3, 1}},      // "下载" in the text
        {"keyword=%CF%C2%D4%D8", {3, 1}},                  // title or text
        {"keyword=%D7%A2%D2%E2&key=title", {}},            // "注意" is only in a text
        {"keyword=%CB%FC%27s", {3}},                       // "它's" searches for "它‘s"
        {"keyword=%3Cb%3E", {4}},                          // "<b>" as it is stored
        {"keyword=x%27+or+%271%27%3D%271", {}},            // a quote cannot change the statement
    };
    // listed() keeps page order, so each comparison checks both which rows match and the order
    // they are in.
    for (const auto& c : cases) EXPECT_EQ(listed(admin(page(c.query))), c.ids) << c.query;

    const std::string out = admin(page());
    // The pinned row gets the pin icon and a link to the public Message.asp page, and the other
    // three rows each get the folder icon.
    EXPECT_TRUE(has(out, "<img src=\"images/istop.gif\" width=15 height=17 alt=\"置顶的影片\" border=0> "
                         "<a href=\"../Message.asp?id=2\" target=_blank>置顶公告</a>"));
    EXPECT_EQ(count(out, "images/folder.gif"), 3u);
    // Positions 2 and 1 show their labels, dates appear without leading zeros (2024-03-01 as
    // 2024-3-1), and the edit link's tooltip repeats the title.
    for (const char* piece : {"<td class=forumRow align=center>文章首页</td><td class=forumRow align=center>2024-3-1</td>",
                              "<a href=\"?action=edit&id=1\" title=\"点击修改：版本更新\">编 辑</a>",
                              "<td class=forumRow align=center>下载首页</td>"})
        EXPECT_TRUE(has(out, piece)) << piece;
}

TEST_P(MessageBackend, Forms) {
    // The add form fills the writer from the session's name and selects position 0 and no pin.
    // With the editor setting off, it gives a plain textarea and no choice to update the time.
    const std::string blank = admin(page("action=add"));
    for (const char* piece :
         {"<div onkeydown=CtrlEnter()>", "<input type=hidden name=action value=\"save\">", "<th colspan=2>添加公告</th>",
          "<option value=\"0\" selected>≡所有位置≡</option>", "name=\"writer\" size=35 value=\"ed\"",
          "<input type=radio name=isTop value=\"0\" checked> 取消置顶", "<textarea name=content1",
          "onclick=\"ClearReset()\"", "onclick=\"checklength(document.myform)\"", "area.value.replace(/<br>/gi"})
        EXPECT_TRUE(has(blank, piece)) << piece;
    EXPECT_FALSE(has(blank, "updatetime"));
    EXPECT_FALSE(has(blank, "WBTB_Container"));

    // Stored text that would leave its attribute or the text area stays inside.
    add(7, "A&quot;B&lt;i&gt;\"><script>", 2, 1, "2024-01-01 00:00:00", "x</textarea><script>alert(1)</script>");
    // add() always stores its fixed writer, so a writer holding markup has to be set afterwards.
    sql("update OV_Message set writer = '\"><img src=x>' where id = 7");
    // In the edit form each stored value is escaped for its place. The raw quote and angle
    // brackets in A&quot;B&lt;i&gt;"><script> become &quot;, &gt; and &lt;, while the entities
    // already there are kept as they are.
    const std::string filled = admin(page("action=edit&id=7"));
    for (const char* piece :
         {"<input type=hidden name=action value=\"modify\">", "<input type=hidden name=id value=\"7\">",
          "<th colspan=2>编辑公告</th>", "<option value=\"2\" selected>≡文章首页≡</option>",
          "name=\"title\" size=50 value=\"A&quot;B&lt;i&gt;&quot;&gt;&lt;script&gt;\"",
          "name=\"writer\" size=35 value=\"&quot;&gt;&lt;img src=x&gt;\"",
          "x&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;</textarea>",
          "<input type=radio name=isTop value=\"1\" checked> 设为置顶", "name=updatetime value=\"yes\">更新时间"})
        EXPECT_TRUE(has(filled, piece)) << piece << "\n" << filled;
    EXPECT_FALSE(has(filled, "<script>alert"));

    // With the editor on, the editor starts from the stored text in the field "body".
    set_settings({{19, "1"}});
    // The settings change between runs, and the cache is cleared so the next run sees the editor
    // setting.
    clear_cache();
    const std::string rich = admin(page("action=edit&id=7"));
    EXPECT_TRUE(has(rich, "<input type=hidden name=content1 id=body value=\"x&lt;/textarea&gt;&lt;script&gt;alert(1)"
                          "&lt;/script&gt;\">"));
    EXPECT_TRUE(has(rich, "WBTB_Container"));
    EXPECT_FALSE(has(rich, "<textarea name=content1"));

    // An unknown id, an id followed by more SQL text, and no id at all each give the not-found
    // message and no form.
    for (const char* query : {"action=edit&id=99", "action=edit&id=7%20or%201=1", "action=edit"}) {
        const std::string missing = admin(page(query));
        EXPECT_TRUE(has(missing, "<li>找不到要编辑的公告，它可能已被删除！</li>")) << query;
        EXPECT_FALSE(has(missing, "name=myform method=post action=\"admin_message.asp\">\r\n<input")) << query;
    }
}

// Each case posts the full valid form with one or two fields changed. With both statid and title
// empty only the position message shows, so the checks stop at the first failure.
TEST_P(MessageBackend, SaveChecksTheFormFirst) {
    struct Case {
        std::map<std::string, std::string> changes;
        const char* message;
    } cases[] = {
        {{{"statid", ""}, {"title", ""}}, "<li>显示位置不能为空！</li>"},  // the first failing check only
        {{{"statid", "3"}}, "<li>显示位置选择错误！</li>"},
        {{{"statid", "1 or 1=1"}}, "<li>显示位置选择错误！</li>"},
        {{{"title", ""}}, "<li>公告标题不能为空！</li>"},
        {{{"content1", ""}}, "<li>公告内容不能为空！</li>"},
        {{{"isTop", "2"}}, "<li>是否置顶选择错误！</li>"},
        {{{"isTop", ""}}, "<li>是否置顶选择错误！</li>"},
    };
    for (const auto& c : cases) {
        const std::string out = admin(page().form("action=save" + message_form(c.changes)));
        EXPECT_TRUE(has(out, std::string("<b>　　产生错误的可能原因：</b><BR>") + c.message + "</td>")) << c.message;
        EXPECT_FALSE(has(out, "成功!"));
    }
    // After every refusal, not a single row has been written.
    EXPECT_EQ(value("select count(*) from OV_Message"), "0");
}

TEST_P(MessageBackend, SaveStoresTheAnnouncement) {
    // Saving escapes the title, with a space becoming &nbsp;, and turns the text's line break into
    // <BR>, as the expected row shows. hits starts at 0 and isUpdate comes out 1, and the refresh
    // returns to the add form.
    const std::string out = admin(page().form("action=save" + message_form()));
    EXPECT_TRUE(has(out, "<li>添加 升级&nbsp;&lt;b&gt;通知&lt;/b&gt; 成功!</li>")) << out;
    EXPECT_TRUE(has(out, "<meta http-equiv=\"refresh\" content=\"2;url='admin_message.asp?action=add'\">"));
    const std::string id = value("select id from OV_Message");
    EXPECT_EQ(row(std::stoi(id)), "升级&nbsp;&lt;b&gt;通知&lt;/b&gt;|1|a&lt;b&gt;<BR>&nbsp;c|小编|0|1|1");
    EXPECT_NE(value("select postime from OV_Message"), "");

    // With the editor on the text is stored as posted.
    set_settings({{19, "1"}});
    clear_cache();
    // With the editor setting on, the content keeps its markup unescaped. The "id <>" condition
    // picks the row added by this second save.
    admin(page().form("action=save" + message_form({{"content1", "<p>a<b>x</b></p>"}})));
    EXPECT_EQ(value("select content from OV_Message where id <> " + id), "<p>a<b>x</b></p>");
}

TEST_P(MessageBackend, ModifyKeepsTheTimeUnlessAsked) {
    // The row starts with hits 9 and an old time. Modifying replaces title, position, text, writer
    // and pin, keeps hits and the time, and returns to the list.
    add(5, "旧标题", 0, 0, "2020-05-05 10:00:00");
    sql("update OV_Message set hits = 9 where id = 5");
    const std::string time = value("select postime from OV_Message");
    const std::string out = admin(page().form("action=modify&id=5" + message_form({{"isTop", "0"}})));
    EXPECT_TRUE(has(out, "<li>修改 升级&nbsp;&lt;b&gt;通知&lt;/b&gt; 成功!</li>")) << out;
    EXPECT_TRUE(has(out, "<meta http-equiv=\"refresh\" content=\"2;url='admin_message.asp'\">"));
    EXPECT_EQ(row(5), "升级&nbsp;&lt;b&gt;通知&lt;/b&gt;|1|a&lt;b&gt;<BR>&nbsp;c|小编|9|0|1");
    EXPECT_EQ(value("select postime from OV_Message"), time);

    // Only updatetime=yes makes the modify step set a new time.
    admin(page().form("action=modify&id=5&updatetime=yes" + message_form()));
    EXPECT_NE(value("select postime from OV_Message"), time);

    // An unknown id, an id with SQL after it, and an empty id all fail as not found, and the title
    // they post is never stored.
    for (const char* id : {"99", "5 or 1=1", ""}) {
        const std::string missing = admin(page().form(std::string("action=modify&id=") + host::url_encode(id) +
                                                      message_form({{"title", "别的"}})));
        EXPECT_TRUE(has(missing, "<li>找不到要修改的公告，它可能已被删除！</li>")) << id;
        EXPECT_FALSE(has(missing, "成功!")) << id;
    }
    EXPECT_EQ(value("select count(*) from OV_Message where title = '别的'"), "0");
}

TEST_P(MessageBackend, OperationsOnTheTickedAnnouncementsArePostedOnly) {
    // Each case runs on the state the case before it left. Pinning 1 and 3 skips the x, unpinning
    // 3 then leaves only 1 pinned, and deleting 2 and 4 leaves 1 and 3.
    for (int id = 1; id <= 4; ++id) add(id, "公告" + std::to_string(id));
    struct Case {
        const char* form;
        const char* condition;  // the rows it must hold for afterwards
        const char* expected;
    } cases[] = {
        {"type=isTop&selMessageid=1%2C+3%2C+x", "isTop = 1", "1,3"},
        {"type=noTop&selMessageid=3", "isTop = 1", "1"},
        {"type=del&selMessageid=2%2C+4", "1 = 1", "1,3"},
    };
    for (const auto& c : cases) {
        // After a posted operation the page redirects to the Referer set by page().
        admin(page().form(c.form));
        EXPECT_EQ(redirect(), "admin_message.asp?page=2") << c.form;
        EXPECT_EQ(ids_where(c.condition), c.expected) << c.form;
    }

    // A followed link changes nothing and shows the list.
    const std::string linked = admin(page("type=del&selMessageid=1"));
    EXPECT_TRUE(redirect().empty());
    EXPECT_EQ(listed(linked).size(), 2u);
    // An unknown operation ends the page; ids that are not ids do nothing.
    const std::string unknown = admin(page().form("type=drop&selMessageid=1"));
    EXPECT_TRUE(has(unknown, "无效参数！"));
    EXPECT_FALSE(has(unknown, "</body></html>"));
    // A list holding something other than ids deletes nothing and does not redirect.
    admin(page().form("type=del&selMessageid=1%29+or+%281%3D1"));
    EXPECT_TRUE(redirect().empty());
    EXPECT_EQ(ids_where("1 = 1"), "1,3");
    // Back to another site's page never: to the list instead.
    admin(page().form("type=isTop&selMessageid=3").header("Referer", "http://evil.example/x"));
    EXPECT_EQ(redirect(), "admin_message.asp");
}

TEST_P(MessageBackend, DeleteAllIsPostedOnly) {
    for (int id = 1; id <= 3; ++id) add(id, "公告" + std::to_string(id));
    // delall as a plain link deletes nothing. Instead, the list offers a button that posts to that
    // address after a confirm prompt.
    const std::string linked = admin(page("action=delall"));
    EXPECT_TRUE(redirect().empty());
    EXPECT_EQ(listed(linked).size(), 3u);
    EXPECT_TRUE(has(linked, "formaction=\"admin_message.asp?action=delall\""));
    EXPECT_TRUE(has(linked, "此操作将删除全部的公告,不能恢复\\n您确定执行此操作吗?"));

    // Posted with any form body, delall removes every row and returns to the Referer.
    admin(page("action=delall").form("selMessageid=1"));
    EXPECT_EQ(redirect(), "admin_message.asp?page=2");
    EXPECT_EQ(value("select count(*) from OV_Message"), "0");
}

ORVANE_ON_BOTH_ENGINES(MessageBackend);

}  // namespace
