/*
 * Runs the file manager over the site's folder. Init_FileManage checks the administrator and
 * writes the header. It then sends the action to edit, delete, rename, new folder or new file,
 * defaults to FileMain, and shows any error collected. Every folder or name from a request is
 * resolved through FileArea (folder_address, folder, entry), which answers nothing for a place
 * outside the site. Changing operations run only on a posted form and otherwise show FileMain. New
 * names go through posted_new_name, which refuses page, script and program names; saving an
 * existing file of that kind is refused too.
 */
#include "admin/site/admin_filemanage.h"

#include <algorithm>
#include <span>

#include "admin/kit/selection.h"
#include "admin/site/text_file.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "upload/file_names.h"
#include "upload/file_saver.h"

namespace orvane {

namespace fs = std::filesystem;
using host::Variant;

namespace {

constexpr const char* kPage = "admin_filemanage.asp";
constexpr std::string_view kOutside = "只能管理网站目录以内的文件夹和文件！";
constexpr std::string_view kNoFolder = "找不到文件夹！可能是配置有误！";
constexpr std::string_view kGone = "发生错误，文件已经被删除或者损坏！";
constexpr std::string_view kBadName = "名称不能以“.”开头，也不能含有 /、\\、..或控制字符！";
constexpr std::string_view kActiveName =
    "不能新建或更名为网页、脚本和程序文件（html、svg、xml、js、asp 等）：它们会被当作本站的网页或程序运行！";
constexpr std::string_view kActiveSave =
    "网页、脚本和程序文件（html、svg、xml、js、asp 等）只能查看和删除，不能在线保存！";

struct Icon {
    std::string_view extension, icon;
};
// Extensions are matched lowercased by GetFileIcon; any extension not listed gets none.gif.
constexpr Icon kIcons[] = {
    {"asp", "asp.gif"}, {"bmp", "bmp.gif"}, {"doc", "doc.gif"}, {"exe", "exe.gif"},   {"gif", "gif.gif"},
    {"jpg", "jpg.gif"}, {"chm", "chm.gif"}, {"htm", "htm.gif"}, {"html", "htm.gif"},  {"log", "log.gif"},
    {"mdb", "mdb.gif"}, {"swf", "swf.gif"}, {"txt", "txt.gif"}, {"wav", "wav.gif"},   {"xls", "xls.gif"},
    {"rar", "zip.gif"}, {"zip", "zip.gif"}, {"css", "css.gif"},
};

// Each form value is trimmed before use.
std::string form_text(const host::Request& request, const char* name) {
    return host::trim(request.Form(name).text());
}

}  // namespace

Admin_FileManage::Admin_FileManage(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::NoDatabase) {
    // area_ is made only when the page is bound, and is rooted at the site's physical root.
    if (bound()) area_ = std::make_unique<files::FileArea>(Server().site_root());
}

const host::Members<Admin_FileManage>& Admin_FileManage::members() {
    using Self = Admin_FileManage;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_FileManage", [](Self& s, std::span<Variant>) { s.Init_FileManage(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_FileManage::Init_FileManage() {
    Server().ScriptTimeout = 9999999;
    check->set_AdminChk(Variant("55"));
    check->Check_();
    kernel->admin_header();

    using Operation = void (Admin_FileManage::*)();
    struct Action {
        std::string_view name;
        Operation run;
    };
    static constexpr Action kActions[] = {
        {"edit", &Admin_FileManage::EditFile},          {"del", &Admin_FileManage::DelAll},
        {"rename", &Admin_FileManage::rename},          {"folder", &Admin_FileManage::CreateNewFolder},
        {"files", &Admin_FileManage::CreateNewFile},
    };
    const std::string action = host::trim(Request()("action").text());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    (this->*(it == std::end(kActions) ? &Admin_FileManage::FileMain : it->run))();

    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// ---- size, names and addresses ----

std::string Admin_FileManage::GetFileSize(std::uintmax_t Size) {
    // For example, 2048 bytes gives kb 2 and "2.00 KB", and 3 MiB gives "3.00 MB". Exactly 1024
    // bytes (kb 1) and exactly 1048576 bytes (kb 1024) pass neither test, so they are shown in
    // bytes.
    const double kb = static_cast<double>(Size) / 1024;
    if (kb > 1 && kb < 1024) return "<font color=red>" + host::format_number(kb, 2) + "</font>&nbsp;KB";
    if (kb > 1024) return "<font color=red>" + host::format_number(kb / 1024, 2) + "</font>&nbsp;MB";
    return "<font color=red>" + std::to_string(Size) + "</font>&nbsp;Bytes";
}

std::string Admin_FileManage::GetExtensionName(std::string_view Name) {
    // The text after the last dot is returned, for example "a.tar.gz" gives "gz". A name without a
    // dot is returned whole.
    const std::size_t dot = Name.rfind('.');
    return std::string(dot == std::string_view::npos ? Name : Name.substr(dot + 1));
}

std::string Admin_FileManage::GetFileIcon(std::string_view Name) {
    // The lookup is case-blind, so "Photo.JPG" gets jpg.gif.
    if (Name.find('.') == std::string_view::npos) return "none.gif";
    const std::string ext = host::lower(GetExtensionName(Name));
    const auto it = std::ranges::find(kIcons, ext, &Icon::extension);
    return std::string(it == std::end(kIcons) ? "none.gif" : it->icon);
}

// The result is ready for another parameter. "a.asp" gives "a.asp?", "a.asp?x=1" gives
// "a.asp?x=1&", and "a.asp?" and "a.asp?x=1&" are returned unchanged.
std::string Admin_FileManage::JoinChar(std::string_view strUrl) {
    if (strUrl.empty()) return "";
    const std::size_t q = strUrl.find('?');
    if (q == strUrl.size() - 1) return std::string(strUrl);
    if (q != std::string_view::npos && q > 0)
        return std::string(strUrl) + (strUrl.back() == '&' ? "" : "&");
    return std::string(strUrl) + "?";
}

// ---- the folder a request names ----

// The site's own folder: what an administrator comes to manage (uploads,
// skins, pages), not the back end's files.
std::string Admin_FileManage::start_folder() const { return kernel->SetupDir; }

// Nothing (and the refusal noted) for an address that is not a folder of
// the site; a folder with no physical path when it does not exist.
std::optional<Admin_FileManage::Folder> Admin_FileManage::folder_of(const std::string& requested) {
    // An empty request means the start folder. An address outside the site gives nothing; a valid
    // address whose folder is missing keeps an empty physical path.
    const auto address = files::folder_address(requested.empty() ? start_folder() : requested);
    if (!address) {
        add_error(kOutside);
        return std::nullopt;
    }
    return Folder{*address, area_->folder(*address).value_or(fs::path())};
}

// The folder a changing operation works in (form ThisDir), which must exist.
std::optional<Admin_FileManage::Folder> Admin_FileManage::posted_folder() {
    // Unlike folder_of, a folder that does not exist is refused here as well.
    auto folder = folder_of(form_text(Request(), "ThisDir"));
    if (folder && folder->physical.empty()) {
        add_error(kNoFolder);
        return std::nullopt;
    }
    return folder;
}

// The name a form posts for something new, without its trailing dots and
// spaces; nothing (and the refusal noted) when it is missing, only dots and
// spaces, or a page, script or program's. Those are never written here: the
// file manager's right alone must not put script on the site's own origin.
std::optional<std::string> Admin_FileManage::posted_new_name(const char* field, std::string_view missing) {
    // For example, "notes.txt.." becomes "notes.txt". The checks run in order: missing, emptied by
    // the cut, then active name.
    const std::string posted = form_text(Request(), field);
    const std::string name = upload::without_trailing_dots(posted);
    if (posted.empty())
        add_error(missing);
    else if (name.empty())
        add_error(kBadName);  // it started with "."
    else if (upload::is_active_name(name))
        add_error(kActiveName);
    else
        return name;
    return std::nullopt;
}

// ---- changing operations (posted forms only) ----

void Admin_FileManage::DelAll() {
    if (!kit::is_post(Request())) return FileMain();
    const auto folder = posted_folder();
    if (!folder) return;
    std::string refused, failed;
    // Both fields are comma-separated names inside the posted folder; a folder and a file go
    // through the same removal.
    for (const char* field : {"FolderId", "FileId"}) {
        for (const auto& item : host::split(Request().Form(field).text(), ",")) {
            const std::string name = host::trim(item);
            if (name.empty()) continue;  // never the folder itself
            // A name that entry refuses is collected as refused and skipped, so the other names
            // are still deleted.
            const auto path = area_->entry(folder->physical, name);
            if (!path) {
                refused += "<li>" + escape::text(escape::Kind::Text, name) + "</li>";
                continue;
            }
            std::error_code ec;
            // remove_all deletes a folder with all its contents. A missing entry is skipped
            // silently, and an entry that fails is collected.
            if (files::FileArea::exists(*path)) fs::remove_all(*path, ec);
            if (ec) failed += "<li>" + escape::text(escape::Kind::Text, name) + "</li>";
        }
    }
    if (!refused.empty()) add_error(std::string(kOutside) + refused);
    if (!failed.empty()) add_error("下列文件或文件夹没有删除：" + failed);
    // The redirect happens only without errors; otherwise Init_FileManage shows ErrMsg.
    if (!Founderr) kit::back_to_referrer(Request(), Response(), kPage);
}

void Admin_FileManage::rename() {
    if (!kit::is_post(Request())) return FileMain();
    const std::string folder_name = form_text(Request(), "FolderName");
    const std::string file_name = form_text(Request(), "FileName");
    // The new name is checked before the folder, so a bad name is reported first.
    const auto new_name = posted_new_name("NewName", "请输入文件或文件夹名称！");
    if (!new_name) return;
    const auto folder = posted_folder();
    if (!folder) return;
    // When both a folder name and a file name are posted, the folder name is used.
    const bool is_folder = !folder_name.empty();
    const auto source = area_->entry(folder->physical, is_folder ? folder_name : file_name);
    const auto target = area_->entry(folder->physical, *new_name);
    if (!source || !target) return add_error(!source ? kOutside : kBadName);
    std::error_code ec;
    // The source must be of the kind named: a folder rename needs a directory, a file rename a
    // regular file.
    const bool found = is_folder ? fs::is_directory(*source, ec) : fs::is_regular_file(*source, ec);
    if (!found) return add_error(is_folder ? "找不到要更名的文件夹！" : "找不到要更名的文件！");
    // An existing target is refused first, because std::filesystem::rename can replace an existing
    // file.
    if (files::FileArea::exists(*target))
        return add_error(is_folder ? "有同名文件夹，请换个文件夹名" : "有同名文件，请换个文件名");
    fs::rename(*source, *target, ec);
    if (ec) return add_error("更名没有完成，请检查文件夹是否可以写入！");
    kit::back_to_referrer(Request(), Response(), kPage);
}

void Admin_FileManage::CreateNewFolder() {
    if (!kit::is_post(Request())) return FileMain();
    const auto name = posted_new_name("CreateName", "请输入文件夹名称！");
    if (!name) return;
    const auto folder = posted_folder();
    if (!folder) return;
    const auto path = area_->entry(folder->physical, *name);
    if (!path) return add_error(kBadName);
    if (files::FileArea::exists(*path)) return add_error("有同名文件夹，请换个文件夹名");
    std::error_code ec;
    // create_directory returns false if the folder appeared after the check above; that is
    // reported as a failure.
    if (!fs::create_directory(*path, ec) || ec) return add_error("新建文件夹没有完成，请检查文件夹是否可以写入！");
    kit::back_to_referrer(Request(), Response(), kPage);
}

void Admin_FileManage::CreateNewFile() {
    if (!kit::is_post(Request())) return FileMain();
    const auto name = posted_new_name("CreateName", "请输入文件夹名称！");
    if (!name) return;
    const auto folder = posted_folder();
    if (!folder) return;
    const auto path = area_->entry(folder->physical, *name);
    if (!path) return add_error(kBadName);
    if (files::FileArea::exists(*path)) return add_error("有同名文件，请换个文件名");
    // A new file starts with "\r\n". Exclusive mode reports Exists if the file appeared after the
    // check above.
    const auto saved = upload::save_file({area_->root(), folder->physical, *path}, "\r\n", upload::SaveMode::Exclusive);
    if (saved == upload::SaveOutcome::Exists) return add_error("有同名文件，请换个文件名");
    if (saved != upload::SaveOutcome::Saved) return add_error("新建文件没有完成，请检查文件夹是否可以写入！");
    kit::back_to_referrer(Request(), Response(), kPage);
}

// ---- editing a text file ----

void Admin_FileManage::EditFile() {
    // FileName is a site address; backslashes become slashes and it is split at the last slash.
    // For example, "/skins/a/style.css" gives folder "/skins/a/" and name "style.css".
    const std::string address = host::replace_all(host::trim(Request()("FileName").text()), "\\", "/");
    const std::size_t cut = address.rfind('/');
    const std::string name = cut == std::string::npos ? "" : upload::without_trailing_dots(address.substr(cut + 1));
    const auto folder = folder_of(cut == std::string::npos ? address : address.substr(0, cut + 1));
    if (!folder) return;
    if (folder->physical.empty()) return add_error(kGone);
    const auto file = area_->entry(folder->physical, name);
    if (!file) return add_error(kOutside);
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return add_error(kGone);
    // editable_bytes gives nothing for a file it will not edit, per the message text not GBK text
    // or over 512 KB.
    const auto bytes = files::editable_bytes(*file);
    if (!bytes) return add_error("这个文件不是可以在线编辑的文本文件（GBK 编码，不超过 512 KB）！");

    const std::string stype = host::trim(Request()("stype").text());
    // stype "edit" opens the editor with the decoded text. "save" writes only on a posted form;
    // any other value writes nothing.
    if (stype == "edit") return edit_window(folder->address + name, host::gbk_decode(*bytes));
    if (stype != "save" || !kit::is_post(Request())) return;
    // Pages, scripts and programs can be opened in the editor but never saved.
    if (upload::is_active_name(name)) return add_error(kActiveSave);
    // The stored bytes are built from the posted text together with the file's current bytes.
    const std::string stored = files::bytes_to_store(Request().Form("html").text(), *bytes);
    if (upload::save_file({area_->root(), folder->physical, *file}, stored, upload::SaveMode::Replace) !=
        upload::SaveOutcome::Saved)
        return add_error("文件保存失败，请检查文件是否可以写入！");
    // After a save, the opener window reloads and this window closes.
    Response().Write(
        "<script language=javascript>if (window.opener) window.opener.location.reload();"
        "setTimeout(function () { window.close(); }, 100);</script>\r\n"
        "<p align=center>文件已经保存。</p>\r\n");
}

}  // namespace orvane
