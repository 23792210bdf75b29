/*
 * Reads and handles member accounts for the member pages. One joined query finds a member by name,
 * compared in lower case, or by id, and turns the row into a MemberRow. Registration options are
 * read from numbered settings, with read errors turned into empty text. A picture check code is
 * rendered and checked against the value GetCode keeps in the session, and members are signed in
 * and out through the member cookie helpers. Finished pages are wrapped in the site frame.
 */
#include "site/member_account.h"

#include <algorithm>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/member_cookie.h"
#include "kernel/request_number.h"
#include "publish/page_frame.h"

namespace site {

namespace {

using host::Variant;

// The left join still finds a member whose group row is missing; first_member reads the columns by
// position, so their order here fixes its indices.
constexpr const char* kMemberColumns =
    "select u.userid, u.username, u.password, u.email, u.groupid, g.Grades, g.GroupName, u.points, u.isLock, "
    "u.isPass, u.RegTime, u.LastLogin from OV_User u left join OV_UserGroup g on g.groupid = u.groupid where ";

std::optional<MemberRow> first_member(host::Connection& connection, const std::string& where, const Variant& value) {
    const Variant params[] = {value};
    auto rs = connection.Execute(std::string(kMemberColumns) + where, params);
    if (!rs->is_open() || rs->eof()) return std::nullopt;
    // A field that whole_value cannot turn into a number reads as 0.
    const auto number = [&](long i) { return orvane::whole_value(rs->field(Variant(i))).value_or(0); };
    const auto text = [&](long i) { return rs->field(Variant(i)).text(); };
    MemberRow m;
    m.id = number(0);
    m.name = text(1);
    m.password = text(2);
    m.email = text(3);
    m.group = number(4);
    m.grade = number(5);
    m.group_name = text(6);
    m.points = number(7);
    // isLock and isPass count as set for any nonzero value.
    m.locked = number(8) != 0;
    m.approved = number(9) != 0;
    m.registered = text(10);
    m.last_login = text(11);
    return m;
}

std::string setting(orvane::DownLoad_Cls& kernel, std::int16_t index) {
    std::string value;
    // A setting that fails to read becomes an empty string, and the helpers below treat it as
    // their defaults.
    host::ignore_errors([&] { value = host::trim(kernel.Setting(index)); });
    return value;
}

}  // namespace

std::optional<MemberRow> member_named(host::Connection& connection, const std::string& name) {
    return first_member(connection, "lower(u.username) = lower(?)", Variant(name));
}

std::optional<MemberRow> member_numbered(host::Connection& connection, long id) {
    return first_member(connection, "u.userid = ?", Variant(id));
}

// Registration is open unless the setting is exactly "0", and it waits for approval only when the
// setting is exactly "1".
bool registration_open(orvane::DownLoad_Cls& kernel) { return setting(kernel, 9) != "0"; }
bool registration_waits(orvane::DownLoad_Cls& kernel) { return setting(kernel, 10) == "1"; }
long starting_points(orvane::DownLoad_Cls& kernel) {
    // A negative value is clamped to 0 and an unreadable one becomes 0: "-5" gives 0, "20" gives
    // 20.
    return std::max(0L, orvane::whole_number(setting(kernel, 11)).value_or(0));
}
long starting_grade(orvane::DownLoad_Cls& kernel) {
    return std::max(0L, orvane::whole_number(setting(kernel, 12)).value_or(0));
}

bool register_code_on(orvane::DownLoad_Cls& kernel) {
    return kernel.Application()(kernel.app_name("OV_RegisterCode")).text() != "0";
}

bool check_code_matches(host::Request& request, host::Session& session) {
    // The code is cleared before the comparison, so each picture allows one try; an empty typed
    // value never matches, even when nothing was stored.
    const std::string shown = session("GetCode").text();
    session.set("GetCode", Variant());
    const std::string typed = host::trim(request.Form("code").text());
    return !typed.empty() && typed == shown;
}

std::string check_code_field(orvane::DownLoad_Cls& kernel) {
    // The click handler adds a random query so the browser asks for a new picture rather than
    // reusing the old one.
    const std::string picture = host::html_encode(kernel.SetupDir) + "Getcode.asp";
    return "<input type=\"text\" name=\"code\" size=\"6\" maxlength=\"8\" autocomplete=\"off\" required> <img src=\"" +
           picture + "\" alt=\"验证码\" title=\"看不清？点击换一张\" onclick=\"this.src='" + picture +
           "?'+Math.random()\" style=\"cursor:pointer;vertical-align:middle\">";
}

// The value is 0 when memberid holds no whole number.
long signed_in_member(orvane::DownLoad_Cls& kernel) { return orvane::whole_value(kernel.memberid).value_or(0); }

void sign_member_in(orvane::DownLoad_Cls& kernel, host::Context& context, const MemberRow& member) {
    // The cookie carries the id, the name, the grade and the word "member", signed with a secret
    // kept in the application under the CacheName key.
    orvane::member::sign_in(context.response(), context.session(),
                            orvane::member::secret(context.application(), kernel.CacheName), kernel.CacheName,
                            orvane::member::cookie_name(kernel.DownLoad_sn), kernel.SetupDir,
                            {std::to_string(member.id), member.name, std::to_string(member.grade), "member"});
}

void sign_member_out(orvane::DownLoad_Cls& kernel, host::Context& context) {
    orvane::member::sign_out(context.response(), context.session(), kernel.CacheName,
                             orvane::member::cookie_name(kernel.DownLoad_sn), kernel.SetupDir);
}

std::string member_page(orvane::DownLoad_Cls& kernel, host::Server& server, const std::string& heading,
                        const std::string& body) {
    // The heading goes in unencoded, as the box heading, the page title and the end of the trail
    // after the link to the member centre.
    return orvane::publish::framed_page(
        kernel, server,
        "<div class=\"box member-page\"><h3>" + heading + "</h3><div class=\"body\">" + body + "</div></div>", heading,
        "<a href=\"" + host::html_encode(kernel.SetupDir) + "user/index.asp\">会员中心</a> &gt; " + heading);
}

}  // namespace site
