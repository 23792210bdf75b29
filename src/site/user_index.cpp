// user/index.asp: a member's own page: the account (group, grade, points),
// the password change (a posted form with the session's token) and what the
// member downloaded lately, with the points each took.
#include <string>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"
#include "site/hashing_pool.h"
#include "site/member_account.h"
#include "site/password.h"
#include "site/site_page.h"

namespace site {

namespace {

using host::Variant;
// The download history shows at most this many rows, newest first; the number is spliced into the
// query's "select top" clause.
constexpr long kHistoryRows = 20;
// Bounds on a new password, counted in characters by host::char_count rather than in bytes; the
// form's maxlength of 64 and its "至少 8 个字符" note repeat these numbers by hand, so a change here
// must change them too.
constexpr std::size_t kPasswordMin = 8, kPasswordMax = 64;

}  // namespace

class UserIndex : public SitePage<UserIndex> {
public:
    explicit UserIndex(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {
        if (!bound()) return;
        // Errors from loading the templates are ignored here, so a template problem does not stop
        // the page from being written.
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "UserIndex"; }

    void Run() {
        // A non-positive id means no member is signed in, and the visitor is sent to the login
        // page under the setup folder.
        const long id = signed_in_member(*kernel);
        if (id <= 0) return Response().Redirect(kernel->SetupDir + "user/login.asp");
        // The account row is read fresh on every request, so a lock or removal made by an
        // administrator after sign-in takes effect at once: the member is signed out and sees only
        // the notice.
        member_ = member_numbered(connection(), id);
        if (!member_ || member_->locked || !member_->approved) {
            sign_member_out(*kernel, *context());
            Response().Write(member_page(*kernel, Server(), "会员中心",
                                         "<p><font color=red>您的账户已被锁定或删除，请与网站管理员联系。</font></p>"));
            return;
        }
        std::string message;
        // The change runs only for a POST whose action is "password"; Request()("action") also
        // finds the ?action=password the form's address carries. A GET, or a post with any other
        // action, just shows the page.
        if (host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST") &&
            host::trim(Request()("action").text()) == "password")
            message = change_password();
        show(message);
    }

private:
    // Raises ObjectRequired instead of returning a null, so every caller can use the result
    // directly.
    host::Connection& connection() {
        auto c = Conn.as<host::Connection>();
        if (!c) host::err::raise(host::err::ObjectRequired, "no database connection");
        return *c;
    }

    // The outcome in red (refused) or plain (done).
    std::string change_password() {
        const std::string old_password = Request().Form("oldpassword").text();
        const std::string password = Request().Form("password").text();
        // Checks run in this order and the first failure is returned, so a too-short new password
        // is reported before a wrong old one is ever verified.
        if (host::char_count(password) < kPasswordMin)
            return "<font color=red>新密码至少要 " + std::to_string(kPasswordMin) + " 个字符。</font>";
        if (host::char_count(password) > kPasswordMax)
            return "<font color=red>新密码不能超过 " + std::to_string(kPasswordMax) + " 个字符。</font>";
        if (password != Request().Form("password2").text()) return "<font color=red>两次输入的新密码不一样。</font>";
        bool good = false;
        std::string hash;
        // Verifying and hashing run inside the shared HashingPool; run returning false is reported
        // as too busy. hash is filled only when the old password matched, so the update below
        // never writes an empty hash.
        const bool ran = Application().store().shared<HashingPool>().run([&] {
            good = verify_password(old_password, member_->password);
            if (good) hash = hash_password(password);
        });
        if (!ran) return "<font color=red>修改密码的人太多，请稍后再试。</font>";
        if (!good) return "<font color=red>原密码不对。</font>";
        // The new hash and the member id bind to the two placeholders in that order.
        const Variant params[] = {Variant(hash), Variant(member_->id)};
        connection().Execute("update OV_User set password = ? where userid = ?", params);
        return "密码已经修改，下次登录请使用新密码。";
    }

    std::string history() {
        const Variant params[] = {Variant(member_->id)};
        auto rs = connection().Execute("select top " + std::to_string(kHistoryRows) +
                                           " l.LogTime, l.softid, l.points, s.SoftName, s.SoftVer from OV_DownLog l "
                                           "left join OV_SoftInfo s on s.softid = l.softid where l.userid = ? "
                                           "order by l.id desc",
                                       params);
        std::string rows;
        // The software name is escaped as the kind declared for OV_SoftInfo.SoftName, worked out
        // at compile time.
        constexpr auto kName = orvane::escape::kind_of("OV_SoftInfo", "SoftName");
        for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
            // Fields are read by position in the select list: 0 LogTime, 1 softid, 2 points, 3
            // SoftName, 4 SoftVer; a value that is not a whole number reads as 0.
            const long softid = orvane::whole_value(rs->field(Variant(1L))).value_or(0);
            const long points = orvane::whole_value(rs->field(Variant(2L))).value_or(0);
            std::string what;
            // A log row with softid 0 records an administrator's change to the points, not a
            // download.
            if (softid == 0)
                what = "管理员调整点数";
            else
                what = orvane::escape::text(
                    kName, host::trim(rs->field(Variant(3L)).text() + " " + rs->field(Variant(4L)).text()));
            // Through the left join, a removed software leaves name and version empty; after
            // trimming the joining space nothing remains, and the row shows the removed-software
            // label.
            if (what.empty()) what = "（已删除的软件）";
            // Positive points were charged and negative ones credited: -5 shows as "增加 5 点", 0 as
            // free.
            const std::string change = points > 0   ? "扣除 " + std::to_string(points) + " 点"
                                       : points < 0 ? "增加 " + std::to_string(-points) + " 点"
                                                    : "免费";
            rows += "<tr><td>" + host::html_encode(rs->field(Variant(0L)).text()) + "</td><td>" + what + "</td><td>" +
                    change + "</td></tr>\r\n";
        }
        if (rows.empty()) return "<p>还没有下载记录。</p>";
        return "<table class=\"member-history\" width=\"100%\"><tr><th>时间</th><th>软件</th><th>点数</th></tr>\r\n" +
               rows + "</table>";
    }

    void show(const std::string& message) {
        // The setup folder is HTML-encoded once and reused in both form addresses.
        const std::string dir = host::html_encode(kernel->SetupDir);
        const MemberRow& m = *member_;
        std::string body =
            "<table class=\"member-account\">\r\n"
            "<tr><td>用户名：</td><td><b>" +
            host::html_encode(m.name) +
            "</b></td></tr>\r\n"
            "<tr><td>电子邮件：</td><td>" +
            host::html_encode(m.email) +
            "</td></tr>\r\n"
            "<tr><td>会员组：</td><td>" +
            (m.group_name.empty() ? std::string("普通会员") : host::html_encode(m.group_name)) + "（等级 " +
            std::to_string(m.grade) +
            "）</td></tr>\r\n"
            "<tr><td>点数：</td><td><b class=\"member-points\">" +
            std::to_string(m.points) +
            "</b></td></tr>\r\n"
            "<tr><td>注册时间：</td><td>" +
            host::html_encode(m.registered) +
            "</td></tr>\r\n"
            "<tr><td>上次登录：</td><td>" +
            host::html_encode(m.last_login) +
            "</td></tr>\r\n</table>\r\n"
            "<form method=\"post\" action=\"" +
            dir + "user/logout.asp\">" + orvane::form_token::hidden_field(Session()) +
            "<p><input type=\"submit\" value=\"退出登录\"></p></form>\r\n"
            "<h4>下载记录</h4>\r\n" +
            history() + "<h4>修改密码</h4>\r\n";
        // message is written as markup, not encoded: it only ever holds the fixed texts
        // change_password returns.
        if (!message.empty()) body += "<p class=\"member-message\">" + message + "</p>\r\n";
        body += "<form class=\"member-form\" method=\"post\" action=\"" + dir + "user/index.asp?action=password\">" +
                orvane::form_token::hidden_field(Session()) +
                "\r\n<p>原密码：<input type=\"password\" name=\"oldpassword\" size=\"20\" maxlength=\"64\" required "
                "autocomplete=\"current-password\"></p>\r\n"
                "<p>新密码：<input type=\"password\" name=\"password\" size=\"20\" maxlength=\"64\" required "
                "autocomplete=\"new-password\"> <span class=\"member-note\">至少 8 个字符</span></p>\r\n"
                "<p>确认新密码：<input type=\"password\" name=\"password2\" size=\"20\" maxlength=\"64\" required "
                "autocomplete=\"new-password\"></p>\r\n"
                "<p><input type=\"submit\" value=\"修改密码\"></p>\r\n</form>";
        Response().Write(member_page(*kernel, Server(), "会员中心", body));
    }

    // Set by Run before show or change_password is called; both dereference it without checking.
    std::optional<MemberRow> member_;
};

void add_user_index(host::Registry& registry) { add_page<UserIndex>(registry, "UserIndex"); }

}  // namespace site
