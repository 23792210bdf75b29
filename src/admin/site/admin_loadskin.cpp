/*
 * Moves rows of the OV_Template table between the site database and separate SQLite skin files:
 * listing, exporting, importing, renaming and deleting templates, and downloading or uploading one
 * as a file. Init_LoadSkin checks the admin level, answers "download" at once with bytes, and
 * otherwise writes the page header and dispatches on "action" to one step, then shows whatever the
 * step appended to ErrMsg. Steps that touch a skin file first call open_skin, which fills
 * skin_db_, skin_ and skin_address_ for columns_ready and the copy calls that follow. Download and
 * upload work through a WorkFile that deletes itself when it leaves scope.
 */
#include "admin/site/admin_loadskin.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "admin/kit/selection.h"
#include "admin/site/file_area.h"
#include "host/com_error.h"
#include "host/connection.h"
#include "host/crypto.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"
#include "upload/body_bytes.h"
#include "upload/multipart_parts.h"

namespace orvane {

using host::Variant;
namespace fs = std::filesystem;

namespace {

// The posted radio value "type" is compared by exact equality against these words to choose
// delete, export or import; the export and import words also head the list and its text field.
constexpr const char* kExportWord = "导出";
constexpr const char* kImportWord = "导入";
constexpr const char* kDeleteWord = "删除";
constexpr const char* kBadParameter = "<li>错误参数!</li>";
constexpr const char* kBackHome = "<li><a href=admin_loadskin.asp>返回模板管理首页</a>";
// Counted in characters with host::char_count, not bytes, to match the maxlength=50 of the rename
// input.
constexpr std::size_t kNameLength = 50;

// CheckAll sets every element except chkall itself to chkall's state; MyConfirm asks before the
// operate button submits.
constexpr const char* kScripts =
    "<script language=\"javascript\">\r\n"
    "function CheckAll(form){for (var i=0;i<form.elements.length;i++){var e = form.elements[i];"
    "if (e.name != 'chkall') e.checked = form.chkall.checked;}}\r\n"
    "function MyConfirm(){return confirm(\"您确定要执行此操作吗！\");}\r\n"
    "</script>\r\n";

constexpr const char* kTableStart =
    "<table cellpadding=5 cellspacing=1 border=0 width=\"95%\" align=center class=tableBorder>\r\n";

// Every value placed in markup or an attribute goes through text; template names instead use the
// escape kind registered for OV_Template.TempName.
std::string text(std::string_view value) { return host::html_encode(value); }
std::string template_name(std::string_view value) {
    return escape::text(escape::kind_of("OV_Template", "TempName"), value);
}

// The physical file a skin file address names: an SQLite file (".db") in
// the web root, given from the root ("/skin/x.db") or from the page's
// folder; nothing for any other address.
std::optional<fs::path> skin_file(std::string address, std::string_view page_folder, const fs::path& web_root) {
    // The extension test is case-insensitive, so "X.DB" passes; anything shorter than four
    // characters is refused before substr could misbehave. A relative "skin/x.db" with page folder
    // "/admin/" becomes "/admin/skin/x.db".
    if (address.size() < 4 || !host::iequals(address.substr(address.size() - 3), ".db")) return std::nullopt;
    if (address[0] != '/' && address[0] != '\\') address = std::string(page_folder) + address;
    // The folder part keeps its trailing separator ("/admin/skin/") and the file name is the rest
    // ("x.db"); were no separator found, cut + 1 wraps to 0, giving an empty folder and the whole
    // address as name.
    const auto cut = address.find_last_of("/\\");
    const auto folder = files::folder_address(address.substr(0, cut + 1));
    if (!folder) return std::nullopt;
    // Both the folder and the entry are resolved by FileArea against the web root, so an address
    // that names no folder there gives nothing.
    const files::FileArea area(web_root);
    const auto dir = area.folder(*folder);
    if (!dir) return std::nullopt;
    return area.entry(*dir, address.substr(cut + 1));
}

// Encoded for a query string first, then HTML-encoded because the result sits inside an attribute.
std::string url_path(std::string_view address) { return text(host::url_encode(address)); }

// Skin files made for a download or taken from an upload live here for the
// page that uses them: below the skin folder, and never served (the web
// server answers no database file).
constexpr const char* kWorkFolder = "skin/work/";
// 4u << 20 is 4 MiB; messages show it as 4 by shifting back with >> 20.
constexpr std::size_t kSkinFileLimit = 4u << 20;  // a skin file of a few templates is far smaller
constexpr const char* kSkinFileField = "skinfile";

// A skin file of the work folder, removed with what SQLite left beside it
// when the page is done with it.
class WorkFile {
public:
    // Each instance names a fresh file "skin-" plus eight random hex digits plus ".db", and
    // creates the work folder on first use.
    explicit WorkFile(const fs::path& web_root)
        : path_(web_root / kWorkFolder / ("skin-" + host::random_hex(8) + ".db")) {
        fs::create_directories(path_.parent_path());
    }
    // SQLite may leave journal, WAL and shared-memory files beside the database, so all four names
    // are removed; errors are ignored so a missing file cannot throw from the destructor.
    ~WorkFile() {
        std::error_code ignored;
        for (const char* tail : {"", "-journal", "-wal", "-shm"}) fs::remove(path_.string() + tail, ignored);
    }
    // Copying is forbidden so exactly one object owns and removes the file.
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Admin_LoadSkin::Admin_LoadSkin(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

// skin_ is built on *skin_db_, so the table is dropped before the database it refers to.
Admin_LoadSkin::~Admin_LoadSkin() {
    skin_.reset();
    skin_db_.reset();
}

const host::Members<Admin_LoadSkin>& Admin_LoadSkin::members() {
    using Self = Admin_LoadSkin;
    // Built once on first use; it exposes only Init_LoadSkin to the host by name and ignores any
    // arguments.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_LoadSkin", [](Self& s, std::span<Variant>) { s.Init_LoadSkin(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_LoadSkin::Init_LoadSkin() {
    // The admin check runs with level "03" before any action, including the download.
    check->set_AdminChk(Variant("03"));
    check->Check_();
    // Download leaves before admin_header because its response is a binary file that page markup
    // would corrupt.
    if (Request()("action").text() == "download") return download();
    kernel->admin_header();
    Response().Write(kScripts);
    Response().Write(std::string(kTableStart) +
                     "<tr><th><a href=? class=TableTitleLink>模版导出功能</a> | "
                     "<a href=?action=load class=TableTitleLink>模版导入功能</a></th></tr>\r\n"
                     "<tr><td class=forumRow>注意<br>１，确认模版数据库名正确；<br>２，如模版数据库放在skin目录下，即填写：" +
                     text(kernel->SetupDir) +
                     "skin/OV_Skin.db；<br>３，模版数据库内备份的表名为OV_Template,请不要更改；<br>"
                     "４，模版数据包括ＣＳＳ设置，与及所有界面设置．</td></tr>\r\n</table><br>\r\n");

    using Step = void (Admin_LoadSkin::*)();
    // A missing or unknown action falls through to site_list, the default set below.
    static const std::pair<const char*, Step> kActions[] = {
        {"inputskin", &Admin_LoadSkin::export_or_delete},
        {"loadskin", &Admin_LoadSkin::import_or_delete},
        {"load", &Admin_LoadSkin::ask_skin_file},
        {"loadthis", &Admin_LoadSkin::skin_list},
        {"rename", &Admin_LoadSkin::rename_form},
        {"savenm", &Admin_LoadSkin::save_name},
        {"CreatMdb", &Admin_LoadSkin::create_table},
        {"DelFields", &Admin_LoadSkin::drop_fields},
        {"upload", &Admin_LoadSkin::upload},
    };
    const std::string action = Request()("action").text();
    Step step = &Admin_LoadSkin::site_list;
    for (const auto& [name, member] : kActions)
        if (action == name) step = member;
    (this->*step)();

    // Steps report failure by appending to ErrMsg, which is shown once here, before the footer.
    if (!ErrMsg.empty()) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// Request values are trimmed, so an address of spaces counts as empty.
std::string Admin_LoadSkin::request_text(const char* name) { return host::trim(Request()(name).text()); }

skins::TemplateTable Admin_LoadSkin::site_table() {
    // A new table object over the site connection's session on each call.
    return skins::TemplateTable(Conn.as<host::Connection>()->session());
}

skins::TemplateTable& Admin_LoadSkin::open_skin(const std::string& address) {
    // Recorded first so columns_ready and its links can name the file later.
    skin_address_ = address;
    const std::string script = Request().ServerVariables("SCRIPT_NAME");
    // Relative addresses resolve against the folder of the running script, taken from SCRIPT_NAME
    // up to its last slash.
    const auto file = skin_file(address, script.substr(0, script.rfind('/') + 1), Server().site_root());
    std::string problem = "数据库不存在。";
    if (file && files::FileArea::exists(*file)) {
        try {
            // The two failures get different messages: no such file, or a file that is not a
            // readable template database; in the second case both members are reset before the
            // error is shown and the response ended.
            skin_db_ = skins::open_skin_file(file->string());
            skin_.emplace(*skin_db_);
            skin_->exists();  // reads the file: one that is not a database fails here
            return *skin_;
        } catch (const host::ComError&) {
            skin_.reset();
            skin_db_.reset();
            problem = "不是有效的模版数据库。";
        }
    }
    ErrMsg += "<li>" + text(address) + problem;
    check->Error_Msg(ErrMsg);
    Response().End();
}

// One list serves both sides: from_skin reads the skin address and posts to loadskin, otherwise
// the site table is listed and posts to inputskin.
void Admin_LoadSkin::template_list(bool from_skin) {
    const char* mode = from_skin ? kImportWord : kExportWord;
    const char* follow = from_skin ? "loadskin" : "inputskin";
    std::string address;
    if (from_skin) {
        address = request_text("skinmdb");
        if (address.empty()) {
            ErrMsg += "<li>请填写导出模版保存的表名";
            return;
        }
        open_skin(address);
    }
    auto table = from_skin ? *skin_ : site_table();
    const auto rows = table.run("select id,TempName from OV_Template order by id ");

    std::string out = std::string(kTableStart) + "<form action=\"admin_loadskin.asp?action=" + follow +
                      "\" method=post name=even>" + form_token::hidden_field(Session()) + "\r\n<tr><th colspan=4>" +
                      mode +
                      "模版列表</th></tr>\r\n"
                      "<tr align=center><td class=forumRowHighlight>序号</td><td class=forumRowHighlight>模版名称</td>"
                      "<td class=forumRowHighlight>操作</td><td class=forumRowHighlight>选择</td></tr>\r\n";
    for (const auto& row : rows.rows) {
        const std::string id = std::to_string(row[0].to_long());
        out += "<tr align=center><td class=forumRow>" + id + "</td><td class=forumRow>" +
               template_name(row[1].is_null() ? "" : row[1].text()) + "</td><td class=forumRow>" +
               "<a href=\"?action=rename&act=" + follow + "&skid=" + id + "&mdbname=" + url_path(address) +
               "\" >改名</a>";
        // Editing and downloading apply only to site templates.
        if (!from_skin)
            out += " | <a href=\"admin_template.asp?action=manage&mostyle=编 辑&StyleID=" + id + "\" >编辑</a>" +
                   " | <a href=\"?action=download&skid=" + id + "\" title=\"把这个模版保存为模版文件（.db）\">下载</a>";
        out += "</td><td class=forumRow><input type=checkbox name=skid value=" + id + "></td></tr>\r\n";
    }
    // The text field proposes the address just used, or the default skin file under SetupDir.
    const std::string proposed = address.empty() ? kernel->SetupDir + "skin/OV_Skin.db" : address;
    out += "<tr><td colspan=4 class=forumRow><input type=radio name=type value=\"" + std::string(kDeleteWord) + "\">" +
           kDeleteWord + " <input type=radio name=type value=\"" + mode + "\" checked>" + mode + "的数据库：" +
           "<input type=text name=skinmdb size=30 value=\"" + text(proposed) + "\"> " +
           "<input type=submit name=Submit value=\"操 作\" onclick=\"return MyConfirm();\"> " +
           "<input type=checkbox name=chkall value=on onclick=\"CheckAll(this.form)\">全选</td></tr>\r\n"
           "</form></table>\r\n";
    // Only the site list offers the upload form.
    if (!from_skin) out += "<br>\r\n" + upload_form();
    Response().Write(out);
}

void Admin_LoadSkin::ask_skin_file() {
    Response().Write(std::string(kTableStart) + "<form action=\"?action=loadthis\" method=post>" +
                     form_token::hidden_field(Session()) +
                     "\r\n<tr><th>导入模版数据</th></tr>\r\n"
                     "<tr><td class=forumRow>导入模版数据库名：<input type=text name=skinmdb size=30 value=\"" +
                     text(kernel->SetupDir + "skin/OV_Skin.db") +
                     "\"> <input type=submit name=Submit value=\"下一步\"></td></tr>\r\n</form></table>\r\n<br>\r\n" +
                     upload_form());
}

// The upload goes as a multipart body, which is not read as a form: the
// token rides in the address.
std::string Admin_LoadSkin::upload_form() {
    // The token is added to the action address and the whole address HTML-encoded for the
    // attribute; the shown size limit comes from kSkinFileLimit.
    return std::string(kTableStart) + "<form action=\"" +
           text(form_token::in_address(Session(), "admin_loadskin.asp?action=upload")) +
           "\" method=post enctype=\"multipart/form-data\">\r\n<tr><th>上传模版文件</th></tr>\r\n"
           "<tr><td class=forumRow>模版文件：<input type=file name=" +
           kSkinFileField +
           " accept=\".db\" required> <input type=submit value=\"上传并导入\"><br>"
           "选择用“下载”保存的模版文件（.db，不超过 " +
           std::to_string(kSkinFileLimit >> 20) +
           " MB），其中的所有模版都会导入为新模版。</td></tr>\r\n</form></table>\r\n";
}

void Admin_LoadSkin::download() {
    // A missing or non-whole skid, or an id with no row, gets an ordinary page with the error
    // instead of a file.
    const auto id = whole_value(Request()("skid"));
    auto site = site_table();
    if (!id || site.run("select id from OV_Template where id=" + std::to_string(*id)).rows.empty()) {
        kernel->admin_header();
        check->Error_Msg("<li>没有这个模版。");
        kernel->admin_footer();
        return;
    }
    std::string bytes;
    {
        // The outer scope removes the work file only after its bytes are read.
        const WorkFile file(Server().site_root());
        {
            // The new file is created from the site database's schema, then exactly the one
            // requested template is copied in; the inner scope closes the database so the bytes
            // read afterwards are complete.
            skins::create_skin_file(file.path().string(), site.db());
            auto db = skins::open_skin_file(file.path().string());
            skins::TemplateTable skin(*db);
            skins::copy_templates(site, skin, {*id});
        }
        bytes = file_bytes(file.path());
    }
    Response().content_type = "application/octet-stream";
    // skid 7 downloads as "skin_7.db".
    Response().headers.emplace_back("Content-Disposition",
                                    "attachment; filename=\"skin_" + std::to_string(*id) + ".db\"");
    Response().BinaryWrite(bytes);
    Response().End();
}

void Admin_LoadSkin::upload() {
    // The server did not take a body larger than the site's uploads.
    if (Request().raw().body_refused) return void(ErrMsg += "<li>模版文件太大，超过了本站允许上传的大小。");
    const auto body = upload::BodyBytes::from_request(Request());
    // The sent part is the last file part whose field name matches "skinfile" case-insensitively;
    // a body that does not split gives none.
    const auto parts = upload::split_parts(body.view(), upload::boundary_of(Request().ServerVariables("CONTENT_TYPE")));
    const upload::Part* sent = nullptr;
    if (parts)
        for (const auto& part : *parts)
            if (part.is_file && host::iequals(part.name, kSkinFileField)) sent = &part;
    if (!sent || sent->size == 0) return void(ErrMsg += "<li>请选择要上传的模版文件。");
    const std::string& name = sent->filename;
    // Checks go from no file to wrong extension to oversize, each ending the step with its own
    // message.
    if (name.size() < 4 || !host::iequals(name.substr(name.size() - 3), ".db"))
        return void(ErrMsg += "<li>只能上传模版文件（.db），" + text(name) + " 不是模版文件。");
    if (sent->size > kSkinFileLimit)
        return void(ErrMsg += "<li>模版文件太大，不能超过 " + std::to_string(kSkinFileLimit >> 20) + " MB。");

    const WorkFile file(Server().site_root());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // SQLite opens the file.
    std::ofstream(file.path(), std::ios::binary)
        .write(body.view().data() + sent->from, static_cast<std::streamsize>(sent->size));
    // The file is closed before it is removed, on every way out.
    struct CloseSkin {
        Admin_LoadSkin& page;
        // Declared after file, this guard is destroyed first, closing the database before WorkFile
        // deletes it.
        ~CloseSkin() {
            page.skin_.reset();
            page.skin_db_.reset();
        }
    } close_skin{*this};
    // Any COM error inside the try, from opening to copying, ends with this one message.
    const std::string broken = "<li>" + text(name) + " 不是有效的模版文件，没有导入任何模版。";
    std::vector<std::string> names;
    try {
        skin_db_ = skins::open_skin_file(file.path().string());
        skin_.emplace(*skin_db_);
        if (!skin_->exists()) return void(ErrMsg += "<li>" + text(name) + " 中没有模版数据（OV_Template 表）。");
        // Set to the uploaded file name so columns_ready's messages name what the user sent.
        skin_address_ = name;
        std::vector<long> ids;
        for (const auto& row : skin_->run("select id,TempName from OV_Template order by id").rows) {
            ids.push_back(row[0].to_long());
            // Names are kept before copying to list the imported templates in the success message.
            names.push_back(row[1].is_null() ? "" : row[1].text());
        }
        if (ids.empty()) return void(ErrMsg += "<li>" + text(name) + " 中没有模版。");
        // As for an import, a skin table with columns the site lacks stops the upload here.
        if (!columns_ready(false)) return;
        auto site = site_table();
        skins::copy_templates(*skin_, site, ids);
    } catch (const host::ComError&) {
        return void(ErrMsg += broken);
    }
    std::string list;
    for (const auto& n : names) list += "<li>" + template_name(n);
    check->Succeed_Msg("<li>模版文件导入成功！导入的模版：" + list + "<li><a href=admin_loadskin.asp>返回模版列表</a>");
    // Clears the cached template list so the new templates appear.
    kernel->DelCahe("Templateslist");
}

// Needs skin_ open. With exporting true, columns reported missing are added to the skin table so
// the copy can succeed; with exporting false, missing columns stop the import, since the site
// table cannot take them.
bool Admin_LoadSkin::columns_ready(bool exporting) {
    skins::TemplateTable& skin = *skin_;
    if (!skin.exists()) {
        ErrMsg += "<li>" + text(skin_address_) +
                  "数据库中找不到指定的数据表，请新建风格数据表；<li><a href=?action=CreatMdb&mdbname=" +
                  url_path(skin_address_) + " data-post>现在就新建风格数据表</a>。";
        return false;
    }
    auto site = site_table();
    const auto diff = exporting ? skins::compare_columns(site.columns(), skin.columns())
                                : skins::compare_columns(skin.columns(), site.columns());
    if (!diff.missing.empty()) {
        if (!exporting) {
            ErrMsg += "<li>备份表中多出以下字段： " + text(skins::name_list(diff.missing)) +
                      " ，请更新数据库结构后再执行刚才的操作！";
            return false;
        }
        // Columns are added one by one to the skin table before any row is copied.
        for (const auto& column : diff.missing) skins::add_column(skin, column);
    }
    // Extra skin columns do not block an export; they only add a notice with a form that can drop
    // them.
    if (exporting && !diff.extra.empty()) {
        const std::string list = text(skins::name_list(diff.extra));
        // Dropping columns destroys what they hold: a posted form, not a link.
        notice_ = "<li>备份表中多出以下字段： " + list +
                  " ，你可以点击下面链接删除多余的字段！<li>"
                  "<form method=post action=\"admin_loadskin.asp?action=DelFields\" style=\"display:inline\">" +
                  form_token::hidden_field(Session()) + "<input type=hidden name=fields value=\"" + list +
                  "\"><input type=hidden name=mdbname value=\"" + text(skin_address_) +
                  "\"><input type=submit value=\"执行清理删除该字段！\" style=\"color:red\"></form>";
    }
    return true;
}

void Admin_LoadSkin::export_or_delete() {
    // Checks run in order: no selection, no address, not a POST, then the operation word.
    const auto ids = kit::selected_ids(Request(), "skid");
    const std::string address = request_text("skinmdb");
    if (ids.empty()) return void(ErrMsg += "<li>您还未选取要导出的模版，或参数有错误！");
    if (address.empty()) return void(ErrMsg += "<li>请请填写导出模版数据库名");
    if (!kit::is_post(Request())) return void(ErrMsg += kBadParameter);
    const std::string type = Request()("type").text();
    if (type == kDeleteWord) {
        // Deletion is refused if any selected id equals the site's default template id.
        const long default_id = kernel->tempid.to_long();
        for (long id : ids)
            if (id == default_id) return void(ErrMsg += "<BR><li>本模板是默认模版，不允许删除。");
        kernel->Execute("Delete From [OV_Template] Where ID in (" + kit::in_list(ids) + ")");
        check->Succeed_Msg("成功删除模板。");
        // Deleted site templates are forgotten by the kernel so no cached copy survives.
        kernel->ForgetTemplates(ids);
        Response().End();
    }
    if (type != kExportWord) {
        Founderr = true;
        return void(ErrMsg += kBadParameter);
    }
    // Only the export path opens the skin file; deletion touches the site database alone.
    open_skin(address);
    if (!columns_ready(true)) return;
    auto site = site_table();
    // Zero rows copied counts as a failure to read the source templates.
    if (skins::copy_templates(site, *skin_, ids) == 0) {
        Founderr = true;
        return void(ErrMsg += "<BR><li>无法取出源模版数据");
    }
    check->Succeed_Msg("<li>数据导出成功！" + notice_);
}

void Admin_LoadSkin::import_or_delete() {
    const auto ids = kit::selected_ids(Request(), "skid");
    const std::string address = request_text("skinmdb");
    // Both missing-input messages are collected before giving up, so the user sees all at once.
    if (ids.empty()) ErrMsg += "<BR><li>您还未选取要导入的模版";
    if (address.empty()) ErrMsg += "<BR><li>请填写导入模版数据库名";
    if (!ErrMsg.empty()) return;
    if (!kit::is_post(Request())) return void(ErrMsg += kBadParameter);
    const std::string type = Request()("type").text();
    // The skin file is opened before the type is checked, because both delete and import act on
    // it.
    open_skin(address);
    if (type == kDeleteWord) {
        // Here delete removes rows from the skin file, not from the site.
        skin_->run("Delete from OV_Template where id in (" + kit::in_list(ids) + ")");
        check->Succeed_Msg("删除成功。");
        Response().End();
    }
    if (type != kImportWord) {
        Founderr = true;
        return void(ErrMsg += kBadParameter);
    }
    if (!columns_ready(false)) return;
    auto site = site_table();
    if (skins::copy_templates(*skin_, site, ids) == 0) {
        Founderr = true;
        return void(ErrMsg += "<BR><li>无法取出源模版数据");
    }
    check->Succeed_Msg("数据导入成功！");
    kernel->DelCahe("Templateslist");
}

void Admin_LoadSkin::rename_form() {
    // A missing or non-whole skid falls back to id 1.
    const long id = whole_value(Request()("skid")).value_or(1);
    const std::string address = request_text("mdbname");
    // The skin file is used only when an address is given and act is "loadskin"; otherwise the
    // site table is renamed.
    const bool in_skin = !address.empty() && Request()("act").text() == "loadskin";
    if (in_skin) open_skin(address);
    auto table = in_skin ? *skin_ : site_table();
    const auto rows = table.run("select id,TempName from OV_Template where id=" + std::to_string(id));
    if (rows.rows.empty()) return void(ErrMsg += "<BR><li>请选择正确的参数");
    const std::string old_name = rows.rows[0][1].is_null() ? "" : rows.rows[0][1].text();
    std::string out = std::string(kTableStart) + "<form action=\"?action=savenm\" method=post>" +
                      form_token::hidden_field(Session()) + "\r\n" +
                      "<tr><th colspan=2>更改模版名称 ID=" + std::to_string(id) + "</th></tr>\r\n" +
                      "<tr><td class=forumRow width=\"30%\">模版原名：</td><td class=forumRow>" +
                      template_name(old_name) + "</td></tr>\r\n" +
                      "<tr><td class=forumRow>模版新名：</td><td class=forumRow>"
                      "<input type=text name=skinNAME size=30 maxlength=50 value=\"" +
                      text(old_name) + "\"> <input type=submit name=Submit value=\"更 新\">";
    if (in_skin) out += "<input type=hidden name=mdbname value=\"" + text(address) + "\">";
    // The hidden act is empty for site templates, so save_name updates the site table.
    out += "<input type=hidden name=skid value=" + std::to_string(id) + "><input type=hidden name=act value=\"" +
           std::string(in_skin ? "loadskin" : "") + "\"></td></tr>\r\n</form></table>\r\n";
    Response().Write(out);
}

void Admin_LoadSkin::save_name() {
    const auto id = whole_value(Request()("skid"));
    const std::string address = request_text("mdbname");
    const std::string name = request_text("skinname");
    if (!id) ErrMsg += "<BR><li>请选择正确的参数";
    if (name.empty()) ErrMsg += "<li>新模板名称不能为空！";
    else if (host::char_count(name) > kNameLength) ErrMsg += "<li>新模板名称不能超过50个字符！";
    if (!ErrMsg.empty()) return;
    if (!kit::is_post(Request())) return void(ErrMsg += kBadParameter);
    const bool in_skin = !address.empty() && Request()("act").text() == "loadskin";
    if (in_skin) open_skin(address);
    auto table = in_skin ? *skin_ : site_table();
    const Variant values[] = {Variant(name)};
    // The new name is bound as a parameter; the id enters the statement only as a number from
    // whole_value.
    table.run("UPDATE OV_Template set TempName=?  where id=" + std::to_string(*id), values);
    // Only site templates are forgotten by the kernel; skin files are not cached.
    if (!in_skin) kernel->ForgetTemplates({*id});
    check->Succeed_Msg("<li>数据更新成功！");
}

void Admin_LoadSkin::create_table() {
    const std::string address = request_text("mdbname");
    if (address.empty()) return void(ErrMsg += "<BR><li>请指定备份模版数据库。");
    auto& skin = open_skin(address);
    auto site = site_table();
    // The site must hold at least one template before a skin table is built from its columns.
    if (site.run("select top 1 id From [OV_Template] ").rows.empty()) {
        Founderr = true;
        return void(ErrMsg += "<li>无法取出源模版数据");
    }
    if (skin.exists()) return void(ErrMsg += "<li>" + text(address) + "数据库中已有OV_Template数据表。");
    // The skin table is created with the site table's column list, so the two match at once.
    skins::create_skin_table(skin, site.columns());
    check->Succeed_Msg(std::string("<li>OV_Template数据表结构创建成功！") + kBackHome);
}

void Admin_LoadSkin::drop_fields() {
    const std::string address = request_text("mdbname");
    if (address.empty()) return void(ErrMsg += "<BR><li>请指定备份模版数据库。");
    const std::string fields = Request()("fields").text();
    std::vector<std::string> names;
    // "a, ,b" gives the names a and b; blanks are skipped, and an empty list ends the step
    // silently.
    for (auto& name : host::split(fields, ","))
        if (!host::trim(name).empty()) names.push_back(host::trim(name));
    if (names.empty()) return;
    if (!kit::is_post(Request())) return void(ErrMsg += kBadParameter);
    auto& skin = open_skin(address);
    // The message names only the columns actually dropped; none dropped is reported as an error.
    const auto dropped = skins::drop_columns(skin, names);
    if (dropped.empty()) return void(ErrMsg += "<li>备份表中没有可以删除的字段：" + text(fields));
    check->Succeed_Msg("<li>" + text(skins::name_list(dropped)) + "删除成功！" + kBackHome);
}


}  // namespace orvane
