// admin_link.asp: the friend links back end.
#include <gtest/gtest.h>

#include <map>

#include "site/page_call.h"
#include "site/page_table.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Fixture for the friend links page. Links added through add() are remembered by their test
// number, so listings can be read back as those numbers.
class LinkBackend : public testing_support::SitePageTest {
protected:
    // A new site's first page writes its own start-up rows; the marks below
    // are the page's own.
    void SetUp() override {
        // The first run writes the site's start-up rows, and clearing OV_StaleInput afterwards
        // leaves only marks made by the tests.
        SitePageTest::SetUp();
        admin(page());
        sql("delete from OV_StaleInput");
    }
    // Runs admin_link.asp as the server does (what it changed recorded for
    // publishing), by a super administrator unless another session is given.
    std::string admin(const RequestBuilder& req, std::shared_ptr<host::Session> session = nullptr) {
        ctx = host.context(req, session ? std::move(session) : admin_session("root", 1));
        // Looks the page up in the page table and runs it inside recording_changes, so its changes
        // are noted in OV_StaleInput.
        const auto page = site::find_page("/admin/admin_link.asp");
        EXPECT_TRUE(page.has_value());
        host::run_page(*ctx, [&] {
            site::recording_changes(*ctx, *page, [&] { ctx->create_object(page->prog_id)->call(page->entry); });
        });
        return host.output().text;
    }
    static RequestBuilder page(const std::string& query = "") {
        // The Referer carries page=2, and the order and ticked-link actions redirect back to it.
        return RequestBuilder("/admin/admin_link.asp").query(query).header("Referer", "admin_link.asp?page=2");
    }
    // The posted link form, with `changes` to its fields.
    static std::string link_form(const std::map<std::string, std::string>& changes = {}) {
        // Returns a valid form tail in field-name order, each field prefixed with '&'; changes
        // replace or add fields.
        std::map<std::string, std::string> fields = {{"Linkname", "友站"}, {"lurl", "https://friend.example/"},
                                                     {"readme", "好站"},   {"islogo", "0"},
                                                     {"image1", ""},       {"orders", "3"},
                                                     {"isLock", "0"}};
        for (const auto& [name, value] : changes) fields[name] = value;
        std::string out;
        for (const auto& [name, value] : fields) out += "&" + name + "=" + host::url_encode(value);
        return out;
    }
    void add(int id, const std::string& name, int order, int locked = 0, int is_logo = 0,
             const std::string& logo = "") {
        const host::Variant values[] = {
            host::Variant(name),  host::Variant("http://" + std::to_string(id) + ".example/"),
            host::Variant(logo),  host::Variant(is_logo),
            host::Variant(order), host::Variant(locked)};
        connect()->Execute(
            "insert into OV_Link (Linkname, readme, lurl, logo, islogo, orders, isLock) "
            "values (?, '', ?, ?, ?, ?, ?)",
            values);
        // Takes the largest linkid as the one just inserted, which holds while tests add rows one
        // at a time.
        ids_[id] = value("select max(linkid) from OV_Link");
    }
    std::string id(int n) { return ids_.at(n); }
    std::string row(const std::string& id) {
        auto rs = connect()->Execute(
            "select Linkname, readme, lurl, logo, islogo, orders, isLock from OV_Link "
            "where linkid = " +
            id);
        return rs->eof() ? "<no row>" : rs->GetString(2, -1, "|", "", "");
    }
    // The names in the order the list shows them.
    std::vector<std::string> listed(const std::string& out) {
        // Finds each known link's checkbox in the output and orders the test numbers by position;
        // the trailing space keeps id 1 from matching 12.
        std::vector<std::string> names;
        for (const auto& [n, id] : ids_)
            if (const auto at = out.find("name=linkid value=" + id + " "); at != std::string::npos)
                names.emplace_back(std::to_string(n) + "@" + std::to_string(at));
        // Entries are "n@offset", and sorting compares the numeric offsets before the suffix is
        // cut off; checkboxes at 900 and 400 for links 1 and 2 give {2, 1}.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::stol(a.substr(a.find('@') + 1)) < std::stol(b.substr(b.find('@') + 1));
        });
        for (auto& n : names) n = n.substr(0, n.find('@'));
        return names;
    }
    // True when some run has marked the links input as changed.
    bool links_marked() { return value("select count(*) from OV_StaleInput where input = 'links'") != "0"; }

    std::map<int, std::string> ids_;
};

TEST_P(LinkBackend, SuperAdministratorsOnly) {
    // Ordinary administrators get a refusal instead of the list, whatever rights they hold.
    const std::string out = admin(page(), admin_session("ed", 0, "01,03,04,11,53,54,55,64,66"));
    EXPECT_TRUE(has(out, "您没有管理友情链接的权限")) << out;
    EXPECT_FALSE(has(out, "友情链接管理"));
    // A save by one of them stores nothing.
    admin(page().form("action=save" + link_form()), admin_session("ed", 0, "01,03,04"));
    EXPECT_EQ(value("select count(*) from OV_Link"), "0");
    admin(page(), admin_session("", 0));
    EXPECT_TRUE(has(error_message(), "您没有进入本页面的权限")) << redirect();

    const std::string listed = admin(page());
    EXPECT_TRUE(has(listed, "<th colspan=7>友情链接管理</th>")) << listed;
    EXPECT_TRUE(has(listed, "还没有找到任何友情链接！"));
    EXPECT_TRUE(has(listed, "<a href=\"?action=add\">添加友情链接</a>"));
}

TEST_P(LinkBackend, AddStoresTheLinkAsTypedAndMarksTheLinks) {
    // Markup, both quote kinds and an already-escaped entity test escaping on output and no
    // escaping in storage.
    const std::string hostile = "<script>alert(1)</script>\"'&amp;";
    const std::string form = admin(page("action=add"));
    for (const char* piece : {"<input type=hidden name=action value=\"save\">", "<th colspan=2>添加友情链接</th>",
                              "name=\"image1\"", "id=\"image1\"", "src=\"upfile.asp?type=image&amp;upnum=1\"",
                              "name=\"orders\" size=6 value=\"1\"", "name=\"ov_token\""})
        EXPECT_TRUE(has(form, piece)) << piece << "\n" << form;

    const std::string out = admin(page().form(
        "action=save" +
        link_form(
            {{"Linkname", hostile}, {"readme", hostile}, {"islogo", "1"}, {"image1", "/UploadPic/2024/logo.gif"}})));
    // The success message escapes the name once, so the stored &amp; shows as &amp;amp;.
    EXPECT_TRUE(has(out, "<li>添加友情链接 &lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;amp; 成功!</li>"))
        << out;
    const std::string id = value("select max(linkid) from OV_Link");
    // The link is stored exactly as typed, not escaped, with the logo address kept for a logo
    // link.
    EXPECT_EQ(row(id), hostile + "|" + hostile + "|https://friend.example/|/UploadPic/2024/logo.gif|1|3|0");
    EXPECT_TRUE(links_marked());

    // Shown escaped in the list and in the form.
    const std::string list = admin(page());
    EXPECT_FALSE(has(list, "<script>alert")) << list;
    EXPECT_TRUE(has(list, "&lt;script&gt;alert(1)&lt;/script&gt;")) << list;
    EXPECT_TRUE(has(list, "<img src=\"/UploadPic/2024/logo.gif\" height=31 width=88"));
    EXPECT_TRUE(has(list, "<a href=\"https://friend.example/\" target=_blank>"));
    const std::string edit = admin(page("action=edit&id=" + id));
    EXPECT_TRUE(has(edit, "value=\"&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;amp;\"")) << edit;
    EXPECT_FALSE(has(edit, "<script>alert"));
    // The next link is offered the next order number.
    EXPECT_TRUE(has(admin(page("action=add")), "name=\"orders\" size=6 value=\"4\""));
}

TEST_P(LinkBackend, RefusedFormsStoreNothing) {
    struct Case {
        std::map<std::string, std::string> changes;
        const char* message;
    } cases[] = {
        {{{"Linkname", " "}}, "网站名称不能为空！"},
        {{{"Linkname", std::string(51, 'a')}}, "网站名称不能超过50个字符！"},
        {{{"lurl", ""}}, "网站地址不能为空！"},
        {{{"lurl", "javascript:alert(1)"}}, "网站地址只能以"},
        {{{"lurl", "JavaScript:alert(1)"}}, "网站地址只能以"},
        {{{"lurl", "java\tscript:alert(1)"}}, "网站地址只能以"},
        {{{"lurl", "//evil.example/"}}, "网站地址只能以"},
        {{{"lurl", "data:text/html,<script>x</script>"}}, "网站地址只能以"},
        {{{"islogo", "2"}}, "链接类型选择错误！"},
        {{{"islogo", "1"}, {"image1", ""}}, "图片链接需要填写LOGO地址！"},
        {{{"image1", "javascript:alert(1)"}}, "LOGO地址只能以"},
        {{{"islogo", "1"}, {"image1", "vbscript:x"}}, "LOGO地址只能以"},
        {{{"orders", "1 or 1=1"}}, "排序必须填写整数！"},
        {{{"isLock", ""}}, "状态选择错误！"},
    };
    // Each case spoils one field of a valid link, and it must be refused without storing anything
    // or marking the links.
    for (const auto& c : cases) {
        const std::string out = admin(page().form("action=save" + link_form(c.changes)));
        EXPECT_TRUE(has(out, c.message)) << c.message << "\n" << out;
        EXPECT_FALSE(has(out, "成功!")) << c.message;
    }
    EXPECT_EQ(value("select count(*) from OV_Link"), "0");
    EXPECT_FALSE(links_marked());
    // Site-relative addresses are fine.
    admin(page().form("action=save" + link_form({{"lurl", "/partners.html"}})));
    // A site-relative address passes the address check.
    EXPECT_EQ(value("select lurl from OV_Link"), "/partners.html");
}

TEST_P(LinkBackend, ModifyChangesTheLinkAndIsPostedOnly) {
    add(1, "旧名", 5);
    const std::string form = admin(page("action=edit&id=" + id(1)));
    for (const std::string& piece : {std::string("<input type=hidden name=action value=\"modify\">"),
                                     "<input type=hidden name=id value=\"" + id(1) + "\">",
                                     std::string("name=\"Linkname\" size=40 maxlength=50 value=\"旧名\""),
                                     std::string("name=\"orders\" size=6 value=\"5\"")})
        EXPECT_TRUE(has(form, piece)) << piece << "\n" << form;

    // A followed link changes nothing.
    admin(page("action=modify&id=" + id(1) + link_form({{"Linkname", "新名"}})));
    // Fields sent in the query of a GET do nothing.
    EXPECT_EQ(row(id(1)), "旧名||http://1.example/||0|5|0");
    // A posted modify replaces every field with the form's values, including readme, address and
    // order.
    admin(page().form("action=modify&id=" + id(1) + link_form({{"Linkname", "新名"}, {"isLock", "1"}})));
    EXPECT_EQ(row(id(1)), "新名|好站|https://friend.example/||0|3|1");
    EXPECT_TRUE(links_marked());

    // A missing id, a non-numeric one and an empty one are refused for both modify and edit.
    for (const char* missing : {"99999", "1 or 1=1", ""}) {
        const std::string out =
            admin(page().form(std::string("action=modify&id=") + host::url_encode(missing) + link_form()));
        EXPECT_TRUE(has(out, "找不到要修改的友情链接")) << missing;
        EXPECT_TRUE(
            has(admin(page(std::string("action=edit&id=") + host::url_encode(missing))), "找不到要编辑的友情链接"))
            << missing;
    }
}

TEST_P(LinkBackend, OrderLockUnlockAndDeleteTheTickedLinks) {
    add(1, "甲", 3);
    add(2, "乙", 1);
    add(3, "丙", 2);
    const std::string list = admin(page());
    // The list orders by the orders column: 乙 (1), 丙 (2), 甲 (3).
    EXPECT_EQ(listed(list), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_TRUE(has(list, "<input type=text name=order" + id(2) + " value=\"1\" size=4 form=selform>")) << list;
    EXPECT_TRUE(has(list, "formaction=\"admin_link.asp?action=order\""));

    // New order numbers for the listed rows; one bad number stores none.
    const std::string listed_ids = host::url_encode(id(1) + "," + id(2) + "," + id(3));
    // Link 2's order is "x", so links 1 and 3 keep their old numbers too.
    admin(page("action=order")
              .form("listed=" + listed_ids + "&order" + id(1) + "=1&order" + id(2) + "=x&order" + id(3) + "=0"));
    EXPECT_EQ(listed(admin(page())), (std::vector<std::string>{"2", "3", "1"}));
    // With 1, 9 and 0 the order becomes 丙 (0), 甲 (1), 乙 (9), and the redirect returns to the
    // Referer.
    admin(page("action=order")
              .form("listed=" + listed_ids + "&order" + id(1) + "=1&order" + id(2) + "=9&order" + id(3) + "=0"));
    EXPECT_EQ(redirect(), "admin_link.asp?page=2");
    EXPECT_EQ(listed(admin(page())), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_TRUE(links_marked());
    // The home page shows them in that order.
    set_settings({{17, "1"}});
    // Cached output is dropped so FriendLink renders from the new order.
    clear_cache();
    ctx = host.context(RequestBuilder("/index.asp"));
    std::string shown;
    host::run_page(*ctx, [&] { shown = ctx->create_object("OrvaneAsp.Create_SoftIndex")->call("FriendLink").text(); });
    EXPECT_LT(shown.find(">丙<"), shown.find(">甲<")) << shown;
    EXPECT_LT(shown.find(">甲<"), shown.find(">乙<")) << shown;

    struct Case {
        std::string form;
        const char* condition;
        std::string expected;
    } cases[] = {
        {"type=lock&linkid=" + host::url_encode(id(1) + ", " + id(2)), "isLock = 1", id(1) + "," + id(2)},
        {"type=unlock&linkid=" + id(2), "isLock = 1", id(1)},
        {"type=del&linkid=" + id(1), "1 = 1", id(2) + "," + id(3)},
    };
    // Each case clears the marks, posts one operation on the ticked links, then checks the rows
    // matching its condition and the new links mark.
    for (const auto& c : cases) {
        sql("delete from OV_StaleInput");
        admin(page().form(c.form));
        EXPECT_EQ(redirect(), "admin_link.asp?page=2") << c.form;
        auto rs =
            connect()->Execute(std::string("select linkid from OV_Link where ") + c.condition + " order by linkid");
        // With an empty column separator and a comma row separator, the ids end in a trailing
        // comma, which is dropped next.
        std::string ids = rs->eof() ? "" : rs->GetString(2, -1, "", ",", "");
        if (!ids.empty() && ids.back() == ',') ids.pop_back();
        EXPECT_EQ(ids, c.expected) << c.form;
        EXPECT_TRUE(links_marked()) << c.form;
    }
    // A followed link changes nothing; an unknown operation is refused.
    admin(page("type=del&linkid=" + id(2)));
    // The GET delete above and this GET order change nothing, and an unknown type is refused.
    admin(page("action=order&listed=" + id(2) + "&order" + id(2) + "=7"));
    EXPECT_TRUE(has(admin(page().form("type=drop&linkid=" + id(2))), "请选择要执行的操作！"));
    // Link 2 is still unlocked and keeps order 9 from the post above.
    EXPECT_EQ(row(id(2)), "乙||http://2.example/||0|9|0");
}

TEST_P(LinkBackend, SearchAndPages) {
    // Odd test numbers get 单站 names and even ones get 双站 names.
    for (int i = 1; i <= 23; ++i) add(i, i % 2 ? "单站" + std::to_string(i) : "双站" + std::to_string(i), i);
    // Twenty rows per page put 20 on the first page and 3 on the second.
    EXPECT_EQ(listed(admin(page())).size(), 20u);
    EXPECT_EQ(listed(admin(page("page=2"))).size(), 3u);
    // Matches the 11 even-numbered links, 2 to 22.
    EXPECT_EQ(listed(admin(page("keyword=%CB%AB%D5%BE"))).size(), 11u);  // "双站"
    // A quoted condition is searched as text and matches nothing.
    EXPECT_EQ(listed(admin(page("keyword=x%27+or+%271%27%3D%271"))).size(), 0u);
    EXPECT_TRUE(has(admin(page("page=x")), "错误的系统参数!请输入整数"));
}

ORVANE_ON_BOTH_ENGINES(LinkBackend);

}  // namespace
