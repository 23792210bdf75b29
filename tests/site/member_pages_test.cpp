// Visitors' accounts: registration and its refusals, signing in and its
// throttle, and the member cookie that counts only with its session.
#include <gtest/gtest.h>

#include "kernel/form_token.h"
#include "site/forgery_guard.h"
#include "site/member_fixture.h"
#include "site/page_call.h"
#include "site/page_table.h"

using testing_support::RequestBuilder;

namespace {

// Adds registration helpers over MemberTest. Each of its tests is instantiated by
// ORVANE_ON_BOTH_ENGINES at the end of the file.
class MemberPages : public testing_support::MemberTest {
protected:
    // Posts the registration form through visit, so any member cookie the page sets is kept on the
    // browser. An empty `again` repeats the password into password2, so only a non-empty value
    // tests a mismatch.
    std::string reg(Browser& b, const std::string& name, const std::string& password,
                    const std::string& email = "me@example.com", const std::string& again = "") {
        return visit(b, "OrvaneSite.UserReg",
                     request(b, "/user/reg.asp")
                         .form(field("username", name) + "&" + field("password", password) + "&" +
                               field("password2", again.empty() ? password : again) + "&" + field("email", email)));
    }
    // Counts every row of OV_User, so members stored by add_member are counted too.
    long members() { return std::stol(value("select count(*) from OV_User")); }
    // Registers as the server runs the page: what it changed is recorded for publishing.
    bool registration_marks_members(Browser& b, const std::string& name) {
        // Cleared first so that the count read at the end reflects only this one registration.
        sql("delete from OV_StaleInput");
        // The context is built by hand rather than through visit because the page has to run
        // inside site::recording_changes. The browser's cookie is therefore not updated here.
        ctx = host.context(request(b, "/user/reg.asp")
                               .form(field("username", name) + "&" + field("password", "long enough") + "&" +
                                     field("password2", "long enough") + "&" + field("email", "me@example.com")),
                           b.session);
        // The page table gives the class and the entry operation the server would call for this
        // path.
        const auto page = site::find_page("/user/reg.asp");
        EXPECT_TRUE(page.has_value());
        // The object call runs inside recording_changes, wrapped by host::run_page, so whatever
        // the page changes is recorded in OV_StaleInput and checked below.
        host::run_page(*ctx, [&] {
            site::recording_changes(*ctx, *page, [&] { ctx->create_object(page->prog_id)->call(page->entry); });
        });
        // True when this run marked the 'members' input at least once.
        return value("select count(*) from OV_StaleInput where input = 'members'") != "0";
    }
};

// The home pages count the members: a new one is published, a refused one changes nothing.
TEST_P(MemberPages, ARegistrationReachesTheHomePagesCount) {
    Browser b;
    // A new member marks 'members' and leaves exactly one row.
    EXPECT_TRUE(registration_marks_members(b, "newcomer"));
    EXPECT_EQ(members(), 1);
    Browser other;
    // A different address from the first browser, so the refusal comes from the taken name and not
    // from the per-address limit tested further down.
    other.address = "10.0.0.9";
    EXPECT_FALSE(registration_marks_members(other, "NEWCOMER"));  // the name is taken
    EXPECT_EQ(members(), 1);
}

TEST_P(MemberPages, RegistersAMemberWithAHashInTheGroupTheSiteSets) {
    Browser first;
    EXPECT_TRUE(has(reg(first, "nogroup", "long enough"), "您的账户已经开通"));
    EXPECT_EQ(value("select groupid || '|' || points from OV_User"), "0|0");  // by default: no group, no points
    sql("delete from OV_User");
    // With these two settings changed and the cache cleared so the page sees them, the same kind
    // of registration is expected in group 1, grade 1, with 20 points.
    set_settings({{11, "20"}, {12, "1"}});
    clear_cache();
    Browser b;
    // This address differs from `first`, because a second registration from the same address at
    // once is refused.
    b.address = "10.0.0.2";
    const std::string out = reg(b, "小明Tom", "long enough");
    EXPECT_TRUE(has(out, "您的账户已经开通")) << out;
    // RegIP records the browser's address, and isPass 1 shows that this member is not waiting for
    // approval.
    EXPECT_EQ(value("select username || '|' || email || '|' || groupid || '|' || Grades || '|' || points || '|' || "
                    "isPass || '|' || RegIP from OV_User"),
              "小明Tom|me@example.com|1|1|20|1|10.0.0.2");
    // Only a hash is stored, and that hash verifies the plain password.
    const std::string stored = value("select password from OV_User");
    EXPECT_EQ(stored.find("long enough"), std::string::npos);
    EXPECT_TRUE(site::verify_password("long enough", stored));
}

TEST_P(MemberPages, RegistrationRefusals) {
    // With 'Taken' stored, the last two cases clash with it in any letter case.
    add_member("Taken", "long enough", 1, 0);
    // One refused registration: the form values and a piece of the message expected for it.
    struct Case {
        const char* name;
        const char* password;
        // An empty `again` means password2 repeats the password, as reg does.
        const char* again;
        const char* email;
        const char* message;
    } cases[] = {
        {"", "long enough", "", "me@example.com", "请填写用户名"},
        {"a", "long enough", "", "me@example.com", "用户名的长度应为"},
        {"一二三四五六七八九十一二三四五六七八九十一", "long enough", "", "me@example.com", "用户名的长度应为"},
        {"bad<name>", "long enough", "", "me@example.com", "用户名不能包含"},
        {"bad name", "long enough", "", "me@example.com", "用户名不能包含"},
        {"bad'name", "long enough", "", "me@example.com", "用户名不能包含"},
        {"short", "1234567", "", "me@example.com", "密码至少要 8 个字符"},
        {"mismatch", "long enough", "long enougH", "me@example.com", "两次输入的密码不一样"},
        {"noemail", "long enough", "", "", "请填写正确的电子邮件地址"},
        {"bademail", "long enough", "", "me@@example", "请填写正确的电子邮件地址"},
        {"taken", "long enough", "", "me@example.com", "已经有人注册了"},  // names compare without case
        {"TAKEN", "long enough", "", "me@example.com", "已经有人注册了"},
    };
    for (const auto& c : cases) {
        Browser b;
        // Every case uses the default address, and each one is refused anyway.
        const std::string out = reg(b, c.name, c.password, c.email, c.again);
        EXPECT_TRUE(has(out, c.message)) << c.name << ": " << out;
        // A refused page shows the form again, recognised here by its password2 field.
        EXPECT_TRUE(has(out, "name=\"password2\"")) << c.name;  // the form again
    }
    // No refusal stored a row, so only 'Taken' remains.
    EXPECT_EQ(members(), 1);
    Browser b;
    // The limits are inclusive: a 20-character name (one fewer than the refused 21) and an
    // 8-character password (one more than the refused 7) pass. This succeeds from the same address
    // as all the refused tries, so refusals do not use up the address limit.
    EXPECT_TRUE(
        has(reg(b, "一二三四五六七八九十一二三四五六七八九十", "12345678"), "您的账户已经开通"));  // 20 and 8: enough
}

TEST_P(MemberPages, RegistrationCheckCodeOriginClosedSiteAndAddressLimit) {
    // Switches the check code on through the application value that `code` sets.
    code(true);
    Browser coded;
    // The session holds the expected code, but reg sends no code field, so this try is refused.
    coded.session->set("GetCode", host::Variant("4321"));
    EXPECT_TRUE(has(reg(coded, "withcode", "long enough"), "验证码错误"));
    // Set again so the second try does not depend on what the refused try left in the session.
    coded.session->set("GetCode", host::Variant("4321"));
    EXPECT_TRUE(has(visit(coded, "OrvaneSite.UserReg",
                          request(coded, "/user/reg.asp")
                              .form("username=withcode&password=long+enough&password2=long+enough&"
                                    "email=a%40b.example&code=4321")),
                    "您的账户已经开通"));
    // Switched off so the later refusals in this test come only from the causes they name.
    code(false);

    Browser foreign;
    // An Origin header naming another site makes the page refuse the post.
    EXPECT_TRUE(has(visit(foreign, "OrvaneSite.UserReg",
                          request(foreign, "/user/reg.asp")
                              .form("username=forged&password=long+enough&password2=long+enough&email=a%40b.example")
                              .header("Origin", "http://evil.example")),
                    "来自其他网站"));

    // The same address again at once: refused; the account of the first stays alone.
    Browser again;
    again.address = "10.0.0.9";
    EXPECT_TRUE(has(reg(again, "first", "long enough"), "您的账户已经开通"));
    // A second registration from one address right after the first one is refused.
    EXPECT_TRUE(has(reg(again, "second", "long enough"), "注册太频繁了"));

    // With this setting and a cleared cache the page answers that registration is suspended. The
    // fresh address rules out the per-address limit as the cause.
    set_settings({{9, "0"}});
    clear_cache();
    Browser closed;
    closed.address = "10.0.0.7";
    EXPECT_TRUE(has(reg(closed, "closed", "long enough"), "本站暂停注册新会员"));
    // None of the three refused names got a row.
    EXPECT_EQ(value("select count(*) from OV_User where username in ('forged', 'second', 'closed')"), "0");
}

TEST_P(MemberPages, ApprovalMakesANewMemberWaitBeforeSigningIn) {
    // With this setting and a cleared cache, the registration page answers that an administrator
    // must approve the account before it can sign in.
    set_settings({{10, "1"}});
    clear_cache();
    Browser b;
    EXPECT_TRUE(has(reg(b, "waiting", "long enough"), "经管理员审核后即可登录"));
    EXPECT_TRUE(has(sign_in(b, "waiting", "long enough"), "等待管理员审核"));
    EXPECT_FALSE(signed_in(b));
    // Approves every row, and the waiting member is the only one.
    sql("update OV_User set isPass = 1");
    // A successful sign-in redirects to the member page.
    sign_in(b, "WAITING", "long enough");  // any letter case
    EXPECT_EQ(redirect(), "/user/index.asp");
    EXPECT_TRUE(signed_in(b));
}

TEST_P(MemberPages, SignInRenewsTheSessionAndRefusesLockedMembersAndWrongPasswords) {
    // Tom is in group 2, which SetUp names with grade 5.
    const long id = add_member("tom", "long enough", 2, 0);
    // The state argument stores this member already locked.
    add_member("locked", "long enough", 1, 0, "isLock = 1");
    Browser b;
    // A wrong password and an unknown name share one message.
    EXPECT_TRUE(has(sign_in(b, "tom", "wrong password"), "用户名或密码错误"));
    EXPECT_TRUE(has(sign_in(b, "nobody", "long enough"), "用户名或密码错误"));
    EXPECT_TRUE(has(sign_in(b, "locked", "long enough"), "已被锁定"));
    EXPECT_FALSE(signed_in(b));
    // Kept in order to show that a successful sign-in gives the browser a new session ID.
    const std::string before = b.session->SessionID();
    sign_in(b, "tom", "long enough");
    EXPECT_EQ(redirect(), "/user/index.asp");
    EXPECT_NE(b.session->SessionID(), before);
    // A successful sign-in writes the login address.
    EXPECT_NE(value("select LastLoginIP from OV_User where userid = " + std::to_string(id)), "");
    // The cookie holds no password, and the page shows the member.
    EXPECT_EQ(b.cookie_value.find("long"), std::string::npos);
    const std::string page = visit(b, "OrvaneSite.UserIndex", request(b, "/user/index.asp"));
    EXPECT_TRUE(has(page, "<b>tom</b>")) << page;
    // The member page reads the group's name and grade from OV_UserGroup.
    EXPECT_TRUE(has(page, "高级会员（等级 5）")) << page;
}

TEST_P(MemberPages, WrongPasswordsSlowTheAddressAndBringTheCheckCode) {
    code(true);
    add_member("tom", "long enough", 1, 0);
    Browser b;
    // The first two wrong tries get only the usual message.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(has(sign_in(b, "tom", "wrong password"), "用户名或密码错误"));
    // From the third try the form asks for the check code, and a try without it fails on that.
    EXPECT_TRUE(has(visit(b, "OrvaneSite.UserLogin", request(b, "/user/login.asp")), "Getcode.asp"));
    // The right password without a code is refused for the missing code.
    EXPECT_TRUE(has(sign_in(b, "tom", "long enough"), "验证码错误"));
    // After the free tries the address waits, whatever it sends.
    code(false);
    // After four more wrong tries, even the right password is refused for too many failures.
    for (int i = 0; i < 4; ++i) sign_in(b, "tom", "wrong password");
    EXPECT_TRUE(has(sign_in(b, "tom", "long enough"), "登录失败次数过多"));
    EXPECT_FALSE(signed_in(b));
    // Another address signs in at once, so the throttle follows the address and not the account.
    Browser elsewhere;  // the account itself is not locked out elsewhere
    elsewhere.address = "10.0.0.2";
    sign_in(elsewhere, "tom", "long enough");
    EXPECT_TRUE(signed_in(elsewhere));
}

TEST_P(MemberPages, ACookieCountsOnlyUnchangedAndWithItsOwnSession) {
    add_member("tom", "long enough", 1, 0);
    // Ann's group 2 has grade 5 and Tom's group 1 has grade 1, which matters for record 2.
    add_member("ann", "long enough", 2, 0);
    Browser tom, ann;
    sign_in(tom, "tom", "long enough");
    sign_in(ann, "ann", "long enough");
    ASSERT_TRUE(signed_in(tom));
    ASSERT_TRUE(signed_in(ann));
    const std::string good = tom.cookie_value;
    // Replaces the first occurrence of `from` in Tom's cookie. If `from` is missing, the EXPECT
    // fails and the cookie is returned unchanged.
    const auto edited = [&](const std::string& from, const std::string& to) {
        const auto at = good.find(from);
        EXPECT_NE(at, std::string::npos) << from << " in " << good;
        return at == std::string::npos ? good : good.substr(0, at) + to + good.substr(at + from.size());
    };
    // Takes the eight characters that follow "sign=" as the signature to overwrite.
    const std::string sign = good.substr(good.find("sign=") + 5, 8);
    // One altered cookie and the session it is sent with.
    struct Case {
        const char* what;
        std::string value;
        std::shared_ptr<host::Session> session;
    } cases[] = {
        {"grade raised", edited("grade=1", "grade=5"), tom.session},
        {"another member's id", edited("userid=1", "userid=2"), tom.session},
        {"wrong signature", edited(sign, "00000000"), tom.session},
        {"no signature", edited("sign=", "signx="), tom.session},
        {"from another session", good, ann.session},
        {"in a new session", good, std::make_shared<host::Session>("stranger")},
    };
    for (const auto& c : cases) {
        // A fresh Browser, so only the session and the cookie differ from case to case.
        Browser forged;
        forged.session = c.session;
        forged.cookie_name = tom.cookie_name;
        forged.cookie_value = c.value;
        // Record 2 needs grade 5, so it reveals neither the file link nor a redirect to the file
        // unless a genuine grade-5 member asks for it.
        EXPECT_EQ(download(forged, 2).find("http://files.example/2.zip"), std::string::npos) << c.what;
        EXPECT_EQ(redirect(), "") << c.what;
    }
    // Ann's own cookie, with her session, gets her the grade-5 record; Tom's does not.
    download(ann, 2);
    EXPECT_EQ(redirect(), "http://files.example/2.zip");
    EXPECT_TRUE(has(download(tom, 2), "等级不够"));
}

TEST_P(MemberPages, SigningOutNeedsThePostedTokenAndEndsTheMember) {
    add_member("tom", "long enough", 1, 0);
    Browser b;
    sign_in(b, "tom", "long enough");
    ASSERT_TRUE(signed_in(b));
    // The signed-in pages take posts with the session's token only.
    for (const char* path : {"/user/logout.asp", "/user/index.asp"}) {
        const auto page = site::find_page(path);
        ASSERT_TRUE(page) << path;
        // The context is built by hand so that forgery_refusal can be called without running the
        // page.
        ctx = host.context(request(b, path).form("x=1"), b.session);
        EXPECT_EQ(site::forgery_refusal(ctx->request(), ctx->session(), *page), site::Refusal::NoToken) << path;
        ctx = host.context(
            request(b, path).form(field(std::string(orvane::form_token::kField), orvane::form_token::of(*b.session))),
            b.session);
        EXPECT_EQ(site::forgery_refusal(ctx->request(), ctx->session(), *page), site::Refusal::None) << path;
    }
    // A plain visit only shows the sign-out button.
    const std::string form = visit(b, "OrvaneSite.UserLogout", request(b, "/user/logout.asp"));
    EXPECT_TRUE(has(form, "退出登录")) << form;
    EXPECT_TRUE(signed_in(b));  // showing the button signs nobody out
    // A post to the same page signs the member out and redirects home.
    visit(b, "OrvaneSite.UserLogout", request(b, "/user/logout.asp").form("x=1"));
    EXPECT_EQ(redirect(), "/");
    EXPECT_FALSE(signed_in(b));
}

TEST_P(MemberPages, PasswordChangeChecksTheOldPassword) {
    const long id = add_member("tom", "long enough", 1, 0);
    Browser b;
    sign_in(b, "tom", "long enough");
    // Posts the password form to the member page with action=password, sending the new password
    // twice.
    const auto change = [&](const std::string& old_password, const std::string& password) {
        return visit(b, "OrvaneSite.UserIndex",
                     request(b, "/user/index.asp")
                         .query("action=password")
                         .form(field("oldpassword", old_password) + "&" + field("password", password) + "&" +
                               field("password2", password)));
    };
    EXPECT_TRUE(has(change("wrong one", "brand new pass"), "原密码不对"));
    EXPECT_TRUE(has(change("long enough", "short"), "新密码至少要 8 个字符"));
    EXPECT_TRUE(has(change("long enough", "brand new pass"), "密码已经修改"));
    // Only the new password verifies against the stored hash.
    EXPECT_TRUE(site::verify_password("brand new pass",
                                      value("select password from OV_User where userid = " + std::to_string(id))));
}

// Instantiates every MemberPages test for both engines.
ORVANE_ON_BOTH_ENGINES(MemberPages);

}  // namespace
