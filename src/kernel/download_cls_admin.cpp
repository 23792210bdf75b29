// DownLoad_Cls: the back-end page frame (head and foot), the right test for
// the site's own pages, and the action log.
#include <algorithm>
#include <cstdio>

#include "host/connection.h"
#include "host/text.h"
#include "kernel/check.h"
#include "host/database.h"
#include "kernel/download_cls.h"
#include "kernel/form_token.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {
// A number with 3 decimals, a leading zero and thousands grouped ("1,234.567").
std::string grouped_milliseconds(double ms) {
    char buf[64];
    // The absolute value is formatted so the grouping loop sees only digits before the point; the
    // sign goes back on at return, and %.3f supplies the leading zero (0.5 becomes "0.500").
    std::snprintf(buf, sizeof buf, "%.3f", ms < 0 ? -ms : ms);
    std::string s = buf;
    const std::size_t point = s.find('.');
    // Commas go in every three digits left of the point, working leftward so each insert leaves
    // the lower positions where they were: "1234567.000" has the point at 7, so commas go at 4
    // then 1, giving "1,234,567.000"; with the point at 3 the loop never runs.
    for (long i = static_cast<long>(point) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
    return (ms < 0 ? "-" : "") + s;
}
}  // namespace

// A session Flag of 1 grants every right; otherwise the session's purview string must hold the
// right named by para, and an empty purview grants nothing.
bool DownLoad_Cls::AdminFlag(const Variant& para) {
    auto& session = Session();
    std::int16_t flag = 0;
    // A missing or unconvertible Flag is swallowed and leaves 0, so the purview test decides.
    ignore_errors([&] { flag = session(app_name("Flag")).to_int16(); });
    if (flag == 1) return true;
    const std::string purview = session(app_name("Purview")).text();
    return !purview.empty() && purview_holds(purview, para.text());
}

// Starts the page clock that admin_footer reads, so the header must be written before the footer
// for the timing line to mean anything.
void DownLoad_Cls::admin_header() {
    startime = Variant(seconds_since_midnight());
    std::string site_name;
    // If the setting cannot be read, the title starts with the dash.
    ignore_errors([&] { site_name = Setting(0); });
    const std::string lines[] = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
        "<meta name=\"keywords\" content=\"软件下载,文章,管理\">",
        "<meta name=\"description\" content=\"下载系统管理页面\">",
        "<title>" + site_name + "-管理页面</title>",
        "<LINK href=\"" + SetupDir + "admin/style.css\" type=text/css rel=stylesheet>",
        "<meta name=\"ov-token\" content=\"" + form_token::of(Session()) + "\">",
        "<script type=\"text/javascript\">",
        "function preloadImg(src){var img=new Image();img.src=src;}",
        "preloadImg(\"images/admin_top_open.gif\");",
        "var displayBar=true;",
        "function switchBar(obj){",
        " if(displayBar){parent.frame.cols=\"0,*\";displayBar=false;obj.src=\"images/admin_top_open.gif\";"
        "obj.title=\"打开左边管理菜单\";}",
        " else{parent.frame.cols=\"180,*\";displayBar=true;obj.src=\"images/admin_top_close.gif\";"
        "obj.title=\"关闭左边管理菜单\";}",
        "}",
        "</script>",
        "</head>",
        "<body leftmargin=0 bottommargin=0 rightmargin=0 topmargin=0>",
        "<script src=\"" + SetupDir + "admin/inc/admin.js\" type=\"text/javascript\"></script>",
        "<div class=menuskin id=popmenu onmouseover=\"clearhidemenu();highlightmenu(event,'on')\" "
        "onmouseout=\"highlightmenu(event,'off');dynamichide(event)\" style=\"Z-index:100\"></div>",
        "<div align=center>",
        "<table width=\"100%\" border=0 cellspacing=0 cellpadding=3>",
        "<tr class=BodyTitle height=25><td><table width=\"100%\" border=0 cellspacing=0 cellpadding=0><tr>",
        "<td width=30><img src=\"images/admin_top_close.gif\" title=\"关闭左边管理菜单\" "
        "style=\"cursor:hand;cursor:pointer\" "
        "onclick=\"switchBar(this)\"></td>",
        "<td width=\"25%\">下载系统控制面板</td>",
        "<td width=\"25%\"><a href=admin_password.asp target=main>修改管理员资料</a></td>",
        "<td width=\"40%\" id=spid></td>",
        "<td align=right><a href=\"../\" target=\"_blank\"><img src=\"images/i_home.gif\" title=\"返回首页\" "
        "border=0></a></td>",
        "</tr></table></td></tr>",
        "<tr><td height=10></td></tr>",
        "</table>",
    };
    for (const auto& line : lines) Response().Write(line + "\r\n");
}

// The isSqlDataBase label is only the fallback: once the connection string is parsed, the label is
// PostgreSQL or SQLite, and "SQL" survives only when reading or parsing throws.
std::string DownLoad_Cls::engine_label() const {
    std::string label = isSqlDataBase == 1 ? "SQL" : "SQLite";
    host::ignore_errors([&] {
        const auto engine =
            host::engine_of(host::trim(Application()(app_name("OV_Soft_ConnectionDatabase")).text()));
        label = engine == host::DbEngine::Postgres ? "PostgreSQL" : "SQLite";
    });
    return label;
}

void DownLoad_Cls::admin_footer() {
    std::string out = "<table align=center>\r\n<tr align=center><td width=\"100%\" style=\"LINE-HEIGHT: 150%\" "
                      "class=copyright>\r\n";
    out += "下载系统 " + System_ver + "（" + engine_label() + " 版）\r\n";
    bool statistics = false;
    // Setting 18 equal to 1 turns on the timing, query count and cache count; any failure leaves
    // them off.
    ignore_errors([&] { statistics = Variant(Setting(18)).to_int16() == 1; });
    if (statistics) {
        double elapsed = 0;
        // Milliseconds from the seconds recorded in admin_header: started at 3600.25 and now
        // 3601.5 gives 1250, printed "1,250.000".
        ignore_errors([&] { elapsed = (seconds_since_midnight() - startime.to_double()) * 1000; });
        out += "<BR>执行时间：" + grouped_milliseconds(elapsed) + "毫秒。查询数据库" + SqlQueryNum.text() + "次。\r\n";
        out += "<li>共使用了" + std::to_string(Application().Count()) + "个缓存对象。</li>\r\n";
    }
    out += "</td>\r\n</tr>\r\n</table>\r\n</div>\r\n";
    // The script below copies this hidden holder's contents into the spid cell of the header's
    // title bar; it runs at the end of the body, after both elements exist.
    out += "<div id=packid style=\"display:none\"></div>\r\n";
    out += "<script type=\"text/javascript\">document.getElementById(\"spid\").innerHTML="
           "document.getElementById(\"packid\").innerHTML;</script>\r\n";
    out += "</body></html>\r\n";
    Response().Write(out);

    // Logging runs after the page is written, so its inserts are not in the query count shown
    // above.
    const std::string admin = Session()(app_name("AdminName")).text();
    // A record is stored only when isSaveLog loosely equals 1 and the session holds an
    // administrator name.
    if (Application()(app_name("isSaveLog")).loosely_equals(Variant(1)) && !admin.empty()) SaveLogInfo(admin);
}

namespace {

// Values the log never keeps: passwords and the form token.
constexpr std::string_view kSecretFields[] = {"ov_token",    "ov%5ftoken",  "password",
                                              "oldpassword", "newpassword", "newpassword2"};

// URL-encoded pairs without those whose name is a secret field's.
std::string without_secrets(const std::string& encoded) {
    std::string out;
    for (const auto& pair : host::split(encoded, "&")) {
        // The name is everything before the first '=' (the whole pair if there is none),
        // lower-cased so "Password" is dropped too.
        const std::string name = host::lower(pair.substr(0, pair.find('=')));
        if (std::find(std::begin(kSecretFields), std::end(kSecretFields), name) != std::end(kSecretFields)) continue;
        // Separators go only between kept pairs: "a=1&password=x&b=2" becomes "a=1&b=2", with no
        // leading '&' when the first pair is dropped.
        out += (out.empty() ? "" : "&") + pair;
    }
    return out;
}

}  // namespace

// Up to two records: the query string (type 0) and the posted form (type 1),
// each at most 250 characters and without secrets, stored through bound values.
void DownLoad_Cls::SaveLogInfo(const std::string& lname) {
    // Each record opens its own connection, and any failure is swallowed so logging never breaks
    // the page.
    auto log = [&](const std::string& text, int type) {
        ignore_errors([&] {
            ConnectionDatabase();
            auto connection = Conn.as<host::Connection>();
            if (!connection) return;
            const Variant values[] = {Variant(lname), Variant(GetUserip), Variant(ScriptName),
                                      Variant(host::left_chars(text, 250)), Variant(type)};
            // User data go in as bound values; SqlString is spliced in as SQL, the current-time
            // function chosen by System_Config.
            connection->Execute("insert into [OV_LogInfo] (UserName,UserIP,ScriptName,ActContent,LogAddTime,LogType) "
                                "values (?,?,?,?," + SqlString + ",?)",
                                values);
            // The counter rises only when the insert returned without throwing.
            SqlQueryNum = Variant(SqlQueryNum.to_double() + 1);
        });
    };
    // The whole query string is lower-cased first, so stored values are lower case and an encoded
    // underscore reads "%5f", which the secret list matches; the form text keeps its case.
    const std::string query = without_secrets(host::lower(Request().ServerVariables("Query_String")));
    if (!query.empty()) log(query, 0);
    const std::string form = without_secrets(Request().Form());
    if (!form.empty()) log(form, 1);
}

void DownLoad_Cls::add_admin_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    m.method("AdminFlag", [](Self& s, Args a) { return Variant(s.AdminFlag(host::arg(a, 0))); })
        .method("admin_header", [](Self& s, Args) { s.admin_header(); return Variant(); })
        .method("admin_footer", [](Self& s, Args) { s.admin_footer(); return Variant(); })
        .method("SaveLogInfo", [](Self& s, Args a) { s.SaveLogInfo(host::arg(a, 0).text()); return Variant(); });
}

}  // namespace orvane
