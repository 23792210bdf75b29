// user/login.asp and user/logout.asp: members sign in and out. Wrong tries
// are throttled like the administrators' (per address and per account
// there); after a few of them from one address the form asks for the check
// code too. Signing in gives the session a new id and the member cookie;
// a locked account, or one still waiting for approval, is refused.
#include <string>

#include "host/crypto.h"
#include "host/text.h"
#include "kernel/form_token.h"
#include "site/address_quota.h"
#include "site/forgery_guard.h"
#include "site/hashing_pool.h"
#include "site/login_guard.h"
#include "site/member_account.h"
#include "site/password.h"
#include "site/site_page.h"

namespace site {

namespace {

using host::Variant;

// The members' guard is their own: guessing at members never slows the
// administrators' login, nor the other way round.
struct MemberLoginGuard : LoginGuard {};

// Wrong passwords from an address; from the third in a day the form asks
// for the check code.
struct MemberLoginFailures : AddressQuota {
    MemberLoginFailures() : AddressQuota({std::chrono::seconds(0), 2, 100000}) {}
};

const std::string& stand_in_hash() {
    static const std::string hash = hash_password(host::random_hex(16));
    return hash;
}

}  // namespace

class UserLogin : public SitePage<UserLogin> {
public:
    explicit UserLogin(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {
        if (!bound()) return;
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "UserLogin"; }

    void Run() {
        name_ = host::trim(Request().Form("username").text());
        std::string refusal;
        if (host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST"))
            refusal = sign_in();  // a good sign-in leaves by redirect
        else if (const long id = signed_in_member(*kernel); id > 0)
            return welcome();
        show_form(refusal);
    }

private:
    host::Connection& connection() {
        auto c = Conn.as<host::Connection>();
        if (!c) host::err::raise(host::err::ObjectRequired, "no database connection");
        return *c;
    }

    bool code_needed() {
        return register_code_on(*kernel) && Application().store().shared<MemberLoginFailures>().check(
                                                kernel->GetUserip) != AddressQuota::Verdict::Allowed;
    }

    std::string sign_in() {
        if (!from_own_pages(Request())) return "此请求来自其他网站的页面，已被拒绝。";
        const std::string address = kernel->GetUserip;
        auto& guard = Application().store().shared<MemberLoginGuard>();
        if (const auto wait = guard.wait(address, host::lower(name_)); wait > LoginGuard::Clock::duration::zero())
            return LoginGuard::refusal(wait);
        if (code_needed() && !check_code_matches(Request(), Session())) return "验证码错误，请重新输入。";
        const std::string password = Request().Form("password").text();
        if (name_.empty() || password.empty()) return "请输入用户名和密码。";

        const auto member = member_named(connection(), name_);
        bool good = false;
        const bool checked = Application().store().shared<HashingPool>().run([&] {
            if (member)
                good = verify_password(password, member->password);
            else
                verify_password(password, stand_in_hash());  // the same work for an unknown name
        });
        if (!checked) return "登录的人太多，请稍后再试。";
        if (!good) {
            guard.failed(address, host::lower(name_));
            Application().store().shared<MemberLoginFailures>().take(address);
            return "用户名或密码错误";
        }
        guard.succeeded(address, host::lower(name_));
        if (member->locked) return "您的账户已被锁定，请与网站管理员联系。";
        if (!member->approved) return "您的账户还在等待管理员审核，通过后才能登录。";

        record_sign_in(*member, password);
        Session().renew_id(true);  // an id known before the sign-in is worth nothing after it
        orvane::form_token::renew(Session());
        sign_member_in(*kernel, *context(), *member);
        Response().Redirect(kernel->SetupDir + "user/index.asp");
        return {};
    }

    void record_sign_in(const MemberRow& member, const std::string& password) {
        const Variant id(member.id);
        std::string rehashed;
        if (needs_rehash(member.password) &&
            Application().store().shared<HashingPool>().run([&] { rehashed = hash_password(password); })) {
            const Variant params[] = {Variant(rehashed), id};
            connection().Execute("update OV_User set password = ? where userid = ?", params);
        }
        const Variant params[] = {kernel->NowTime, Variant(std::string(kernel->GetUserip)), id};
        connection().Execute("update OV_User set LastLogin = ?, LastLoginIP = ? where userid = ?", params);
    }

    void welcome() {
        const std::string dir = host::html_encode(kernel->SetupDir);
        Response().Write(member_page(
            *kernel, Server(), "会员登录",
            "<p>您已经登录了，<b>" + host::html_encode(kernel->membername) + "</b>。</p><p><a href=\"" + dir +
                "user/index.asp\">会员中心</a> | <a href=\"" + dir + "user/logout.asp\">退出登录</a></p>"));
    }

    void show_form(const std::string& refusal) {
        const std::string dir = host::html_encode(kernel->SetupDir);
        std::string body;
        if (!refusal.empty()) body = "<p class=\"member-refused\"><font color=red>" + refusal + "</font></p>";
        body += "<form class=\"member-form\" method=\"post\" action=\"" + dir +
                "user/login.asp\">\r\n"
                "<p>用户名：<input type=\"text\" name=\"username\" size=\"20\" maxlength=\"20\" required value=\"" +
                host::html_encode(name_) +
                "\"></p>\r\n"
                "<p>密　码：<input type=\"password\" name=\"password\" size=\"20\" maxlength=\"64\" required "
                "autocomplete=\"current-password\"></p>\r\n";
        if (code_needed()) body += "<p>验证码：" + check_code_field(*kernel) + "</p>\r\n";
        body += "<p><input type=\"submit\" value=\"登录\"> 还没有账户？<a href=\"" + dir +
                "user/reg.asp\">注册会员</a></p>\r\n</form>";
        Response().Write(member_page(*kernel, Server(), "会员登录", body));
    }

    std::string name_;
};

// A link shows the button; the posted button (with the session's token) signs out.
class UserLogout : public SitePage<UserLogout> {
public:
    explicit UserLogout(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {
        if (!bound()) return;
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "UserLogout"; }

    void Run() {
        const std::string dir = host::html_encode(kernel->SetupDir);
        if (!host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST")) {
            if (signed_in_member(*kernel) <= 0) return Response().Redirect(kernel->SetupDir + "user/login.asp");
            Response().Write(member_page(*kernel, Server(), "退出登录",
                                         "<form method=\"post\" action=\"" + dir + "user/logout.asp\">" +
                                             orvane::form_token::hidden_field(Session()) +
                                             "<p><input type=\"submit\" value=\"退出登录\"></p></form>"));
            return;
        }
        sign_member_out(*kernel, *context());
        // Someone still signed in to the back end keeps the session's place.
        Session().renew_id(!Session()(kernel->app_name("AdminName")).text().empty());
        Response().Redirect(kernel->SetupDir);
    }
};

void add_user_login(host::Registry& registry) {
    add_page<UserLogin>(registry, "UserLogin");
    add_page<UserLogout>(registry, "UserLogout");
}

}  // namespace site
