// admin_admin.asp: the administrators back end, and the rights it offers.
#include <gtest/gtest.h>

#include <map>

#include "site/admin_rights.h"
#include "site/page_table.h"
#include "site/password.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Fixture for the administrators page; each test starts with one super administrator, root, and
// has helpers that post the page's form and read OV_Admin rows back as text.
class AdminBackend : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // Flag 1 makes root a super administrator with no rights list, so the row counts below
        // start at one.
        add_admin("root", site::hash_password("rootpass1"), 1);
    }
    // Runs admin_admin.asp, by the super administrator "root" unless another
    // session is given.
    std::string admin(const RequestBuilder& req, std::shared_ptr<host::Session> session = nullptr) {
        // The default session is root's, with flag 1, which matches the row made in SetUp; a
        // non-null session from the caller is used instead.
        return class_page("OrvaneAsp.Admin_Admin", "Init_Admin", req,
                          session ? std::move(session) : admin_session("root", 1));
    }
    static RequestBuilder page(const std::string& query = "") {
        // Every request, whether read or posted, carries the page itself as its Referer, and the
        // delete tests expect their redirect to land on this same address.
        return RequestBuilder("/admin/admin_admin.asp").query(query).header("Referer", "admin_admin.asp");
    }
    // Builds the form tail for save or modify. The defaults describe a valid ordinary
    // administrator, and each entry of changes replaces or adds one field.
    static std::string account_form(const std::map<std::string, std::string>& changes = {}) {
        std::map<std::string, std::string> fields = {{"username", "editor"},
                                                     {"password", "s3cret-pw"},
                                                     {"password2", "s3cret-pw"},
                                                     {"flag", "0"},
                                                     {"purview", "11, 22"}};
        for (const auto& [name, value] : changes) fields[name] = value;
        std::string out;
        // The map keeps fields in name order (flag, password, password2, purview, username), each
        // prefixed with '&', ready to append to "action=save" or "action=modify&id=N".
        for (const auto& [name, value] : fields) out += "&" + name + "=" + host::url_encode(value);
        return out;
    }
    std::string id_of(const std::string& name) {
        // The name is pasted into the SQL between single quotes, so callers pass only plain names
        // without quotes.
        return value("select id from OV_Admin where username = '" + name + "'");
    }
    std::string account(const std::string& name) {
        auto rs = connect()->Execute("select username, flag, purview from OV_Admin where username = '" + name + "'");
        // GetString joins the single row's columns with "|" and no row separator, and a null
        // purview prints empty, so a super administrator reads as "boss|1|"; an absent user gives
        // "<no row>".
        return rs->eof() ? "<no row>" : rs->GetString(2, -1, "|", "", "");
    }
    std::string stored_password(const std::string& name) {
        return value("select password from OV_Admin where username = '" + name + "'");
    }
    std::string error_text(const std::string& out) {
        // Returns the page's error explanation from its marker up to the closing cell, or an empty
        // string when the page reported no error; success checks use it only to print why a save
        // failed.
        const auto at = out.find("产生错误的可能原因：");
        return at == std::string::npos ? "" : out.substr(at, out.find("</td>", at) - at);
    }
};

TEST_P(AdminBackend, SuperAdministratorsOnly) {
    // Flag 0 with nearly every right code still counts as an ordinary administrator, and the page
    // answers with its own refusal text.
    const auto limited = admin_session("ed", 0, "01,03,04,11,13,18,21,22,31,32,33,34,35,36,53,54,55,64,66");
    EXPECT_TRUE(has(admin(page(), limited), "您没有管理管理员的权限"));
    // Nor can he make himself a super administrator, nor anyone else.
    add_admin("ed", site::hash_password("edpass123"), 0, "11");
    // The modify targets ed's own row and asks for flag 1, and the save tries to create a super
    // administrator; both must be ignored.
    admin(page().form("action=modify&id=" + id_of("ed") + account_form({{"username", "ed"}, {"flag", "1"}})), limited);
    admin(page().form("action=save" + account_form({{"flag", "1"}})), limited);
    // ed keeps flag 0 and right 11, and a count of two (root and ed) shows the save created
    // nobody.
    EXPECT_EQ(account("ed"), "ed|0|11");
    EXPECT_EQ(value("select count(*) from OV_Admin"), "2");
    // A session with an empty name is turned away with an error message; the redirect is printed
    // only to explain a failure.
    admin(page(), admin_session("", 0));
    EXPECT_TRUE(has(error_message(), "您没有进入本页面的权限")) << redirect();
}

TEST_P(AdminBackend, AddsAnAdministratorWithTheTickedRights) {
    // The add form offers each right an ordinary administrator can be given, named after the pages
    // it opens, along with the hidden token and a new-password field.
    const std::string form = admin(page("action=add"));
    for (const char* piece :
         {"<th colspan=2>添加管理员</th>", "<input type=hidden name=action value=\"save\">", "name=\"ov_token\"",
          "<input type=password name=password size=30 autocomplete=new-password>", "name=purview value=\"11\">软件管理",
          "name=purview value=\"22\">软件分类、文章分类",
          "name=purview value=\"31\">生成分类页面、生成下载首页、生成RSS和网站地图",
          "name=purview value=\"66\">上传文件"})
        EXPECT_TRUE(has(form, piece)) << piece << "\n" << form;
    for (const char* absent : {"网站设置", "友情链接", "修改密码"}) EXPECT_FALSE(has(form, absent)) << absent;

    // Unknown codes are dropped, known ones kept once, in the rights' order.
    const std::string out = admin(page().form("action=save" + account_form({{"purview", "22, 99, 11,22,' or 1=1"}})));
    // From "22, 99, 11,22,' or 1=1" only known codes survive. 99 and the quoted text vanish, the
    // repeated 22 is stored once, and the order follows the rights table, giving "11,22".
    EXPECT_TRUE(has(out, "<li>添加管理员 editor 成功!</li>")) << error_text(out);
    EXPECT_EQ(account("editor"), "editor|0|11,22");
    // The stored password is a hash that verifies the typed one and rejects a near miss.
    EXPECT_TRUE(site::verify_password("s3cret-pw", stored_password("editor")));
    EXPECT_FALSE(site::verify_password("s3cret-pwx", stored_password("editor")));

    // A super administrator holds every right without a list.
    admin(page().form("action=save" + account_form({{"username", "boss"}, {"flag", "1"}})));
    // Although the form still sends "11, 22", a flag-1 account is stored with an empty rights
    // list.
    EXPECT_EQ(account("boss"), "boss|1|");

    // The list names the rights by their pages and never shows a hash.
    const std::string list = admin(page());
    // Rights are listed by their page labels, joined with a full-width semicolon.
    EXPECT_TRUE(has(list, "<td class=forumRow>软件管理；软件分类、文章分类</td>")) << list;
    EXPECT_TRUE(has(list, "root <font color=#999999>（我）</font>"));
    // The other accounts each get a delete link marked for posting; root's own row has none.
    EXPECT_TRUE(has(list, "action=del&amp;id=" + id_of("editor") + "\" data-post"));
    EXPECT_FALSE(has(list, "action=del&amp;id=" + id_of("root") + "\""));  // not himself
    const std::string edit = admin(page("action=edit&id=" + id_of("editor")));
    // The edit form re-ticks the stored rights, so 22 is checked and 13 is not.
    EXPECT_TRUE(has(edit, "name=purview value=\"22\" checked>")) << edit;
    EXPECT_FALSE(has(edit, "name=purview value=\"13\" checked>"));
    // No stored hash of any account may appear in the list or the edit form.
    for (const std::string& shown : {list, edit})
        for (const char* name : {"root", "editor", "boss"}) EXPECT_FALSE(has(shown, stored_password(name))) << name;
    EXPECT_FALSE(has(list + edit, "$argon2"));
}

TEST_P(AdminBackend, PasswordAndNameRules) {
    // The password "x" is stored as given, not hashed, so a later check can tell whether an edit
    // rewrote it.
    add_admin("Chief", "x", 0, "11");
    struct Case {
        std::map<std::string, std::string> changes;
        const char* message;
    } cases[] = {
        {{{"password", ""}, {"password2", ""}}, "密码不能为空！"},
        {{{"password", "short12"}, {"password2", "short12"}}, "密码不能少于8个字符！"},
        {{{"password2", "s3cret-pX"}}, "两次输入的密码不一致！"},
        {{{"password", "has space1"}, {"password2", "has space1"}}, "密码中含有不允许使用的字符"},
        {{{"username", ""}}, "用户名不能为空！"},
        {{{"username", "<b>x</b>"}}, "用户名中含有不允许使用的字符！"},
        {{{"username", "a'b"}}, "用户名中含有不允许使用的字符！"},
        {{{"username", std::string(21, 'a')}}, "用户名不能超过20个字符！"},
        {{{"username", "chief"}}, "用户名 chief 已经存在，请换一个！"},  // names differ only in case
        {{{"username", "ROOT"}}, "用户名 ROOT 已经存在，请换一个！"},
        {{{"flag", "2"}}, "请选择管理员级别！"},
    };
    // Each case changes one field of an otherwise valid new account, and it must be refused with
    // its own message and no success line.
    for (const auto& c : cases) {
        const std::string out = admin(page().form("action=save" + account_form(c.changes)));
        EXPECT_TRUE(has(error_text(out), c.message)) << c.message << "\n" << error_text(out);
        EXPECT_FALSE(has(out, "成功!")) << c.message;
    }
    // Only root and Chief remain, so none of the refused saves wrote a row.
    EXPECT_EQ(value("select count(*) from OV_Admin"), "2");

    // Editing keeps the password unless a new one is given twice; a rename
    // onto another's name is refused.
    const std::string id = id_of("Chief");
    // Renaming Chief to root clashes with the existing name, even with both password fields left
    // empty.
    EXPECT_TRUE(
        has(error_text(admin(page().form("action=modify&id=" + id +
                                         account_form({{"username", "root"}, {"password", ""}, {"password2", ""}})))),
            "用户名 root 已经存在"));
    // A modify with both password fields empty keeps the stored "x" but still takes the level and
    // rights from the form.
    admin(page().form("action=modify&id=" + id +
                      account_form({{"username", "Chief"}, {"password", ""}, {"password2", ""}})));
    EXPECT_EQ(stored_password("Chief"), "x");
    EXPECT_EQ(account("Chief"), "Chief|0|11,22");
    // The full form fills both password fields, so the hash of s3cret-pw replaces "x".
    admin(page().form("action=modify&id=" + id + account_form({{"username", "Chief"}})));
    EXPECT_TRUE(site::verify_password("s3cret-pw", stored_password("Chief")));
}

TEST_P(AdminBackend, TheLastSuperAdministratorStays) {
    // A session whose account is gone can still reach the page; the last
    // super administrator in the table is kept all the same.
    const auto ghost = admin_session("ghost", 1);
    // ghost has flag 1 but no row, which leaves root as the only super administrator in the table.
    const std::string root = id_of("root");
    EXPECT_TRUE(has(error_text(admin(page("action=del&id=" + root).form(""), ghost)), "不能删除最后一位超级管理员！"));
    // The default form sends flag 0, which would demote root.
    EXPECT_TRUE(
        has(error_text(admin(page().form("action=modify&id=" + root +
                                         account_form({{"username", "root"}, {"password", ""}, {"password2", ""}})),
                             ghost)),
            "不能取消最后一位超级管理员的级别！"));
    // Both refusals left root unchanged.
    EXPECT_EQ(account("root"), "root|1|");

    // With a second one, either may go, but not both.
    add_admin("boss", "x", 1);
    // With root still a super administrator, boss can be demoted, and he takes the form's rights
    // 11,22.
    admin(page().form("action=modify&id=" + id_of("boss") +
                      account_form({{"username", "boss"}, {"password", ""}, {"password2", ""}})),
          ghost);
    EXPECT_EQ(account("boss"), "boss|0|11,22");
    // boss is promoted back so that root can be deleted.
    admin(page().form("action=modify&id=" + id_of("boss") +
                      account_form({{"username", "boss"}, {"flag", "1"}, {"password", ""}, {"password2", ""}})),
          ghost);
    admin(page("action=del&id=" + root).form(""), ghost);
    EXPECT_EQ(account("root"), "<no row>");
    EXPECT_TRUE(
        has(error_text(admin(page("action=del&id=" + id_of("boss")).form(""), ghost)), "不能删除最后一位超级管理员！"));
    // boss is now the last super administrator, so deleting him was refused and his row stays.
    EXPECT_EQ(account("boss"), "boss|1|");
}

TEST_P(AdminBackend, NobodyChangesHisOwnLevelOrRights) {
    const std::string root = id_of("root");
    // Editing his own row, root gets a form without level or rights fields, plus a note saying
    // why.
    const std::string form = admin(page("action=edit&id=" + root));
    EXPECT_TRUE(has(form, "（不能修改自己的级别和权限）")) << form;
    EXPECT_FALSE(has(form, "name=flag"));
    EXPECT_FALSE(has(form, "name=purview"));
    // A posted account_form still carries flag 0 and rights, so using it to change himself is
    // refused.
    EXPECT_TRUE(
        has(error_text(admin(page().form("action=modify&id=" + root +
                                         account_form({{"username", "root"}, {"password", ""}, {"password2", ""}})))),
            "不能修改自己的级别和权限！"));
    EXPECT_TRUE(has(error_text(admin(page("action=del&id=" + root).form(""))), "不能删除自己！"));
    EXPECT_EQ(account("root"), "root|1|");

    // His own name and password he may change; his session follows the name.
    auto session = admin_session("root", 1);
    // The session is kept so the rename can be checked in it. This raw form omits flag and purview
    // and so touches only the name and password.
    const std::string out = admin(page().form("action=modify&id=" + root +
                                              "&username=chief&password=newpass99"
                                              "&password2=newpass99"),
                                  session);
    EXPECT_TRUE(has(out, "<li>修改管理员 chief 成功!</li>")) << error_text(out);
    EXPECT_EQ(account("chief"), "chief|1|");
    EXPECT_TRUE(site::verify_password("newpass99", stored_password("chief")));
    // The session's AdminName entry, keyed with the cache_name() prefix, now holds the new name.
    EXPECT_EQ((*session)(cache_name() + "AdminName").text(), "chief");
}

TEST_P(AdminBackend, ChangesArePostedOnly) {
    add_admin("ed", "x", 0, "11");
    // Both requests are plain GETs with the action in the query, so neither deletes nor saves.
    admin(page("action=del&id=" + id_of("ed")));
    admin(page("action=save" + account_form({{"username", "linked"}})));
    EXPECT_EQ(account("ed"), "ed|0|11");
    EXPECT_EQ(account("linked"), "<no row>");
    // An empty form body makes the request a post; the delete goes through and redirects to the
    // Referer page.
    admin(page("action=del&id=" + id_of("ed")).form(""));
    EXPECT_EQ(redirect(), "admin_admin.asp");
    EXPECT_EQ(account("ed"), "<no row>");
    // An unknown id and a non-numeric one both end in the same not-found message.
    for (const char* id : {"99999", "1 or 1=1"})
        EXPECT_TRUE(has(error_text(admin(page(std::string("action=del&id=") + host::url_encode(id)).form(""))),
                        "找不到要删除的管理员"))
            << id;
}

// Each right offered is the one its pages check: an administrator holding
// every other code is refused there, and one holding the code gets in.
// Pages kept for super administrators refuse every other administrator.
TEST_P(AdminBackend, EachPageChecksTheRightOfferedForIt) {
    add_template(1, "默认", "{$Style_CSS}");
    std::vector<std::string> codes;
    for (const auto& r : site::admin_rights()) codes.push_back(r.code);
    // Joins every right code except left_out with commas; given an empty code it returns all of
    // them.
    const auto purview_without = [&](const std::string& left_out) {
        std::string out;
        for (const auto& c : codes)
            if (c != left_out) out += (out.empty() ? "" : ",") + c;
        return out;
    };
    // Walks each labelled page of the admin folder, and an admin page with no entry in
    // page_rights() fails the test.
    for (const auto& e : site::page_table()) {
        if (std::string_view(e.folder) != "admin" || !*e.label) continue;
        const auto right = std::find_if(site::page_rights().begin(), site::page_rights().end(),
                                        [&](const site::PageRight& r) { return host::iequals(r.page, e.name); });
        ASSERT_NE(right, site::page_rights().end()) << e.name << " needs its right in page_rights()";
        // A present but empty code marks a page open to every administrator, so there is nothing
        // to refuse.
        if (right->code && !*right->code) continue;  // every administrator's
        // A null code marks a super-administrator page. Mapping it to "" gives the refused run
        // every right code, and such a page must still turn it away.
        const std::string code = right->code ? right->code : "";
        const auto run = [&](const std::string& purview) {
            // Each run uses a fresh context for ed with flag 0 and the given rights, and calls the
            // page's class and entry from the page table.
            ctx = host.context(RequestBuilder(std::string("/admin/") + e.name), admin_session("ed", 0, purview));
            host::run_page(*ctx, [&] { ctx->create_object(e.prog_id)->call(e.entry); });
            return error_message() + host.output().text;
        };
        const std::string refused = run(purview_without(code));
        // Pages with a code answer with the identity failure, and super-only pages answer with the
        // super administrator notice.
        EXPECT_TRUE(has(refused, right->code ? "确认身份失败" : "超级管理员")) << e.name << "\n"
                                                                               << refused.substr(0, 300);
        // For coded pages outside the 生成 group, holding that one code must be enough to get in.
        if (right->code && std::string_view(e.group) != "生成") {
            EXPECT_FALSE(has(run(code), "确认身份失败")) << e.name;
        }
    }
}

ORVANE_ON_BOTH_ENGINES(AdminBackend);

}  // namespace
