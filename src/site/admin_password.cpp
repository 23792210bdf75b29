// admin_password.asp: an administrator changes his own password (the old
// one, the new one twice). Stored as an Argon2id hash.
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "site/password.h"
#include "site/site_page.h"
#include "kernel/form_token.h"

namespace site {

namespace {
// Counted in characters by host::char_count rather than in bytes, matching the form's note of at
// least 8 characters.
constexpr std::size_t kMinLength = 8;
}

class AdminPassword : public SitePage<AdminPassword> {
public:
    explicit AdminPassword(std::shared_ptr<host::Context> context)
        : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "AdminPassword"; }

    void Run() {
        check->set_AdminChk(host::Variant(""));
        check->Check_();
        // save refuses only through add_error, returning before anything is written.
        run_form_page([&] { save(); }, [&] { form(); }, "<li>密码修改成功，下次登录请使用新密码。</li>");
    }

private:
    void save() {
        const host::Variant old_password = Request().Form("oldpassword");
        const host::Variant password = Request().Form("newpassword");
        // The checks run cheapest first and all run before the database is touched: an empty old
        // password, then length, then allowed characters, then the confirmation.
        if (old_password.text().empty()) return add_error("请输入原密码。");
        if (host::char_count(password.text()) < kMinLength) return add_error("新密码不能少于8个字符。");
        if (!kernel->IsValidPassword(password)) return add_error("新密码中含有不允许使用的字符。");
        if (password.text() != Request().Form("newpassword2").text()) return add_error("两次输入的新密码不一致。");

        // Conn is taken as a host::Connection for its parameterised Execute; without one, nothing
        // is read or written.
        auto connection = Conn.as<host::Connection>();
        if (!connection) return add_error("无法连接数据库。");
        // The row is chosen by the signed-in name from Check_, never by a posted value.
        const host::Variant name(check->AdminName);
        const host::Variant by_name[] = {name};
        auto rs = connection->Execute("select password from OV_Admin where username = ?", by_name);
        // An unknown name, an empty result and a wrong old password all give the same message.
        if (!rs->is_open() || rs->eof() || !verify_password(old_password.text(), rs->field(host::Variant(0)).text()))
            return add_error("原密码错误。");
        // The new password is hashed afresh, and the parameters bind in the order of the question
        // marks: hash first, then name.
        const host::Variant update[] = {host::Variant(hash_password(password.text())), name};
        connection->Execute("update OV_Admin set password = ? where username = ?", update);
    }

    // The form posts back here with action=save and the session's form token. Its field names must
    // match the ones save reads.
    void form() {
        Response().Write(
            "<form method=post action=\"admin_password.asp?action=save\">" +
            orvane::form_token::hidden_field(Session()) +
            "\r\n"
            "<table width=\"95%\" cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
            "<tr><th colspan=2>修改管理员密码</th></tr>\r\n"
            "<tr><td class=forumRow width=\"30%\" align=right>管理员：</td><td class=forumRow>" +
            host::html_encode(check->AdminName) +
            "</td></tr>\r\n"
            "<tr><td class=forumRow align=right>原密码：</td><td class=forumRow>"
            "<input type=password name=oldpassword size=30 autocomplete=current-password></td></tr>\r\n"
            "<tr><td class=forumRow align=right>新密码：</td><td class=forumRow>"
            "<input type=password name=newpassword size=30 autocomplete=new-password> 至少8个字符，不能含空格、引号及 "
            "= % &amp; ; , 等字符</td></tr>\r\n"
            "<tr><td class=forumRow align=right>确认新密码：</td><td class=forumRow>"
            "<input type=password name=newpassword2 size=30 autocomplete=new-password></td></tr>\r\n"
            "<tr><td colspan=2 align=center class=forumRowHighlight><input type=submit value=\" 修 改 \"></td></tr>\r\n"
            "</table></form>\r\n");
    }
};

void add_admin_password(host::Registry& registry) { add_page<AdminPassword>(registry, "AdminPassword"); }

}  // namespace site
