// admin_user.asp and admin_usergroup.asp: the members and their groups in
// the back end, and the groups the record form offers.
#include <gtest/gtest.h>

#include <map>

#include "site/page_table.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// run() looks a back-end page up in the site's page table and runs its class entry with the
// Referer set to the page itself. It uses a super administrator session unless the caller passes
// one.
class MemberBackend : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // When the base SetUp skips the test, no rows are inserted.
        if (IsSkipped()) return;
        sql("insert into OV_UserGroup (GroupName, Grades) values ('普通会员', 1)");  // group 1
        sql("insert into OV_UserGroup (GroupName, Grades) values ('高级会员', 5)");  // group 2
        // alice is in group 1 with 10 points, bob awaits approval with isPass 0, and carol is in
        // group 2 and locked.
        for (const char* row : {"('alice', 'alice@example.com', 1, 10, 0, 1)", "('bob', 'bob@example.com', 1, 0, 0, 0)",
                                "('carol', 'carol@other.example', 2, 3, 1, 1)"})
            sql(std::string("insert into OV_User (username, email, groupid, points, isLock, isPass) values ") + row);
    }
    std::string run(const char* page, const std::string& query, const std::string& form = "",
                    std::shared_ptr<host::Session> session = nullptr) {
        // find_page maps the path to the program id and the entry method that class_page is given.
        const auto entry = site::find_page(std::string("/admin/") + page);
        EXPECT_TRUE(entry.has_value());
        RequestBuilder req(std::string("/admin/") + page);
        req.query(query).header("Referer", page);
        if (!form.empty()) req.form(form);
        return class_page(entry->prog_id, entry->entry, req, session ? session : admin_session("root", 1));
    }
    std::string id_of(const std::string& name) {
        return value("select userid from OV_User where username = '" + name + "'");
    }
    std::string member(const std::string& name) {
        // Returns groupid|Grades|points|isLock|isPass for one member. Grades here is the member's
        // own column, 0 until a group change sets it.
        return value(
            "select groupid || '|' || Grades || '|' || points || '|' || isLock || '|' || isPass from OV_User "
            "where username = '" +
            name + "'");
    }
};

// A keyword matches the e-mail as well as the name and ignores case, so "BO" finds bob. state=wait
// lists only members not yet approved. Hidden names are checked as ">name<", so only a cell
// holding exactly that name counts.
TEST_P(MemberBackend, ListsSearchesAndFilters) {
    struct Case {
        const char* query;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"", {"alice", "bob", "carol", "共有会员 "}, {}},      {"keyword=other.example", {"carol"}, {"alice", "bob"}},
        {"keyword=BO", {"bob"}, {"alice", "carol"}},           {"groupid=2", {"carol"}, {"alice", "bob"}},
        {"state=wait", {"bob", "待审核"}, {"alice", "carol"}}, {"keyword=nobody", {"没有找到会员"}, {"alice"}},
    };
    for (const auto& c : cases) {
        const std::string out = run("admin_user.asp", c.query);
        for (const char* piece : c.shown) EXPECT_TRUE(has(out, piece)) << c.query << ": " << piece;
        for (const char* piece : c.hidden) EXPECT_FALSE(has(out, ">" + std::string(piece) + "<")) << c.query;
    }
}

TEST_P(MemberBackend, LocksApprovesAndDeletesTheTickedMembers) {
    // A download log row for bob, so that deleting him can be checked to remove his log too.
    sql("insert into OV_DownLog (userid, softid, points, LogDay) values (" + id_of("bob") + ", 1, 0, '2026-01-01')");
    const auto batch = [&](const std::string& type, const std::string& names) {
        std::string form = "type=" + type;
        // Each ticked member becomes its own userid field in the posted form.
        for (const auto& name : host::split(names, ",")) form += "&userid=" + id_of(name);
        run("admin_user.asp", "", form);
    };
    // The operations run in turn: both members are locked, alice is unlocked, bob is approved, and
    // then bob is deleted along with his log row.
    batch("lock", "alice,bob");
    EXPECT_EQ(member("alice"), "1|0|10|1|1");
    batch("unlock", "alice");
    batch("pass", "bob");
    EXPECT_EQ(member("alice"), "1|0|10|0|1");
    EXPECT_EQ(member("bob"), "1|0|0|1|1");
    batch("del", "bob");
    EXPECT_EQ(member("bob"), "<no row>");
    EXPECT_EQ(value("select count(*) from OV_DownLog"), "0");
    // A followed link changes nothing.
    class_page("OrvaneAsp.Admin_User", "Init_User",
               RequestBuilder("/admin/admin_user.asp").query("type=del&userid=" + id_of("alice")),
               admin_session("root", 1));
    EXPECT_NE(member("alice"), "<no row>");
}

TEST_P(MemberBackend, SetsGroupPointsAndStateAndLogsThePoints) {
    const std::string alice = id_of("alice");
    // The edit form names each group with its grade and carries the current points as oldpoints.
    const std::string form = run("admin_user.asp", "action=edit&id=" + alice);
    EXPECT_TRUE(has(form, "高级会员（等级 5）")) << form;
    EXPECT_TRUE(has(form, "name=oldpoints value=\"10\"")) << form;
    // Group 2 gives grade 5. Points go from 10 to 25, and the change is logged with softid 0 as
    // oldpoints minus points: 10 − 25 = −15.
    run("admin_user.asp", "", "action=modify&id=" + alice + "&groupid=2&points=25&oldpoints=10&isLock=0&isPass=1");
    EXPECT_EQ(member("alice"), "2|5|25|0|1");
    EXPECT_EQ(value("select softid || '|' || points from OV_DownLog"), "0|-15");
    // Points the form did not change stay what they are now (a download since took some).
    sql("update OV_User set points = 20 where userid = " + alice);
    // points equals oldpoints here, so the stored 20 is kept. The move to group 1 sets grade 1,
    // and the lock is applied.
    run("admin_user.asp", "", "action=modify&id=" + alice + "&groupid=1&points=25&oldpoints=25&isLock=1&isPass=1");
    EXPECT_EQ(member("alice"), "1|1|20|1|1");
    struct Case {
        const char* form;
        const char* message;
    } refusals[] = {
        {"groupid=1&points=-1&isLock=0&isPass=1", "点数必须是"},
        {"groupid=1&points=abc&isLock=0&isPass=1", "点数必须是"},
        {"groupid=9&points=1&isLock=0&isPass=1", "这个会员组不存在"},
        {"groupid=1&points=1&isLock=2&isPass=1", "状态选择错误"},
    };
    // Each refused form leaves alice as she was.
    for (const auto& r : refusals) {
        const std::string out = run("admin_user.asp", "", "action=modify&id=" + alice + "&" + r.form);
        EXPECT_TRUE(has(out, r.message)) << r.form << ": " << out;
    }
    EXPECT_EQ(member("alice"), "1|1|20|1|1");
}

TEST_P(MemberBackend, OnlySuperAdministratorsManageMembers) {
    for (const char* page : {"admin_user.asp", "admin_usergroup.asp"}) {
        // A purview without super administrator rights is refused on both pages, even for a posted
        // delete.
        const std::string out = run(page, "", "type=del&userid=" + id_of("alice"), admin_session("ed", 0, "11,21"));
        EXPECT_TRUE(has(out, "超级管理员")) << page;
    }
    EXPECT_NE(member("alice"), "<no row>");
}

TEST_P(MemberBackend, GroupsWithUniqueGradesFollowedByTheirMembers) {
    // The new group gets grade 3. Grade 5 already belongs to group 2, and −1 is outside 0 to 9999.
    run("admin_usergroup.asp", "", "action=save&GroupName=" + host::url_encode("中级会员") + "&Grades=3");
    EXPECT_EQ(value("select GroupName from OV_UserGroup where Grades = 3"), "中级会员");
    EXPECT_TRUE(has(run("admin_usergroup.asp", "", "action=save&GroupName=x&Grades=5"), "已经是其他会员组的等级"));
    EXPECT_TRUE(has(run("admin_usergroup.asp", "", "action=save&GroupName=x&Grades=-1"), "0 到 9999"));
    // A new grade reaches the group's members.
    run("admin_usergroup.asp", "", "action=modify&id=2&GroupName=" + host::url_encode("贵宾") + "&Grades=8");
    EXPECT_EQ(member("carol"), "2|8|3|1|1");
    // A group with members stays; an empty one goes.
    EXPECT_TRUE(has(run("admin_usergroup.asp", "", "action=del&id=2"), "还有会员"));
    sql("update OV_User set groupid = 1");
    run("admin_usergroup.asp", "", "action=del&id=2");
    EXPECT_EQ(value("select count(*) from OV_UserGroup where groupid = 2"), "0");
    const std::string list = run("admin_usergroup.asp", "");
    EXPECT_TRUE(has(list, "中级会员")) << list;
}

TEST_P(MemberBackend, TheRecordFormOffersEverybodyThenEachGroupByGrade) {
    sql("insert into OV_UserGroup (GroupName, Grades) values ('游客', 0)");
    add_template(1, "默认", "{$Style_CSS}");
    const std::string out =
        class_page("OrvaneAsp.Admin_Software", "Init_Software",
                   RequestBuilder("/admin/admin_software.asp").query("action=add"), admin_session("root", 1));
    // The software record form's isMember list is cut out and its options are compared by where
    // they are printed.
    const auto at = out.find("<select name=isMember");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string list = out.substr(at, out.find("</select>", at) - at);
    // The option with value 0 comes first and selected, then the groups with their grade as value,
    // lowest grade first; the grade 0 group is left out.
    const auto everybody = list.find("value=\"0\" selected>所有用户");
    const auto grade1 = list.find("value=\"1\">普通会员");
    const auto grade5 = list.find("value=\"5\">高级会员");
    EXPECT_NE(everybody, std::string::npos) << list;
    EXPECT_LT(everybody, grade1) << list;
    EXPECT_LT(grade1, grade5) << list;
    EXPECT_FALSE(has(list, "游客")) << list;  // grade 0 is everybody already
}

ORVANE_ON_BOTH_ENGINES(MemberBackend);

}  // namespace
