// user/reg.asp: a visitor opens an account (name, password, e-mail, check
// code). Names are unique without regard to letter case; one address may
// open few accounts a day. The site may close registration or have new
// accounts wait for an administrator's approval (网站设置).
#include <string>

#include "host/com_error.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/request_number.h"
#include "site/address_quota.h"
#include "site/forgery_guard.h"
#include "site/hashing_pool.h"
#include "site/member_account.h"
#include "site/password.h"
#include "site/site_page.h"

namespace site {

namespace {

using host::Variant;

// One account per address per minute, five a day.
struct RegisterQuota : AddressQuota {
    // The first two values match the comment above: at least 60 seconds between accounts from one
    // address, and five in a day.
    RegisterQuota() : AddressQuota({std::chrono::seconds(60), 5, 100000}) {}
};

// Name and password lengths are counted in characters by char_count, the e-mail's in bytes by
// size(); the form's maxlength attributes and notes repeat 20, 64, 100 and 8 by hand.
constexpr std::size_t kNameMin = 2, kNameMax = 20, kPasswordMin = 8, kPasswordMax = 64, kEmailMax = 100;

// Characters a name may not hold: they would read as markup, quoting or
// separators wherever names are shown or written.
bool name_character_ok(char c) {
    // The test goes byte by byte: control bytes and DEL are refused, while bytes of 0x80 and above
    // pass, so names in Chinese are let through.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return std::string_view(" <>\"'&|\\/%,;#=+?`").find(c) == std::string_view::npos;
}

bool plausible_email(const std::string& email) {
    const auto at = email.find('@');
    if (email.size() > kEmailMax || at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos)
        return false;
    const auto dot = email.find('.', at);
    if (dot == std::string::npos || dot == at + 1 || dot + 1 == email.size()) return false;
    for (const char c : email)
        if (static_cast<unsigned char>(c) <= 0x20 || std::string_view("<>\"'\\,;").find(c) != std::string_view::npos)
            return false;
    return true;
}

}  // namespace

class UserReg : public SitePage<UserReg> {
public:
    explicit UserReg(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {
        if (!bound()) return;
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "UserReg"; }

    // Closed registration shows only the notice, with no form. A GET shows the form; a POST is
    // checked for its origin, then for every reason in refused(), and only then stored.
    void Run() {
        if (!registration_open(*kernel)) return answer("本站暂停注册新会员。", false);
        // Name and e-mail are read before the method test, so a refused post fills the form again
        // with what was typed.
        name_ = host::trim(Request().Form("username").text());
        email_ = host::trim(Request().Form("email").text());
        if (!host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST")) return answer("", true);
        if (!from_own_pages(Request())) return answer("此请求来自其他网站的页面，已被拒绝。", true);
        if (const std::string refusal = refused(); !refusal.empty()) return answer(refusal, true);
        store();
    }

private:
    host::Connection& connection() {
        auto c = Conn.as<host::Connection>();
        if (!c) host::err::raise(host::err::ObjectRequired, "no database connection");
        return *c;
    }

    // Why the account is not opened ("" when it may be).
    std::string refused() {
        auto& quota = Application().store().shared<RegisterQuota>();
        // The quota is first only checked, not spent, so a visitor over it is turned away before
        // anything else is looked at.
        if (const auto verdict = quota.check(kernel->GetUserip); verdict != AddressQuota::Verdict::Allowed)
            return too_often(verdict);
        const std::string password = Request().Form("password").text();
        const std::size_t name_length = host::char_count(name_);
        if (name_.empty()) return "请填写用户名。";
        if (name_length < kNameMin || name_length > kNameMax)
            return "用户名的长度应为 " + std::to_string(kNameMin) + " 到 " + std::to_string(kNameMax) + " 个字。";
        for (const char c : name_)
            if (!name_character_ok(c)) return "用户名不能包含空格和 < > \" ' & | \\ / % , ; # = + ? ` 等符号。";
        if (host::char_count(password) < kPasswordMin)
            return "密码至少要 " + std::to_string(kPasswordMin) + " 个字符。";
        if (host::char_count(password) > kPasswordMax)
            return "密码不能超过 " + std::to_string(kPasswordMax) + " 个字符。";
        if (password != Request().Form("password2").text()) return "两次输入的密码不一样。";
        if (!plausible_email(email_)) return "请填写正确的电子邮件地址。";
        if (register_code_on(*kernel) && !check_code_matches(Request(), Session())) return "验证码错误，请重新输入。";
        // A name already taken is caught here; two registrations racing past this check are caught
        // again at the insert.
        if (member_named(connection(), name_)) return "这个用户名已经有人注册了，请换一个。";
        // The place is spent only after every other check passed, so typing mistakes and taken
        // names cost nothing. take can still refuse: another request from the same address may
        // have used the last place since the check.
        if (const auto verdict = quota.take(kernel->GetUserip); verdict != AddressQuota::Verdict::Allowed)
            return too_often(verdict);
        return {};
    }

    // TooSoon is the per-minute limit; any other refusal is worded as the daily one.
    static std::string too_often(AddressQuota::Verdict verdict) {
        return verdict == AddressQuota::Verdict::TooSoon ? "注册太频繁了，请一分钟后再试。"
                                                         : "这个地址今天注册的会员已经很多了，请明天再来。";
    }

    // The group new members join: the one of the grade the site sets (none: no group, grade 0).
    std::pair<long, long> first_group() {
        const long grade = starting_grade(*kernel);
        // A starting grade of 0 or below, or no group with that grade, gives no group and grade 0;
        // when several groups share the grade, the order by picks the lowest groupid.
        if (grade <= 0) return {0, 0};
        const Variant params[] = {Variant(grade)};
        auto rs =
            connection().Execute("select groupid, Grades from OV_UserGroup where Grades = ? order by groupid", params);
        if (!rs->is_open() || rs->eof()) return {0, 0};
        return {orvane::whole_value(rs->field(Variant(0L))).value_or(0),
                orvane::whole_value(rs->field(Variant(1L))).value_or(0)};
    }

    void store() {
        std::string hash;
        if (!Application().store().shared<HashingPool>().run(
                [&] { hash = hash_password(Request().Form("password").text()); }))
            return answer("注册的人太多，请稍后再试。", true);
        // waits decides isPass: 0 holds the account for approval, 1 opens it at once. isLock is
        // always inserted as 0.
        const bool waits = registration_waits(*kernel);
        const auto [group, grade] = first_group();
        // The nine values bind to the nine placeholders in the column order of the insert.
        const Variant params[] = {Variant(name_),           Variant(hash),   Variant(email_),
                                  Variant(group),           Variant(grade),  Variant(starting_points(*kernel)),
                                  Variant(waits ? 0L : 1L), kernel->NowTime, Variant(std::string(kernel->GetUserip))};
        try {
            connection().Execute(
                "insert into OV_User (username, password, email, groupid, Grades, points, isLock, isPass, RegTime, "
                "RegIP) values (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
                params);
        } catch (const host::ComError&) {
            // Two visitors took the same name at once: the name's unique index kept one.
            if (member_named(connection(), name_)) return answer("这个用户名已经有人注册了，请换一个。", true);
            // When no member with the name exists after the failure, the error had another cause
            // and is raised again.
            throw;
        }
        const std::string dir = host::html_encode(kernel->SetupDir);
        Response().Write(member_page(
            *kernel, Server(), "注册成功",
            std::string("<p class=\"member-done\">") +
                (waits ? "谢谢！您的账户 <b>" + host::html_encode(name_) + "</b> 已经提交，经管理员审核后即可登录。"
                       : "欢迎您，<b>" + host::html_encode(name_) + "</b>！您的账户已经开通。") +
                "</p><p><a href=\"" + dir + "user/login.asp\">会员登录</a> | <a href=\"" + dir +
                "\">返回网站首页</a></p>"));
    }

    // refusal is written as markup; it only ever holds fixed texts from this class. form is false
    // only when registration is closed.
    void answer(const std::string& refusal, bool form) {
        std::string body;
        if (!refusal.empty()) body = "<p class=\"member-refused\"><font color=red>" + refusal + "</font></p>";
        if (form) body += form_html();
        body += "<p><a href=\"" + host::html_encode(kernel->SetupDir) + "\">返回网站首页</a></p>";
        Response().Write(member_page(*kernel, Server(), "注册会员", body));
    }

    std::string form_html() {
        const std::string dir = host::html_encode(kernel->SetupDir);
        // The typed name and e-mail are HTML-encoded back into their value attributes; the
        // password fields always come back empty.
        std::string out =
            "<form class=\"member-form\" method=\"post\" action=\"" + dir +
            "user/reg.asp\">\r\n"
            "<p>用户名：<input type=\"text\" name=\"username\" size=\"20\" maxlength=\"20\" required value=\"" +
            host::html_encode(name_) +
            "\"> <span class=\"member-note\">2 到 20 个字，不区分大小写</span></p>\r\n"
            "<p>密　码：<input type=\"password\" name=\"password\" size=\"20\" maxlength=\"64\" required "
            "autocomplete=\"new-password\"> <span class=\"member-note\">至少 8 个字符</span></p>\r\n"
            "<p>确认密码：<input type=\"password\" name=\"password2\" size=\"20\" maxlength=\"64\" required "
            "autocomplete=\"new-password\"></p>\r\n"
            "<p>电子邮件：<input type=\"email\" name=\"email\" size=\"30\" maxlength=\"100\" required value=\"" +
            host::html_encode(email_) + "\"></p>\r\n";
        if (register_code_on(*kernel)) out += "<p>验证码：" + check_code_field(*kernel) + "</p>\r\n";
        out += "<p><input type=\"submit\" value=\"注册\"> 已有账户？<a href=\"" + dir +
               "user/login.asp\">登录</a></p>\r\n</form>";
        return out;
    }

    std::string name_, email_;
};

void add_user_reg(host::Registry& registry) { add_page<UserReg>(registry, "UserReg"); }

}  // namespace site
