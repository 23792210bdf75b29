// admin_vote.asp and the public vote page: polls kept, checked, shown and
// voted on once per visitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/file_io.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;
namespace fs = std::filesystem;

namespace {

// Drives the admin component's Init_Vote through admin() and post(), and the public
// OrvaneSite.Vote page through vote(). ctx keeps the context of the last page run, which the
// cookie check reads.
class Polls : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // script() reads js/showvote.js under the web root, so the folder exists before any poll
        // is saved.
        fs::create_directories(host.www() / "js");
    }
    // The purview defaults to "54", which the passing cases use; a test passes another purview to
    // see the page refuse.
    std::string admin(const RequestBuilder& req, const std::string& purview = "54") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Vote")->call("Init_Vote"); });
        return host.output().text;
    }
    std::string post(const std::map<std::string, std::string>& changes) {
        // A valid form for a new poll. The topic has angle brackets so escaping can be seen, three
        // choices are blank, and VoteNum is 7 so the add can be seen to ignore it.
        std::map<std::string, std::string> f = {{"action", "save"}, {"topic", "最常用的<软件>"}, {"Choose_1", "压缩"},
                                                {"Choose_2", "看图"}, {"Choose_3", ""},          {"Choose_4", ""},
                                                {"Choose_5", ""},     {"VoteType", "0"},         {"isLock", "0"},
                                                {"bgcolor", "ffeecc"}, {"FontColor", "333333"},  {"FontSize", "12"},
                                                {"VoteNum", "7"}};
        for (const auto& [k, v] : changes) f[k] = v;
        std::string body;
        // Values are url-encoded because they are not ASCII and contain < and >.
        for (const auto& [k, v] : f) body += (body.empty() ? "" : "&") + k + "=" + host::url_encode(v);
        return admin(RequestBuilder("/admin/admin_vote.asp").form(body));
    }
    std::string vote(const RequestBuilder& req) { return run_page("OrvaneSite.Vote", req); }
    // The script is stored in GBK, so it is decoded before Chinese text is searched.
    std::string script() const { return host::gbk_decode(host::read_file(host.www() / "js/showvote.js")); }
};

TEST_P(Polls, AddEditAndTheChecksOfTheForm) {
    const std::string out = post({});
    EXPECT_TRUE(has(out, "<li>添加最常用的&lt;软件&gt;成功!</li>")) << out;
    const std::string id = value("select id from OV_Vote");
    // A new poll starts with no votes whatever was typed; colours are kept upper-case.
    EXPECT_EQ(value("select VoteNum || '|' || ChooseNum_1 || '|' || bgcolor from OV_Vote"), "0|0|FFEECC");
    // The public box shows the newest open poll, its texts escaped inside the script.
    EXPECT_TRUE(has(script(), "document.write(")) << script();
    EXPECT_TRUE(has(script(), "&lt;软件&gt;"));
    // Only Choose_1 and Choose_2 are filled, so the radio values stop at 2.
    EXPECT_TRUE(has(script(), "name=choose value=2"));
    EXPECT_FALSE(has(script(), "value=3"));  // empty choices are left out

    // Unlike an add, a modify stores the counts as typed: VoteNum 7 and ChooseNum_1 5 come back
    // below.
    post({{"action", "modify"}, {"id", id}, {"ChooseNum_1", "5"}, {"ChooseNum_2", "2"}, {"VoteNum", "7"}});
    EXPECT_EQ(value("select VoteNum || '|' || ChooseNum_1 from OV_Vote"), "7|5");

    // Each case changes one field of a valid form. "red" and "#00000" are not six hex digits,
    // "12px" is not an integer, -1 is negative, and id 99 matches no poll.
    const struct {
        std::map<std::string, std::string> change;
        const char* message;
    } refusals[] = {
        {{{"topic", " "}}, "投票主题不能为空！"},
        {{{"bgcolor", "red"}}, "颜色必须是六位十六进制数字"},
        {{{"FontColor", "#00000"}}, "颜色必须是六位十六进制数字"},
        {{{"FontSize", "12px"}}, "字体大小必须是 6 到 72 的整数"},
        {{{"action", "modify"}, {"id", id}, {"ChooseNum_1", "-1"}}, "投票数必须是不小于 0 的整数"},
        {{{"action", "modify"}, {"id", "99"}}, "找不到要修改的投票"},
    };
    for (const auto& r : refusals) {
        const std::string refused = post(r.change);
        EXPECT_TRUE(has(refused, r.message)) << r.message << "\n" << refused;
    }
    // Grouping by colour yields one row "1|FFEECC" only if no refused post added a poll or changed
    // its colour.
    EXPECT_EQ(value("select count(*) || '|' || bgcolor from OV_Vote group by bgcolor"), "1|FFEECC");
}

TEST_P(Polls, ListAndBatchOperations) {
    for (int i = 1; i <= 41; ++i) sql("insert into OV_Vote (topic) values ('投票" + std::to_string(i) + "')");
    // Page 9 is past the end and comes back as the last of three pages.
    EXPECT_TRUE(has(admin(RequestBuilder("/admin/admin_vote.asp").query("page=9")), "<font color=red>3</font>/3"));
    EXPECT_TRUE(has(admin(RequestBuilder("/admin/admin_vote.asp").query("page=x")), "错误的系统参数!请输入整数"));

    const std::string first = value("select min(id) from OV_Vote");
    // The non-numeric entry "abc" does not stop the valid id from getting VoteType 1.
    admin(RequestBuilder("/admin/admin_vote.asp").form("type=checkbox&selVoteid=" + first + ",abc"));
    EXPECT_EQ(value("select VoteType from OV_Vote where id = " + first), "1");
    admin(RequestBuilder("/admin/admin_vote.asp").query("type=del&selVoteid=" + first));  // a link changes nothing
    EXPECT_EQ(value("select count(*) from OV_Vote"), "41");
    admin(RequestBuilder("/admin/admin_vote.asp").form("type=isLock&selVoteid=" + first));
    EXPECT_EQ(value("select isLock from OV_Vote where id = " + first), "1");
    EXPECT_TRUE(has(admin(RequestBuilder("/admin/admin_vote.asp").form("type=bogus&selVoteid=" + first)), "无效参数！"));
    admin(RequestBuilder("/admin/admin_vote.asp"), "11");
    EXPECT_TRUE(has(error_message(), "确认身份失败"));
}

// One vote per visitor and poll: by cookie, and by address without it.
TEST_P(Polls, VisitorsVoteOnceAndSeeTheResults) {
    post({{"Choose_3", "播放"}});
    const std::string id = value("select id from OV_Vote");
    // The ballots carry no cookie, so a repeat from one address exercises the address check alone.
    const auto ballot = [&](const std::string& choose, const std::string& address = "10.0.0.1") {
        return vote(RequestBuilder("/vote.asp").form("id=" + id + "&choose=" + choose).remote(address));
    };
    std::string out = ballot("2");
    EXPECT_TRUE(has(out, "投票成功")) << out;
    EXPECT_TRUE(has(out, "background:#FFEECC"));
    EXPECT_TRUE(has(out, "1 票 (100%)"));
    const auto cookie = ctx->response().cookies();
    ASSERT_FALSE(cookie.empty());

    EXPECT_TRUE(has(ballot("1"), "您已经投过票了"));            // same address
    // VoteType is 0 here, so "1,2" is refused as more than one choice.
    EXPECT_TRUE(has(ballot("1,2", "10.0.0.2"), "只能选择一项"));  // single choice
    // Choice 9 is beyond the five slots.
    EXPECT_TRUE(has(ballot("9", "10.0.0.2"), "请选择投票的项目"));
    EXPECT_TRUE(has(ballot("4", "10.0.0.2"), "请选择投票的项目"));  // an empty choice
    EXPECT_TRUE(has(ballot("1", "10.0.0.2"), "投票成功"));
    // Only the two accepted ballots count, one each on choices 1 and 2.
    EXPECT_EQ(value("select VoteNum || '|' || ChooseNum_1 || '|' || ChooseNum_2 from OV_Vote"), "2|1|1");

    sql("update OV_Vote set isLock = 1");
    EXPECT_TRUE(has(ballot("1", "10.0.0.3"), "已经锁定"));
    EXPECT_TRUE(has(vote(RequestBuilder("/vote.asp").query("id=" + id)), "共 2 人参与投票"));
    // The decoded id "1 or 1=1" is not a plain number, so it is answered as no such poll.
    EXPECT_TRUE(has(vote(RequestBuilder("/vote.asp").query("id=1%20or%201=1")), "找不到这个投票"));
}

ORVANE_ON_BOTH_ENGINES(Polls);

}  // namespace
