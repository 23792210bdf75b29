// login.asp (and admin/login.asp): the administrators' login. A good name,
// password and check code leave the three session variables the library's
// Check reads, and open the back end.
#include <optional>

#include "host/connection.h"
#include "host/crypto.h"
#include "host/recordset.h"
#include "host/text.h"
#include "site/hashing_pool.h"
#include "site/login_guard.h"
#include "site/password.h"
#include "site/site_page.h"
#include "kernel/form_token.h"

namespace site {

namespace {

// Checked against when the name is unknown, so both failures take as long.
const std::string& stand_in_hash() {
    static const std::string hash = hash_password(host::random_hex(16));
    return hash;
}

}  // namespace

class Login : public SitePage<Login> {
public:
    explicit Login(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "Login"; }

    void Run() {
        // Only a POST whose action is "login" tries to sign in; anything else just shows the form
        // with no refusal.
        const bool posted = host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST");
        std::string refusal;
        if (posted && host::iequals(host::trim(Request()("action").text()), "login"))
            refusal = log_in();  // a successful login leaves by redirect
        show_form(refusal);
    }

private:
    struct Admin {
        long id = 0;
        std::string name, password, purview;
        host::Variant flag;
    };

    // The refusal text; on success the page is redirected into the back end.
    std::string log_in() {
        const std::string name = host::trim(Request().Form("username").text());
        const std::string address = kernel->GetUserip;
        auto& guard = Application().store().shared<LoginGuard>();
        // The guard is asked first, so a refused try reaches neither the check code nor the
        // password hashing.
        if (const auto wait = guard.wait(address, name); wait > LoginGuard::Clock::duration::zero())
            return LoginGuard::refusal(wait);
        if (code_required() && !kernel->IsValidCode()) return "验证码错误，请重新输入。";
        const std::string password = Request().Form("password").text();
        if (name.empty() || password.empty()) return "请输入用户名和密码。";

        // The database lookup happens outside the pool, so a hashing slot is held only for the
        // slow check itself.
        const auto admin = find_admin(name);
        bool good = false;
        const bool checked = Application().store().shared<HashingPool>().run([&] {
            if (admin)
                good = verify_password(password, admin->password);
            else
                verify_password(password, stand_in_hash());  // the same work for an unknown name
        });
        // When the pool refuses, the guard records nothing, so a crowded moment does not count
        // against the address or the name.
        if (!checked) return "登录的人太多，请稍后再试。";
        // An unknown name and a wrong password give the same text and both count a failure for the
        // address and the typed name.
        if (!good) {
            guard.failed(address, name);
            return "用户名或密码错误";
        }
        guard.succeeded(address, name);

        // admin is set here, because good becomes true only in the branch where admin exists.
        record_login(*admin, password);
        auto& session = Session();
        // The session id and the form token are renewed before the three rights are stored, and
        // the rights are stored under keys built by app_name.
        session.renew_id(true);  // an id known before the login is worth nothing after it
        orvane::form_token::renew(session);
        session.set(kernel->app_name("AdminName"), host::Variant(admin->name));
        session.set(kernel->app_name("Flag"), admin->flag);
        session.set(kernel->app_name("Purview"), host::Variant(admin->purview));
        Response().Redirect(kernel->SetupDir + "admin/index.asp");
    }

    std::shared_ptr<host::Connection> connection() const {
        auto c = Conn.as<host::Connection>();
        // Without a database connection the page raises ObjectRequired rather than querying.
        if (!c) host::err::raise(host::err::ObjectRequired, "no database connection");
        return c;
    }

    std::optional<Admin> find_admin(const std::string& name) {
        // The name is passed as a parameter, and only the first matching row is used.
        const host::Variant params[] = {host::Variant(name)};
        auto rs = connection()->Execute("select id, username, password, flag, purview from OV_Admin where username = ?",
                                        params);
        // A closed or empty recordset reads as an unknown name.
        if (!rs->is_open() || rs->eof()) return std::nullopt;
        Admin a;
        a.id = rs->field(host::Variant("id")).to_long();
        a.name = rs->field(host::Variant("username")).text();
        a.password = rs->field(host::Variant("password")).text();
        a.flag = rs->field(host::Variant("flag"));
        a.purview = rs->field(host::Variant("purview")).text();
        return a;
    }

    // Time and address of the login; a legacy digest or an old hash is
    // replaced by a fresh hash now that the password is known.
    void record_login(const Admin& admin, const std::string& password) {
        const host::Variant id(admin.id);
        std::string rehashed;
        // The password is rehashed only when needs_rehash says so and a hashing slot is free;
        // otherwise the old value stays and the login still goes on.
        if (needs_rehash(admin.password) &&
            Application().store().shared<HashingPool>().run([&] { rehashed = hash_password(password); })) {
            const host::Variant params[] = {host::Variant(rehashed), id};
            connection()->Execute("update OV_Admin set password = ? where id = ?", params);
        }
        // The last-login time and address are written on every successful login, whether or not
        // the password was rehashed.
        const host::Variant params[] = {kernel->NowTime, host::Variant(kernel->GetUserip), id};
        connection()->Execute("update OV_Admin set LastLogin = ?, LastLoginIP = ? where id = ?", params);
    }

    // A site may turn the check code off (host setting login_code = 0), e.g. for scripted tests.
    bool code_required() const {
        // Any value other than exactly "0", including an empty or missing one, keeps the check
        // code on.
        return Application()(kernel->app_name("OV_LoginCode")).text() != "0";
    }

    void show_form(const std::string& refusal) {
        std::string site_name;
        // Errors reading the site name are ignored, so the form is still shown, with an empty
        // title prefix, when the settings cannot be read.
        host::ignore_errors([&] { site_name = kernel->Setting(0); });
        // The typed name is shown again, HTML-encoded, so a refused login keeps it in the field.
        const std::string name = host::html_encode(host::trim(Request().Form("username").text()));
        std::string code;
        // The markup from GetCode is put into the form as it stands, and only when the code is
        // required.
        if (code_required()) host::ignore_errors([&] { code = kernel->GetCode().text(); });
        std::string out =
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
            "<title>" +
            host::html_encode(site_name) +
            "-管理员登录</title>\r\n"
            "<link href=\"" +
            host::html_encode(kernel->SetupDir) +
            "admin/style.css\" rel=stylesheet type=text/css>\r\n"
            "</head><body><br><br><br>\r\n"
            "<form name=login method=post action=\"login.asp?action=login\">" +
            orvane::form_token::hidden_field(Session()) +
            "\r\n"
            "<table width=360 cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
            "<tr><th colspan=2>管理员登录</th></tr>\r\n";
        if (!refusal.empty())
            out += "<tr><td colspan=2 class=forumRowHighlight><font color=red>" + refusal + "</font></td></tr>\r\n";
        out += "<tr><td class=forumRow width=80 align=right>用户名：</td><td class=forumRow>"
               "<input type=text name=username size=20 maxlength=50 value=\"" + name + "\"></td></tr>\r\n"
               "<tr><td class=forumRow align=right>密　码：</td><td class=forumRow>"
               "<input type=password name=password size=20 autocomplete=current-password></td></tr>\r\n"
               + (code_required() ? "<tr><td class=forumRow align=right>验证码：</td><td class=forumRow>"
                                    "<input type=text name=CodeStr size=6 maxlength=8 autocomplete=off> " + code +
                                    "</td></tr>\r\n"
                                  : std::string()) +
               "<tr><td colspan=2 align=center class=forumRowHighlight><input type=submit value=\" 登 录 \"></td></tr>\r\n"
               "</table></form>\r\n</body></html>\r\n";
        Response().Write(out);
    }
};

void add_login(host::Registry& registry) { add_page<Login>(registry, "Login"); }

}  // namespace site
