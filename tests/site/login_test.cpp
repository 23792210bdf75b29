#include <gtest/gtest.h>

#include "kernel/md5_encode.h"
#include "site/login_guard.h"
#include "support/page_test_fixture.h"
#include "site/password.h"

using testing_support::RequestBuilder;

namespace {
class LoginPage : public testing_support::SitePageTest {
protected:
    // Posts the login form with a check code the session holds.
    std::string post_login(const std::shared_ptr<host::Session>& session, const std::string& name,
                           const std::string& password, const std::string& typed_code = "4321",
                           const std::string& address = "127.0.0.1") {
        session->set("GetCode", host::Variant("4321"));
        return run_page("OrvaneSite.Login",
                        RequestBuilder("/admin/login.asp")
                            .query("action=login")
                            .form("username=" + host::url_encode(name) + "&password=" + host::url_encode(password) +
                                  "&CodeStr=" + typed_code)
                            .remote(address),
                        session);
    }
    std::string session_admin(const host::Session& s) { return s(cache_name() + "AdminName").text(); }
};
}  // namespace

TEST_P(LoginPage, FormCarriesTheCheckCodeImage) {
    const std::string out = run_page("OrvaneSite.Login", RequestBuilder("/admin/login.asp"));
    EXPECT_TRUE(has(out, "<img src=\"/Getcode.asp\">")) << out;
    EXPECT_TRUE(has(out, "name=CodeStr"));
    EXPECT_TRUE(has(out, "action=\"login.asp?action=login\""));
}

TEST_P(LoginPage, GoodLoginSetsTheSessionAndOpensTheBackEnd) {
    add_admin("站长", site::hash_password("long password"), 0, "11,21");
    auto session = std::make_shared<host::Session>("s");
    post_login(session, "站长", "long password");
    EXPECT_EQ(redirect(), "/admin/index.asp");
    EXPECT_EQ(session_admin(*session), "站长");
    EXPECT_EQ((*session)(cache_name() + "Flag").to_long(), 0);
    EXPECT_EQ((*session)(cache_name() + "Purview").text(), "11,21");
    EXPECT_EQ(value("select LastLoginIP from OV_Admin"), "127.0.0.1");
    EXPECT_NE(value("select LastLogin from OV_Admin"), "");
}

TEST_P(LoginPage, RefusalsSayWhyWithoutTellingWhichHalfWasWrong) {
    add_admin("admin", site::hash_password("long password"));
    struct Case {
        const char* name;
        const char* password;
        const char* code;
        const char* message;
    } cases[] = {
        {"admin", "wrong password", "4321", "用户名或密码错误"},
        {"nobody", "long password", "4321", "用户名或密码错误"},
        {"admin", "long password", "1111", "验证码错误"},
        {"admin", "long password", "", "验证码错误"},
        {"", "", "4321", "请输入用户名和密码"},
    };
    for (const auto& c : cases) {
        auto session = std::make_shared<host::Session>("s");
        const std::string out = post_login(session, c.name, c.password, c.code);
        EXPECT_TRUE(redirect().empty()) << c.name << "/" << c.password;
        EXPECT_TRUE(has(out, c.message)) << c.name << "/" << c.password;
        EXPECT_EQ(session_admin(*session), "");
        EXPECT_TRUE((*session)("GetCode").text().empty());  // a code is good for one try
    }
    EXPECT_EQ(value("select LastLoginIP from OV_Admin"), "");
}

TEST_P(LoginPage, LegacyDigestIsAcceptedOnceAndReplacedByAHash) {
    const std::string digest = orvane::MD5Encode(nullptr).MD5(host::Variant("old secret"));
    add_admin("admin", digest);
    auto session = std::make_shared<host::Session>("s");
    post_login(session, "admin", "old secret");
    EXPECT_EQ(session_admin(*session), "admin");
    const std::string stored = value("select password from OV_Admin");
    EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
    EXPECT_TRUE(site::verify_password("old secret", stored));

    auto again = std::make_shared<host::Session>("t");
    post_login(again, "admin", "old secret");
    EXPECT_EQ(session_admin(*again), "admin");
    EXPECT_EQ(value("select password from OV_Admin"), stored);  // no rehash of a current hash
}

TEST_P(LoginPage, LogoutClearsTheRightsAndReturnsToTheLoginPage) {
    auto session = admin_session("admin", 1, "03");
    session->set("other", host::Variant("kept"));
    run_page("OrvaneSite.Logout", RequestBuilder("/admin/logout.asp"), session);
    EXPECT_EQ(redirect(), "login.asp");
    for (const char* name : {"AdminName", "Flag", "Purview"}) EXPECT_TRUE((*session)(cache_name() + name).is_empty());
    EXPECT_EQ((*session)("other").text(), "kept");
}

TEST_P(LoginPage, LoginAndLogoutGiveTheSessionANewId) {
    add_admin("admin", site::hash_password("long password"));
    auto session = std::make_shared<host::Session>("known-before-login");
    post_login(session, "admin", "long password");
    EXPECT_EQ(session_admin(*session), "admin");
    const std::string signed_in = session->SessionID();
    EXPECT_NE(signed_in, "known-before-login");
    EXPECT_EQ(signed_in.size(), 48u);
    EXPECT_TRUE(session->signed_in());

    run_page("OrvaneSite.Logout", RequestBuilder("/admin/logout.asp"), session);
    EXPECT_NE(session->SessionID(), signed_in);
    EXPECT_FALSE(session->signed_in());

    // A refused login keeps the id.
    auto refused = std::make_shared<host::Session>("s");
    post_login(refused, "admin", "wrong password");
    EXPECT_EQ(refused->SessionID(), "s");
}

TEST_P(LoginPage, RepeatedFailuresAreRefusedForAWhile) {
    add_admin("admin", site::hash_password("long password"));
    auto& guard = host.host().application().shared<site::LoginGuard>();
    struct Case {
        const char* account;  // what the earlier failures from this address guessed at
    } cases[] = {
        {"somebody"},  // other names
        {"ADMIN"},     // this account
    };
    for (const auto& c : cases) {
        // Nine failures an hour ago: their wait is over, but they still count.
        const auto earlier = site::LoginGuard::Clock::now() - std::chrono::hours(1);
        for (int i = 0; i < 9; ++i) guard.failed("127.0.0.1", c.account, earlier);
        // The tenth failure goes through the page and starts a wait of half a minute.
        auto session = std::make_shared<host::Session>("s");
        EXPECT_TRUE(has(post_login(session, c.account, "wrong password"), "用户名或密码错误")) << c.account;

        // Now even the right password is refused there, unchecked, with the wait in the message.
        const std::string out = post_login(session, "admin", "long password");
        EXPECT_TRUE(has(out, "登录失败次数过多，请 ")) << c.account;
        EXPECT_TRUE(has(out, "后再试。")) << c.account;
        EXPECT_EQ(session_admin(*session), "");
        EXPECT_TRUE(redirect().empty());
        guard.succeeded("127.0.0.1", c.account);
    }
    // Without earlier failures the same login goes in, and clears the counts.
    auto session = std::make_shared<host::Session>("s");
    post_login(session, "admin", "long password");
    EXPECT_EQ(session_admin(*session), "admin");
}

// A flood of wrong passwords at the administrator's name slows the address
// that sends it; the administrator signs in from elsewhere at once.
TEST_P(LoginPage, AFloodFromOneAddressDoesNotLockTheAccountOut) {
    add_admin("admin", site::hash_password("long password"));
    auto& guard = host.host().application().shared<site::LoginGuard>();
    auto flood = std::make_shared<host::Session>("flood");
    for (int i = 0; i < 12; ++i) post_login(flood, "admin", "guess " + std::to_string(i), "4321", "10.1.2.3");
    EXPECT_GT(guard.wait("10.1.2.3", "admin"), site::LoginGuard::Clock::duration::zero());

    auto real = std::make_shared<host::Session>("real");
    post_login(real, "admin", "long password", "4321", "10.4.5.6");
    EXPECT_EQ(session_admin(*real), "admin");
    EXPECT_EQ(redirect(), "/admin/index.asp");

    // The flooding address stays slowed, even with the right password.
    const std::string out = post_login(flood, "admin", "long password", "4321", "10.1.2.3");
    EXPECT_TRUE(has(out, "登录失败次数过多，请 ")) << out;
    EXPECT_EQ(session_admin(*flood), "");
}

// The back end's entry (/admin/, /admin/index.asp, where the public
// 管理登录 link leads) opens the login form for a browser nobody signed in
// on, and the login leads back to it; every other back-end page still
// refuses, and so does the entry a signed-in session may not use.
TEST_P(LoginPage, TheBackEndsEntryOpensTheLoginFormAndTheLoginLeadsBack) {
    add_admin("站长", site::hash_password("long password"), 1);
    for (const char* path : {"/admin/", "/admin/index.asp"}) {
        run_page("OrvaneSite.AdminFrame", RequestBuilder(path));
        EXPECT_EQ(redirect(), "login.asp") << path;
    }
    for (const char* page : {"OrvaneSite.AdminMenu", "OrvaneSite.AdminMain"}) {
        run_page(page, RequestBuilder("/admin/x.asp"));
        EXPECT_TRUE(has(error_message(), "您没有进入本页面的权限!")) << page;
    }
    run_page("OrvaneSite.AdminFrame", RequestBuilder("/admin/index.asp"), admin_session("ed", 2));
    EXPECT_TRUE(has(error_message(), "您没有进入本页面的权限!"));

    auto session = std::make_shared<host::Session>("s");
    post_login(session, "站长", "long password");
    EXPECT_EQ(redirect(), "/admin/index.asp");
    const std::string frames = run_page("OrvaneSite.AdminFrame", RequestBuilder("/admin/index.asp"), session);
    EXPECT_TRUE(redirect().empty());
    EXPECT_TRUE(has(frames, "<frame name=\"main\" src=\"admin_main.asp\"")) << frames;
}

ORVANE_ON_BOTH_ENGINES(LoginPage);
