// DownLoad_Cls: database access. Every statement runs on a fresh connection
// (the pool makes that cheap) and is counted for the back-end footer.
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::Variant;

void DownLoad_Cls::ConnectionDatabase() {
    host::ignore_errors([&] {
        auto connection = Server().CreateObject("ADODB.Connection");
        Conn = Variant(connection);
        connection->call("Open", {host::trim(Application()(app_name("OV_Soft_ConnectionDatabase")).text())});
    });
}

std::shared_ptr<host::Recordset> DownLoad_Cls::Execute(std::string command) {
    ConnectionDatabase();
    // Pages outside the back end cannot reach the administrator table: the
    // altered name matches no table and the statement fails.
    if (ScriptName.substr(0, 6) != "admin_" && host::lower(command).find("ov_admin") != std::string::npos)
        command = host::replace_all(host::lower(command), "ov_admin", "ov<i>_</i>admin");

    auto run = [&] {
        auto connection = Conn.as<host::Connection>();
        if (!connection) host::err::raise(host::err::ObjectRequired, "no database connection");
        return connection->Execute(command);
    };
    std::shared_ptr<host::Recordset> rs;
    if (Application()(app_name("OV_Soft_isDeBug")).loosely_equals(Variant(1))) {
        try {
            rs = run();
        } catch (const host::ComError&) {
            Conn = Variant();
            Response().Write("查询数据的时候发现错误，请检查您的查询代码是否正确。");
            Response().End();
        }
    } else {
        rs = run();
    }
    SqlQueryNum = Variant(SqlQueryNum.to_double() + 1);
    return rs;
}

// The site's success page, from the site-wide template's slot 13.
void DownLoad_Cls::Vellox_Suc(const std::string& SucMsg) {
    // Slot 13 is also the foot of the recommended list; a skin that uses it
    // that way has no success page, so a plain one stands in.
    std::string page = mainhtml(13);
    if (page.find("{$Sucmsg}") == std::string::npos)
        page = "<div class=\"success\"><b>操作成功</b><p>{$Sucmsg}</p><a href=\"{$Returnurl}\">返回上一页</a></div>";
    page = host::replace_all(page, "{$Sucmsg}", SucMsg);
    // The referrer is request input: escaped before it goes into the page.
    page = host::replace_all(page, "{$Returnurl}", host::html_encode(Request().ServerVariables("HTTP_REFERER")));
    Response().Write(page);
}

void DownLoad_Cls::add_database_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    m.var("SqlString", &Self::SqlString)
        .method("ConnectionDatabase", [](Self& s, Args) { s.ConnectionDatabase(); return Variant(); })
        .method("Execute", [](Self& s, Args a) { return Variant(s.Execute(host::arg(a, 0).text())); })
        .method("Vellox_Suc", [](Self& s, Args a) { s.Vellox_Suc(host::arg(a, 0).text()); return Variant(); });
}

}  // namespace orvane
