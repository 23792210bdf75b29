// admin_lockip.asp: the blocked address list.
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

class LockipBackend : public testing_support::SitePageTest {
protected:
    // Runs admin_lockip.asp for an administrator with the blocked-list right.
    std::string admin(RequestBuilder req, const std::string& purview = "53") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Lockip")->call("Init_Lockip"); });
        return host.output().text;
    }
    static RequestBuilder page(const std::string& query = "") {
        return RequestBuilder("/admin/admin_lockip.asp").query(query).remote("192.0.2.7");
    }
    std::string stored() { return value("select LockipList from OV_Config"); }
};

TEST_P(LockipBackend, NeedsTheRight) {
    // Purview "11,04" lacks the right, so the page sends the error with 确认身份失败.
    admin(page(), "11,04");
    EXPECT_TRUE(has(error_message(), "确认身份失败")) << redirect();
    const std::string out = admin(page());
    EXPECT_TRUE(redirect().empty());
    EXPECT_TRUE(has(out, "<th colspan=2>IP限制管理－－管理</th>")) << out;
    EXPECT_TRUE(has(out, "</body></html>"));
}

TEST_P(LockipBackend, ListAndAddForms) {
    // Spaces and empty entries around '|' are dropped when the list is shown one per line, and the
    // markup entry is escaped.
    set_config("LockipList", " 1.2.3.4 || 5.6.*.*|<b>x</b> ");
    const std::string list = admin(page());
    for (const char* piece : {"<form method=post action=\"?action=delip\">", "每个IP用回车分隔",
                              ">1.2.3.4\n5.6.*.*\n&lt;b&gt;x&lt;/b&gt;</textarea>", "value=\"修 改\""})
        EXPECT_TRUE(has(list, piece)) << piece << "\n" << list;
    EXPECT_FALSE(has(list, "<b>x</b>"));

    struct Case {
        const char* query;
        const char* field;
    } cases[] = {
        {"action=add&userip=10.1.2.3", "name=\"ip1\" size=38 value=\"10.1.2.*\""},
        {"action=add&userip=10.1.2", "name=\"ip1\" size=38 value=\"\""},
        {"action=add&userip=%22%3E%3Cx.1.2.3", "value=\"&quot;&gt;&lt;x.1.2.*\""},
    };
    for (const auto& c : cases) {
        const std::string out = admin(page(c.query));
        EXPECT_TRUE(has(out, c.field)) << c.query << "\n" << out;
        EXPECT_TRUE(has(out, "<th colspan=2>IP限制管理－－添加</th>"));
        EXPECT_TRUE(has(out, "action=\"admin_lockip.asp?action=save\""));
    }
}

TEST_P(LockipBackend, AppendingPatterns) {
    struct Case {
        const char* list;
        const char* posted;
        const char* stored;
    } cases[] = {
        {"", "1.2.3.*", "1.2.3.*"},
        {"1.2.3.*", "5.6.7.8", "1.2.3.*|5.6.7.8"},
        {"1.2.3.*", "5.6.7.8|9.9.9.9", "1.2.3.*|5.6.7.8|9.9.9.9"},  // each pattern kept whole
        {" |1.2.3.*| ", " 2001:db8::/32 ", "1.2.3.*|2001:db8::/32"},
    };
    for (const auto& c : cases) {
        set_config("LockipList", c.list);
        const std::string out = admin(page("action=save").form("ip1=" + host::url_encode(c.posted)));
        EXPECT_TRUE(has(out, "添加限制IP成功！")) << c.posted << "\n" << out;
        EXPECT_EQ(stored(), c.stored) << c.posted;
    }
}

TEST_P(LockipBackend, EditingTheWholeList) {
    struct Case {
        const char* posted;
        const char* stored;
    } cases[] = {
        {"1.1.1.1\r\n\r\n 2.2.2.2 \r\n \r\n3.3.3.*", "1.1.1.1|2.2.2.2|3.3.3.*"},  // blank lines dropped
        {"\r\n4.4.4.4\n5.5.5.5\r\n", "4.4.4.4|5.5.5.5"},
        {"", ""},  // an empty text area clears the list
    };
    for (const auto& c : cases) {
        set_config("LockipList", "9.9.9.9");
        const std::string out = admin(page("action=delip").form("ips=" + host::url_encode(c.posted)));
        EXPECT_TRUE(has(out, "更新限制IP成功！")) << out;
        EXPECT_EQ(stored(), c.stored) << c.posted;
    }
}

TEST_P(LockipBackend, RefusedEntriesStoreNothing) {
    struct Case {
        const char* form;
        const char* message;
    } cases[] = {
        {"action=save&ip1=+", "<li>IP不能为空！</li>"},
        {"action=save&ip1=10.0.*", "<li>IP格式不正确：10.0.*</li>"},
        {"action=save&ip1=1.1.1.1%7C300.1.1.1", "<li>IP格式不正确：300.1.1.1</li>"},
        {"action=delip&ips=1.1.1.1%0D%0A%3Cb%3E", "<li>IP格式不正确：&lt;b&gt;</li>"},
        {"action=delip&ips=1.1.1.1%27--", "<li>IP格式不正确：1.1.1.1&#39;--</li>"},
    };
    for (const auto& c : cases) {
        set_config("LockipList", "8.8.8.8");
        admin(page().form(c.form));
        EXPECT_EQ(error_message(), c.message) << c.form;
        EXPECT_EQ(stored(), "8.8.8.8") << c.form;
    }
    // A malformed entry stored earlier is named when the list is saved again.
    set_config("LockipList", "8.8.*|7.7.7.7");
    admin(page("action=save").form("ip1=6.6.6.6"));
    EXPECT_EQ(error_message(), "<li>IP格式不正确：8.8.*</li>");
}

TEST_P(LockipBackend, ChangesArePostedOnly) {
    set_config("LockipList", "8.8.8.8");
    // Sent as GETs, both changes just show the manage page.
    for (const char* query : {"action=save&ip1=1.1.1.1", "action=delip&ips=1.1.1.1"}) {
        const std::string out = admin(page(query));
        EXPECT_TRUE(has(out, "IP限制管理－－管理")) << query;
        EXPECT_EQ(stored(), "8.8.8.8") << query;
    }
}

TEST_P(LockipBackend, ShuttingOutOneselfNeedsAConfirmation) {
    struct Case {
        const char* form;
        const char* resent;
        const char* stored;
    } cases[] = {
        {"action=save&ip1=192.0.2.*", "<input type=hidden name=ip1 value=\"192.0.2.*\">", "8.8.8.8|192.0.2.*"},
        {"action=delip&ips=8.8.8.8%0D%0A*.*.*.*", ">8.8.8.8\r\n*.*.*.*</textarea>", "8.8.8.8|*.*.*.*"},
    };
    for (const auto& c : cases) {
        set_config("LockipList", "8.8.8.8");
        const std::string asked = admin(page().form(c.form));
        EXPECT_EQ(stored(), "8.8.8.8") << c.form;
        for (const char* piece : {"您现在的IP地址 <b>192.0.2.7</b> 在这个限制列表中", "<input type=hidden name=confirm value=\"1\">",
                                  "value=\"确定保存\"", c.resent})
            EXPECT_TRUE(has(asked, piece)) << piece << "\n" << asked;

        admin(page().form(std::string(c.form) + "&confirm=1"));
        EXPECT_EQ(stored(), c.stored) << c.form;
    }
}

TEST_P(LockipBackend, ChangesTakeEffectAtOnce) {
    set_config("LockipList", "8.8.8.8");
    // This first request reads the list and keeps it; the later requests show that the save and
    // edit replace that copy at once.
    kernel(RequestBuilder().remote("203.0.113.9"));  // the list is cached
    EXPECT_EQ(ctx->response().redirect_url(), "");

    admin(page("action=save").form("ip1=203.0.113.*"));
    kernel(RequestBuilder().remote("203.0.113.9"));
    EXPECT_EQ(ctx->response().redirect_url(), "/showerr.asp?action=iplock");

    admin(page("action=delip").form("ips=8.8.8.8"));
    kernel(RequestBuilder().remote("203.0.113.9"));
    EXPECT_EQ(ctx->response().redirect_url(), "");
}

ORVANE_ON_BOTH_ENGINES(LockipBackend);

}  // namespace
