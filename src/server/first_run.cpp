/*
 * Creates a site on first run and fills in what any site needs. When the settings file is missing,
 * it copies the web root and writes settings and a secret. On every start it then makes the
 * generator folders, installs the schema and inserts default rows only into tables that are still
 * empty, so a repeated run leaves existing rows alone. Two later helpers read the stored settings:
 * one replaces the first-run site address with the real one, and the other tells whether a static
 * home page is still unwritten.
 */
#include "server/first_run.h"

#include <cstdlib>
#include <ostream>
#include <vector>

#include "admin/kit/changes.h"
#include "admin/site/skin_tables.h"
#include "host/crypto.h"
#include "host/database.h"
#include "host/db_pool.h"
#include "host/text.h"
#include "server/site_config_row.h"
#include "server/starter_trees.h"
#include "site/default_skin.h"
#include "site/password.h"

namespace server {

namespace fs = std::filesystem;
using host::Variant;

namespace {

// Site settings by index; indices not listed stay empty.
struct DefaultSetting {
    int index;
    const char* value;
};
// What a new site calls itself until it is served (see adopt_site_address).
constexpr const char* kFirstRunAddress = "http://127.0.0.1:8080/";
// Positions of the site address and the home page file among the stored settings, used by
// adopt_site_address and static_home_missing.
constexpr std::size_t kSiteAddressSetting = 1;
constexpr std::size_t kHomeFileSetting = 6;

// Indices need not be contiguous, but each must stay below kSettingCount, since
// default_settings_text writes into a vector of that size without a check.
constexpr DefaultSetting kDefaultSettings[] = {
    {0, "软件下载站"},
    {1, kFirstRunAddress},
    {2, "webmaster@example.com"},
    {3, "软件下载,免费软件,绿色软件,技术文章"},
    {4, "Copyright &copy; 2026 软件下载站 版权所有"},
    {5, "0"},  // static pages
    {6, "index.html"},
    {7, "0"},
    {8, "1"},  // visitors' comments wait for approval
    {16, "0"},
    {17, "1"},
    {18, "1"},
    {19, "1"},
    {22, "500"},    // KB per image
    {23, "20480"},  // KB per file
    {24, "UploadFile/"},
    {25, "zip|rar|7z|gz|bz2|xz|tar|txt|pdf|doc|docx|xls|xlsx|ppt|pptx|chm"},
    {26, "UploadPic/"},
    {27, "gif|jpg|jpeg|png|bmp|webp"},
    {28, "0"},
    {29, "1"},
    {30, "5"},
    {34, "Win11,Win10,Win8,Win7,Linux,macOS,Android"},
    {35, "国产软件,国外软件,汉化补丁,绿色软件,开源软件"},
    {36, "原创,转载,翻译,教程"},
    {37, "无"},
    {44, "1"},
    {45, "Win11/Win10/Win8/Win7"},
    {46, "免费软件,共享软件,试用软件,开源软件,商业软件"},
    {47, "简体中文,繁体中文,英文,多国语言"},
};
constexpr int kSettingCount = 48;

// Folders the generators and uploads write into.
constexpr const char* kSiteFolders[] = {"Software", "Sorting", "Listing", "Article", "JS/SoftTop", "JS/ArticleTop",
                                        "UploadFile", "UploadPic", "skin/default", "images"};

// A missing source copies nothing. skip_existing keeps any file already at the destination, so a
// partly filled www is completed rather than overwritten.
void copy_tree(const fs::path& from, const fs::path& to) {
    if (!fs::is_directory(from)) return;
    fs::create_directories(to);
    // Links stay links: admin/Editor points at the one copy of the editor files.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing | fs::copy_options::copy_symlinks);
}

bool empty_table(host::DbSession& db, const char* table) {
    return db.execute(std::string("select count(*) from ") + table, {}).rows[0][0].to_long() == 0;
}

void insert_defaults(host::DbSession& db) {
    // One configuration row is built from default_settings_text plus fixed starting values.
    if (empty_table(db, "OV_Config")) {
        const Variant values[] = {Variant(default_settings_text()), Variant("网站正在维护，请稍后再来访问。"),
                                  Variant(""), Variant(""), Variant(1), Variant("2026.1"), Variant("/"),
                                  Variant("Scripting.FileSystemObject"), Variant("")};
        db.execute("insert into OV_Config (System_set, StopReadme, Badwords, Badwordr, tempid, System_ver, SetupDir, "
                   "Script_FSO, LockipList) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   values);
    }
    if (empty_table(db, "OV_Template")) {
        const auto& skin = site::default_skin();
        // The column list, the placeholders and the values grow together by one per skin page, so
        // all three stay aligned in count and order.
        std::string columns = "ID, TempName, TempDir, Style_CSS, Main_Style", marks = "?, ?, ?, ?, ?";
        std::vector<Variant> values = {Variant(1), Variant(skin.name), Variant(skin.temp_dir), Variant(skin.style_css),
                                       Variant(skin.main_style)};
        for (const auto& [column, text] : skin.pages) {
            columns += ", " + column;
            marks += ", ?";
            values.emplace_back(text);
        }
        db.execute("insert into OV_Template (" + columns + ") values (" + marks + ")", values);
    }
}

// One download server group, so a new site can take records at once.
void insert_default_servers(host::DbSession& db) {
    if (!empty_table(db, "OV_ServerSite")) return;
    const char* sql = "insert into OV_ServerSite (serverid, ServerName, ServerUrl, rootid, ParentID, depth, orders, "
                      "strParent, child, isLock) values (?,?,?,?,?,?,?,?,?,0)";
    // A group (serverid 1, depth 0, one child) and one path beneath it (serverid 2, ParentID 1,
    // depth 1); both share rootid 1.
    const Variant group[] = {Variant(1), Variant("本站下载"), Variant(""), Variant(1), Variant(0), Variant(0),
                             Variant(0), Variant("0"), Variant(1)};
    const Variant path[] = {Variant(2), Variant("本站服务器"), Variant("/UploadFile/"), Variant(1), Variant(1),
                            Variant(1), Variant(1), Variant("1"), Variant(0)};
    db.execute(sql, group);
    db.execute(sql, path);
}

// Adds the administrator when there is none.
void make_admin(host::DbSession& db, const FirstRunOptions& options, FirstRunResult& result) {
    if (!empty_table(db, "OV_Admin")) return;
    std::string password = options.admin_password;
    // The password comes from the option, else the environment variable, else a random hex value.
    if (password.empty())
        if (const char* env = std::getenv("ORVANE_ADMIN_PASSWORD")) password = env;
    std::string generated;
    if (password.empty()) password = generated = host::random_hex(8);
    const Variant values[] = {Variant("admin"), Variant(site::hash_password(password)), Variant(1), Variant("")};
    db.execute("insert into OV_Admin (username, password, flag, purview) values (?, ?, ?, ?)", values);
    result.admin_created = true;
    // Only a generated password is reported back; one taken from the option or the environment
    // leaves this empty, so the caller shows nothing it already knew.
    result.admin_password = generated;
}

}  // namespace

std::string default_settings_text() {
    std::vector<std::string> settings(kSettingCount);
    // With kSettingCount 48 the text holds 47 "|||" separators. Slot 1 holds the first-run
    // address, and unlisted slots such as 9 through 15 stay empty.
    for (const auto& s : kDefaultSettings) settings[static_cast<std::size_t>(s.index)] = s.value;
    std::string text;
    for (int i = 0; i < kSettingCount; ++i) text += (i ? "|||" : "") + settings[static_cast<std::size_t>(i)];
    return text;
}

fs::path default_webroot() {
    if (const char* env = std::getenv("ORVANE_WEBROOT")) return env;
#ifdef ORVANE_WEBROOT_DIR
    return ORVANE_WEBROOT_DIR;
#else
    return "webroot";
#endif
}

FirstRunResult ensure_site(const SiteLayout& layout, const FirstRunOptions& options, std::ostream& log) {
    FirstRunResult result;
    // Freshness is judged only by the settings file, so a folder with a www but no settings counts
    // as new and has its www completed by copy_tree.
    const bool fresh = !fs::exists(layout.settings_file());
    if (fresh) {
        log << "creating site in " << fs::absolute(layout.root).string() << "\n";
        copy_tree(options.webroot.empty() ? default_webroot() : options.webroot, layout.www());
        fs::create_directories(layout.log_dir());
        SiteSettings settings;
        if (!options.connection.empty()) settings.connection = options.connection;
        settings.sql_flavour = host::engine_of(settings.connection) == host::DbEngine::Postgres ? 1 : 0;
        settings.save(layout);
        site_secret(layout);
        result.created = true;
    }
    for (const char* folder : kSiteFolders) fs::create_directories(layout.www() / folder);

    const SiteSettings settings = SiteSettings::load(layout);
    auto db = host::open_session(settings.connection, layout.root.string());
    host::install_schema(*db);
    insert_defaults(*db);
    // Starter trees, the default server group and the skin file are made only for a site created
    // now; an existing site with empty tables does not get them.
    if (result.created) {
        insert_starter_trees(*db);
        insert_default_servers(*db);
        // An empty skin file, ready for the first skin backup.
        orvane::skins::create_skin_file((layout.www() / "skin" / "OV_Skin.db").string(), *db);
    }
    make_admin(*db, options, result);
    return result;
}

bool adopt_site_address(const SiteLayout& layout, const std::string& address) {
    auto db = host::open_session(SiteSettings::load(layout).connection, layout.root.string());
    const auto settings = stored_settings(*db);
    // The address changes only while it still equals the first-run one and the new one differs, so
    // an address the administrator set stays as it is.
    if (settings.size() <= kSiteAddressSetting || settings[kSiteAddressSetting] != kFirstRunAddress ||
        address == kFirstRunAddress)
        return false;
    store_setting(*db, kSiteAddressSetting, address);
    orvane::kit::mark_changed(*db, orvane::publish::Input::Settings);  // pages written before show the old one
    return true;
}

bool static_home_missing(const SiteLayout& layout) {
    auto db = host::open_session(SiteSettings::load(layout).connection, layout.root.string());
    const auto settings = stored_settings(*db);
    // Returns false when the settings row is short, the site is not in static page mode, or the
    // home file setting is blank.
    if (settings.size() <= kHomeFileSetting || !is_static_page_mode(settings[kPageModeSetting]) ||
        host::trim(settings[kHomeFileSetting]).empty())
        return false;
    const auto dir = db->execute("select SetupDir from OV_Config", {});
    fs::path home = layout.www();
    if (!dir.rows.empty())
        for (const auto& part : host::split(dir.rows[0][0].text(), "/"))
            if (!part.empty() && part != "." && part != "..") home /= part;
    return !fs::exists(home / host::trim(settings[kHomeFileSetting]));
}

}  // namespace server
