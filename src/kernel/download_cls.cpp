#include "kernel/download_cls.h"

#include <chrono>
#include <ctime>

#include "host/ip_address.h"
#include "host/regexp.h"
#include "host/text.h"
#include "host/trusted_proxies.h"
#include "kernel/member_cookie.h"

namespace orvane {

using host::Variant;

double seconds_since_midnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    return static_cast<double>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) + static_cast<double>(us) / 1e6;
}

// Installation key from the physical path. Both path separators go, so the
// root, its admin folder and its members' folder (user) give the same key on
// any platform.
std::string installation_key_of(std::string_view mapped_index_page) {
    std::string path = host::lower(mapped_index_page);
    for (const std::string_view members : {"/user/index.asp", "\\user\\index.asp"})
        if (path.ends_with(members)) path.erase(path.size() - members.size() + 1, 4);
    for (const char* piece : {"index.asp", ":", "\\", "/", "admin"}) path = host::replace_all(path, piece, "");
    return path;
}

// The installation's folder (a URL path ending in "/") from the folder of a
// page: the back end's folder and the members' folder stand for it.
std::string installation_folder(const std::string& page_folder) {
    std::string folder = host::replace_all(page_folder, "admin/", "");
    if (folder.ends_with("/user/")) folder.erase(folder.size() - 5);
    return folder;
}

std::string installation_key(host::Server& server) { return installation_key_of(server.MapPath("index.asp")); }

DownLoad_Cls::DownLoad_Cls(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {
    startime = seconds_since_midnight();
    if (bound()) compute_request_facts();
}

DownLoad_Cls::~DownLoad_Cls() {
    if (Conn.is_object()) host::ignore_errors([&] { Conn.object()->call("Close"); });
}

// The request facts, each step on its own: a step that fails leaves its
// member empty and the next one runs.
void DownLoad_Cls::compute_request_facts() {
    using host::ignore_errors;
    const auto& req = Request();
    ignore_errors([&] {
        // Site key: server name and URL without the page's file name and "admin/".
        const auto pieces = host::split(req.ServerVariables("SCRIPT_NAME"), "/");
        const std::string file = pieces.back();
        std::string key = req.ServerVariables("SERVER_NAME") + req.ServerVariables("URL");
        if (!file.empty()) key = host::replace_all(key, file, "");
        DownLoad_sn = installation_folder(host::lower(key));
    });
    ignore_errors([&] { CacheName = installation_key(Server()); });
    ignore_errors([&] {
        const std::string script = host::lower(req.ServerVariables("SCRIPT_NAME"));
        GetSetupDir = installation_folder(script.substr(0, script.rfind('/') + 1));
    });
    ignore_errors([&] { GetUserip = checkStr(visitor_address()); });
    // The member facts come from a verified sign-in only: a cookie whose
    // signature does not match the session's facts leaves them empty, and
    // no password is ever read from it.
    ignore_errors([&] {
        const auto who = member::verified(req, Session(), Application(), CacheName,
                                          member::cookie_name(DownLoad_sn));
        if (!who) return;
        membername = checkStr(who->name);
        membergrade = Variant(checkStr(who->grade));
        membertype = checkStr(who->type);
        memberid = Variant(who->id);
    });
    ignore_errors([&] { ScriptName = host::lower(host::split(req.ServerVariables("PATH_INFO"), "/").back()); });
    for (const char* marker : {"showerr", "login", "admin_", "create_"})
        if (ScriptName.find(marker) != std::string::npos) Admin_Page = true;
    Unlock_Page = ScriptName.find("showerr") != std::string::npos;
    ignore_errors([&] { isSqlDataBase = Application()(app_name("OV_Soft_isSqlDataBase")).to_int16(); });
}

// The visitor's address. A forwarded-for header is believed only from a
// trusted proxy (application variable "OV_TrustedProxies", a comma-separated
// list; loopback by default); anyone else could name any address in it.
std::string DownLoad_Cls::visitor_address() const {
    const auto& req = Request();
    return host::client_address(Application()(app_name("OV_TrustedProxies")).text(), req.ServerVariables("REMOTE_ADDR"),
                                req.ServerVariables("HTTP_X_FORWARDED_FOR"));
}

std::string DownLoad_Cls::Get_ScriptNameUrl() const {
    const auto& req = Request();
    const std::string port = req.ServerVariables("SERVER_PORT");
    const std::string path = host::replace_all(host::lower(req.ServerVariables("SCRIPT_NAME")), ScriptName, "");
    std::string url = "http://" + req.ServerVariables("SERVER_NAME");
    if (port != "80") url += ":" + port;
    url += path;
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

const DownLoad_Cls::Members& DownLoad_Cls::members() {
    static const Members table = [] {
        Members m;
        add_request_members(m);
        add_database_members(m);
        add_config_members(m);
        add_template_members(m);
        add_menu_members(m);
        add_text_members(m);
        add_file_members(m);
        add_admin_members(m);
        return m;
    }();
    return table;
}

void DownLoad_Cls::add_request_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    m.var("startime", &Self::startime)
        .var("SqlQueryNum", &Self::SqlQueryNum)
        .var("Reloadtime", &Self::Reloadtime)
        .var("Founderr", &Self::Founderr)
        .var("DownLoad_sn", &Self::DownLoad_sn)
        .var("CacheName", &Self::CacheName)
        .var("GetSetupDir", &Self::GetSetupDir)
        .var("GetUserip", &Self::GetUserip)
        .var("membername", &Self::membername)
        .var("memberpass", &Self::memberpass)
        .var("membergrade", &Self::membergrade)
        .var("membertype", &Self::membertype)
        .var("memberid", &Self::memberid)
        .var("ScriptName", &Self::ScriptName)
        .var("Admin_Page", &Self::Admin_Page)
        .var("Unlock_Page", &Self::Unlock_Page)
        .var("isSqlDataBase", &Self::isSqlDataBase)
        .var("Temp_Data", &Self::Temp_Data)
        .method("StartTimer", [](Self& s, Args a) { s.StartTimer(host::arg(a, 0)); return Variant(); })
        .method("Get_ScriptNameUrl", [](Self& s, Args) { return Variant(s.Get_ScriptNameUrl()); });
}

}  // namespace orvane
