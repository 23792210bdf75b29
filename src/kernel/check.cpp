/*
 * Decides whether the session's administrator may run a back-end page, and writes the error and
 * success boxes. A page first sets the required right through the AdminChk property (Administer),
 * then calls Check. Check_ reads the name, flag and right list from session variables prefixed
 * with CacheName, the installation key found at construction, and on refusal redirects to
 * showerr.asp with ErrMsg. ChkAdmin answers single-feature questions from the Flag that Check_
 * read.
 */
#include "kernel/check.h"

#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::Variant;

// This is an exact match after trimming both sides: the list "3, 12 ,7" holds " 12" but not "1".
bool purview_holds(std::string_view list, std::string_view code) {
    const std::string wanted = host::trim(code);
    for (const auto& entry : host::split(list, ","))
        if (host::trim(entry) == wanted) return true;
    return false;
}

Check::Check(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {
    // A failing key lookup, or a missing context, leaves CacheName empty, so the session names
    // read later have no prefix.
    if (bound()) host::ignore_errors([&] { CacheName = installation_key(Server()); });
}

// Declared never to return, so no step of Check_ after a refusal runs.
void Check::refuse() { Response().Redirect("showerr.asp?action=error&Message=" + Server().URLEncode(ErrMsg)); }

void Check::Check_() {
    auto& session = Session();
    AdminName = session(CacheName + "AdminName").text();
    Flag = 0;
    // A flag that will not convert to a 16-bit number leaves Flag at 0.
    host::ignore_errors([&] { Flag = session(CacheName + "Flag").to_int16(); });
    Purview = session(CacheName + "Purview");

    // The += keeps whatever ErrMsg already held ahead of this text; the later refusals replace it
    // with =.
    if (AdminName.empty()) {
        ErrMsg += "<BR><li>您没有进入本页面的权限!本次操作已被记录!<li>可能您还没有登陆或者不具有使用当前功能的权限!请联系管理员.<li>本页面为[<font color=red>管理员</font>]专用,请先<a href=login.asp class=meun target=_top>登陆</a>后进入.";
        refuse();
    }
    // Flag 1 passes every page and any other nonzero flag is refused. With flag 0 the page's right
    // decides: Administer "12" with Purview "3,12" passes.
    if (Flag == 1) {
        CheckAdmin = "do";
        CheckAdminAll = "do";
    } else if (Flag != 0) {
        ErrMsg = "<li>您没有进入本页面的权限!本次操作已被记录!</li><BR><BR><li>本页面为[<font color=red>管理员</font>]等级以上用户专用,请先<a href=login.asp class=meun target=_top>登陆</a>后进入.</li>";
        refuse();
    } else if (Administer.empty()) {
        CheckAdmin = "do";  // a page without a right is open to every administrator
    } else if (!Purview.text().empty() && purview_holds(Purview.text(), Administer)) {
        CheckAdmin = "do";
    }
    // Reached refusing only with flag 0, for an administrator whose right list lacks the page's
    // right.
    if (CheckAdmin != "do") {
        ErrMsg = "<li>确认身份失败!可能您还没有登陆或者不具有使用当前功能的权限!";
        refuse();
    }
}

bool Check::ChkAdmin(const Variant& tadmin_code, const Variant& list) const {
    // Flag is only what Check_ last read; before Check_ runs it is 0, and the list alone decides.
    if (Flag == 1) return true;
    return !list.text().empty() && purview_holds(list.text(), tadmin_code.text());
}

void Check::Error_Msg(const std::string& message) {
    const char* lines[] = {
        "<html><head><title>错误提示信息!</title><meta http-equiv=Content-Type content=text/html; charset=gb2312>",
        "<link href=style.css rel=stylesheet type=text/css></head><body><br><br>",
        "<BR><table cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>",
        "  <tr><th>错误提示信息!</th></tr>",
        nullptr,
        "  <tr><td align=center height=25 class=forumRowHighlight><a href=javascript:history.go(-1)>返回上一页...</a></td></tr>",
        "</table><BR>",
        "</body></html>",
    };
    for (const char* line : lines) {
        // The null entry marks where the message row goes, between the heading row and the back
        // link; every line ends with CRLF.
        if (line)
            Response().Write(std::string(line) + "\r\n");
        else
            Response().Write("  <tr><td width=100% height=45 class=forumRow><b>　　产生错误的可能原因：</b><BR>" + message +
                             "</td></tr>\r\n");
    }
}

// The back link is the request's referrer, which the two-argument form escapes.
void Check::Succeed_Msg(const std::string& SucMsg) { Succeed_Msg(SucMsg, Request().ServerVariables("HTTP_REFERER")); }

void Check::Succeed_Msg(const std::string& SucMsg, const std::string& back_address) {
    // The referrer is request input: it is escaped before it goes into the link.
    const std::string back = host::html_encode(back_address);
    const std::string lines[] = {
        "<BR><table align=\"center\" border=\"0\" cellpadding=\"5\" cellspacing=\"1\" class=\"tableBorder1\">",
        "    <tr> ",
        "      <th>成功提示信息!</th>",
        "    </tr>",
        "  <tr><td width=100% height=45 class=forumRow>" + SucMsg + "</td></tr>",
        "  <tr><td align=center height=25 class=forumRowHighlight><a href='" + back + "'>返回上一页...</a></td></tr>",
        " </table><BR>",
    };
    for (const auto& line : lines) Response().Write(line + "\r\n");
}

const host::Members<Check>& Check::members() {
    using Self = Check;
    using Args = std::span<Variant>;
    // The table is built once, on the first call, and shared by every Check. The script name
    // "Check" reaches Check_, and by name Succeed_Msg reaches only the referrer form.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.var("CacheName", &Self::CacheName)
            .var("i", &Self::i)
            .var("CheckAdmin", &Self::CheckAdmin)
            .var("CheckAdminAll", &Self::CheckAdminAll)
            .var("Administer", &Self::Administer)
            .var("tempAdmin", &Self::tempAdmin)
            .var("tadmin", &Self::tadmin)
            .var("Flag", &Self::Flag)
            .var("Purview", &Self::Purview)
            .var("AdminName", &Self::AdminName)
            .property("AdminChk", [](Self& s, Args) { return Variant(s.AdminChk()); },
                      [](Self& s, Args, const Variant& v) { s.set_AdminChk(v); })
            .method("Check", [](Self& s, Args) { s.Check_(); return Variant(); })
            .method("ChkAdmin", [](Self& s, Args a) { return Variant(s.ChkAdmin(host::arg(a, 0), host::arg(a, 1))); })
            .method("Error_Msg", [](Self& s, Args a) { s.Error_Msg(host::arg(a, 0).text()); return Variant(); })
            .method("Succeed_Msg", [](Self& s, Args a) { s.Succeed_Msg(host::arg(a, 0).text()); return Variant(); });
        return m;
    }();
    return table;
}

}  // namespace orvane
