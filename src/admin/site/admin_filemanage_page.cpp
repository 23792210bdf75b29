// The pages of the file manager: the folder page with its forms and list,
// and the window that edits a text file.
#include <chrono>
#include <ctime>

#include "admin/kit/form_rows.h"
#include "admin/kit/list_page.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/site/admin_filemanage.h"
#include "admin/site/text_file.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"

namespace orvane {

namespace fs = std::filesystem;
using host::Variant;

namespace {

// Files per page. The pager and entry_rows both slice list.files by this count; subfolders are
// never paged.
constexpr long kPageSize = 25;
// Address the pager links back to; the forms below write the same page name out literally.
constexpr const char* kPage = "admin_filemanage.asp";
// Folder prefix of every icon image. icon() appends either a GetFileIcon result or a fixed button
// image name.
constexpr const char* kIconFolder = "images/pic/";
// Upper bound on the choices in the upload count drop-down, whatever setting 30 holds.
constexpr long kMostUploadFields = 100;

// Both helpers use the plain Text kind: text() for element content and attr() for quoted attribute
// values.
std::string text(std::string_view s) { return escape::text(escape::Kind::Text, s); }
std::string attr(std::string_view s) { return escape::attr(escape::Kind::Text, s); }

// A link that opens folder `address` in the manager.
std::string open_link(std::string_view address, std::string_view extra = {}) {
    // The path is URL-encoded first and the whole query is then HTML-encoded, so the "&" of any
    // extra arguments reaches the page as "&amp;". extra must therefore already be URL-encoded, as
    // every caller does with url_encode.
    return host::html_encode("?action=Open&path=" + host::url_encode(address) + std::string(extra));
}

// A site address as a link: its bytes percent-encoded where a path may not
// carry them as they are.
std::string site_link(std::string_view address) {
    // Upper-case hex digits for the percent escapes.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte on unsigned char, so each byte of a multi-byte character gets its own
    // escape. For example, a byte 0xE6 becomes "%E6", from hex[0xE6 >> 4] = 'E' and hex[0xE6 & 15]
    // = '6'.
    for (unsigned char c : address) {
        // Only ASCII letters, digits and "/-_.~" pass unchanged. The output therefore holds
        // nothing but those characters and %XX, none of which is special inside the quoted href it
        // is written into.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Formats a file time as local "YYYY-MM-DD HH:MM:SS". The file_clock value goes to system_clock,
// is cast to that clock's duration and then becomes a time_t.
std::string time_text(fs::file_time_type when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(when)));
    std::tm local{};
    // localtime_r fills the local tm given to it rather than the static buffer of localtime.
    localtime_r(&t, &local);
    char out[32];
    // The formatted text is 19 characters, well inside the 32-byte buffer.
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

std::string size_text(const files::Size& size) {
    // When the listing could not count every byte (whole is false), the figure gets the suffix
    // "&nbsp;以上", marking it as a lower bound.
    return Admin_FileManage::GetFileSize(size.bytes) + (size.whole ? "" : "&nbsp;以上");
}

// file and alt are inserted without escaping. Every caller passes a fixed button name, a fixed
// label or a GetFileIcon result.
std::string icon(std::string_view file, std::string_view alt) {
    return "<img src=\"" + std::string(kIconFolder) + std::string(file) + "\" width=16 height=16 border=0 alt=\"" +
           std::string(alt) + "\" align=absmiddle>";
}

// uploadframe reveals the count drop-down and hides the single-upload label and the batch button.
// setid rewrites the cell "upid" with upcount file inputs named upfile1 to upfileN, the same name
// the first field already has.
constexpr const char* kUploadScripts =
    "<script language=javascript>\r\n"
    "function uploadframe() {\r\n"
    "  document.getElementById(\"Setupload\").style.display = \"\";\r\n"
    "  document.getElementById(\"allupload\").style.display = \"none\";\r\n"
    "  document.getElementById(\"allupfile\").style.display = \"none\";\r\n"
    "}\r\n"
    "function setid(upcount) {\r\n"
    "  var str = \"\";\r\n"
    "  for (var i = 1; i <= upcount; i++)\r\n"
    "    str += \"文件\" + i + \":<input type=file name=upfile\" + i + \" style='width:90%'><br>\";\r\n"
    "  document.getElementById(\"upid\").innerHTML = str;\r\n"
    "}\r\n"
    "</script>\r\n";

// Opening tag shared by the folder page, the listing table and the edit window.
constexpr const char* kTableStart =
    "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";

}  // namespace

// Reads a site setting by index and trims it. Any error the host raises leaves the empty string,
// which callers treat as an absent or non-numeric value.
std::string Admin_FileManage::setting(int index) const {
    std::string value;
    host::ignore_errors([&] { value = host::trim(kernel->Setting(static_cast<std::int16_t>(index))); });
    return value;
}

void Admin_FileManage::FileMain() {
    // The path may come from the query string or the posted path form. When folder_of yields
    // nothing, this method writes nothing more.
    const auto folder = folder_of(host::trim(Request()("path").text()));
    if (!folder) return;
    // Remembered for UpFiles.asp only once the folder is known to be the site's.
    if (!folder->physical.empty()) Session().set("OV_CurrentDir", Variant(folder->address));

    // Page order: scripts, table and heading, then the upload form, the path and new-item forms,
    // the optional rename form, and finally either the not-found row or the listing.
    Response().Write(std::string(kUploadScripts) + kTableStart + kit::heading_row("WEB文件管理"));
    upload_form();
    folder_forms(folder->address);
    // The rename form appears only when the rename links of entry_rows have put FolderName or
    // FileName in the query string.
    if (!Request().QueryString("FolderName").text().empty() || !Request().QueryString("FileName").text().empty())
        rename_form(folder->address);
    // An empty physical path means no folder could be found for the address. The table is closed
    // with a message and the listing is skipped.
    if (folder->physical.empty())
        return Response().Write("<tr><td colspan=2 class=forumRow align=center>找不到文件夹！可能是配置有误！</td></tr>"
                                "</table>\r\n");
    Response().Write("</table>\r\n");
    listing(*folder);
}

void Admin_FileManage::upload_form() {
    // Number of upload fields offered: setting 30 goes through positive_count with 1 as its second
    // argument, and the result is capped at kMostUploadFields.
    const long most = std::min(positive_count(setting(30), 1), kMostUploadFields);
    std::vector<kit::Choice> counts;
    for (long i = 1; i <= most; ++i) counts.push_back({std::to_string(i), std::to_string(i)});
    // The limit shown is settings 22 and 23 added together in KB, each counting as 0 when it is
    // not a whole number. For example, 1024 and 512 give 1536 KB, shown as GetFileSize(1572864).
    const long limit_kb = whole_number(setting(22)).value_or(0) + whole_number(setting(23)).value_or(0);
    // UpFiles.asp receives the form token inside its action address rather than as a hidden field
    // of the multipart form.
    std::string out = "<tr><td colspan=2 class=forumRow><form name=upform method=post action=\"" +
                      host::html_encode(form_token::in_address(Session(), "UpFiles.asp")) +
                      "\" "
                      "enctype=\"multipart/form-data\"><table border=0 cellpadding=0 cellspacing=0 width=\"100%\"><tr>"
                      "<td nowrap valign=top><span id=allupfile><b>文件上传</b>：</span>"
                      "<span id=Setupload style=\"display:none\">选择上传数量:" +
                      kit::drop_down("upcount", counts, "1", "onchange=\"setid(this.value)\"") +
                      "</span></td><td id=upid width=\"80%\"><input type=file name=upfile1 style=\"width:90%\"></td>"
                      "<td width=\"8%\">" +
                      kit::button("submit", "上传文件") + "</td>";
    // The batch-upload button is offered only when setting 29 is exactly "1". Without it, the
    // count drop-down stays hidden.
    if (setting(29) == "1")
        out += "<td id=allupload width=\"8%\">" + kit::button("button", "批量上传", "uploadframe()") + "</td>";
    // max(0L, …) keeps a negative sum from wrapping into a huge size when it is cast to unsigned.
    out += "</tr></table></form>允许上传的文件类型：" + text(setting(25)) + "|" + text(setting(27)) +
           " 　上传大小：" + GetFileSize(static_cast<std::uintmax_t>(std::max(0L, limit_kb)) * 1024) + "</td></tr>\r\n";
    Response().Write(out);
}

void Admin_FileManage::folder_forms(const std::string& address) {
    // The radio values are posted as the field action, together with CreateName and ThisDir.
    const kit::Choice kinds[] = {{"files", "新建文件"}, {"folder", "新建文件夹"}};
    // Target of the "up one level" link.
    const std::string parent = files::parent_address(address);
    // The path form reopens whatever folder is typed into it. The new form creates an item in the
    // current folder, named by ThisDir. The last row shows the current address with back, forward
    // and up links.
    Response().Write(
        "<tr><td colspan=2 class=forumRow><form name=pathform method=post action=\"admin_filemanage.asp\">" +
        form_token::hidden_field(Session()) + kit::text_input({.name = "path", .value = address, .size = 40}) + " " +
        kit::button("submit", "确认提交") +
        " <font color=red>请填写正确的文件夹名或路径</font></form></td></tr>\r\n"
        "<tr><td colspan=2 class=forumRow><form name=newform method=post action=\"admin_filemanage.asp\">" +
        form_token::hidden_field(Session()) + kit::radio_group("action", kinds, "files") +
        kit::text_input({.name = "CreateName", .value = "", .size = 30}) + kit::hidden_field("ThisDir", address) + " " +
        kit::button("submit", "确认新建") +
        "</form></td></tr>\r\n"
        "<tr><td colspan=2 class=forumRowHighlight>当前浏览的目录　" +
        text(address) + " <a href=\"javascript:history.back()\">" + icon("Btn_Backward.gif", "后退") +
        "</a>"
        " <a href=\"javascript:history.forward()\">" +
        icon("Btn_Forward.gif", "前进") +
        "</a>"
        " <a href=\"" +
        open_link(parent) + "\">" + icon("Btn_Up.gif", "上一级") + "</a></td></tr>\r\n");
}

void Admin_FileManage::rename_form(const std::string& address) {
    // Both names are trimmed and carried back as hidden fields. The NewName box starts with the
    // two joined, since each rename link sets only one of them.
    const std::string folder_name = host::trim(Request().QueryString("FolderName").text());
    const std::string file_name = host::trim(Request().QueryString("FileName").text());
    Response().Write(
        "<tr><td colspan=2 class=forumRow><form name=renameform method=post action=\"admin_filemanage.asp\">" +
        form_token::hidden_field(Session()) + kit::hidden_field("action", "rename") +
        kit::hidden_field("ThisDir", address) + kit::hidden_field("FolderName", folder_name) +
        kit::hidden_field("FileName", file_name) +
        kit::text_input({.name = "NewName", .value = folder_name + file_name, .size = 20}) + " " +
        kit::button("submit", "确认更名") + "</form></td></tr>\r\n");
}

void Admin_FileManage::listing(const Folder& folder) {
    // The folder is listed once. The same listing feeds the rows, the pager and the total size.
    const files::FolderListing list = files::list_folder(*area_, folder.physical);
    // A missing or unreadable page number falls back to page 1.
    const kit::ListPage page =
        kit::list_page(static_cast<long>(list.files.size()), kPageSize, kit::requested_page(Request()).value_or(1));
    // The same pager row is written both above and below the entries.
    const std::string bar = "<tr><td colspan=6 class=forumRowHighlight>" + showpage2(folder, list, page.page) +
                            "</td></tr>\r\n";
    std::string out = std::string(kTableStart) +
                      "<tr><th width=\"6%\">选择</th><th>文件/文件夹名</th><th>类 型</th><th>文件大小</th>"
                      "<th>最后修改时间</th><th>操 作</th></tr>\r\n" + bar;
    // Without FSO the header and pager are still shown, followed by a message and the closed
    // table; no rows and no delete form appear.
    if (!kernel->IsObjectFSO(kernel->Script_FSO)) {
        Response().Write(out + "<tr><td colspan=6 class=forumRow><b><font color=red>你的服务器不支持 "
                               "FSO(Scripting.FileSystemObject)! 不能使用本功能</font></b></td></tr></table>\r\n");
        return;
    }
    // The ticked FolderId and FileID boxes post with action=del and the current folder as ThisDir.
    out += "<form name=myform method=post action=\"admin_filemanage.asp\">" + form_token::hidden_field(Session()) +
           "\r\n" + entry_rows(folder, list, page.skip()) +
           "<tr><td colspan=6 class=forumRowHighlight><input type=checkbox name=chkall "
           "onclick=\"CheckAll(this.form)\">全选/反选　" +
           kit::hidden_field("action", "del") + kit::hidden_field("ThisDir", folder.address) +
           kit::confirm_submit("删除选中的文件", "确定要删除选中的文件吗？") + " " +
           kit::button("button", "返回上一页", "history.go(-1)") + "</td></tr>\r\n</form>\r\n" + bar + "</table>\r\n";
    Response().Write(out);
}

std::string Admin_FileManage::entry_rows(const Folder& folder, const files::FolderListing& list, long skip) {
    std::string out;
    // Every subfolder is listed on every page, ahead of that page's files.
    for (const auto& sub : list.folders) {
        const std::string address = folder.address + sub.name;
        out += "<tr><td class=forumRow align=center><input type=checkbox name=FolderId value=\"" + attr(sub.name) +
               "\" title=\"" + attr(sub.name) + "\"></td><td class=forumRow>" + icon("ClosedFolder.gif", "文件夹") +
               " <a href=\"" + open_link(address) + "\">" + text(sub.name) + "</a></td>"
               "<td class=forumRow align=center>文件夹</td><td class=forumRow>" + size_text(sub.size) +
               "</td><td class=forumRow>" + time_text(sub.modified) + "</td><td class=forumRow align=center>"
               "<a href=\"" + open_link(folder.address, "&FolderName=" + host::url_encode(sub.name)) +
               "\">文件更名</a></td></tr>\r\n";
    }
    // skip is clamped to the file count, so a page past the end shows no files instead of moving
    // past end(). For example, with 60 files and skip 75, first is end().
    const auto first = list.files.begin() + std::min<long>(skip, static_cast<long>(list.files.size()));
    // At most kPageSize files are shown. With 60 files and skip 50, last is first + min(25, 10),
    // giving 10 rows.
    const auto last = first + std::min<long>(kPageSize, list.files.end() - first);
    for (auto it = first; it != last; ++it) {
        const std::string address = folder.address + it->name;
        // Only names that is_text_name accepts get an edit link. It opens the edit window at
        // 600×450 with the file's full address as FileName.
        const std::string edit =
            files::is_text_name(it->name)
                ? " <a href=\"javascript:openScript('admin_filemanage.asp?action=edit&amp;stype=edit&amp;FileName=" +
                      host::url_encode(address) + "',600,450)\">编 辑</a>"
                : "";
        // The file name links straight to its site address through site_link. The rename link
        // reopens this folder with FileName set.
        out += "<tr><td class=forumRow align=center><input type=checkbox name=FileID value=\"" + attr(it->name) +
               "\" title=\"" + attr(it->name) + "\"></td><td class=forumRow>" + icon(GetFileIcon(it->name), "文件") +
               " <a href=\"" + site_link(address) + "\" target=_blank>" + text(it->name) + "</a></td>"
               "<td class=forumRow align=center>" + text(GetExtensionName(it->name)) + "</td><td class=forumRow>" +
               size_text(it->size) + "</td><td class=forumRow>" + time_text(it->modified) +
               "</td><td class=forumRow align=center><a href=\"" +
               open_link(folder.address, "&FileName=" + host::url_encode(it->name)) + "\">更 名</a>" + edit +
               "</td></tr>\r\n";
    }
    return out;
}

// The pager counts files only; subfolders are shown on every page.
std::string Admin_FileManage::showpage2(const Folder& folder, const files::FolderListing& list, long page) const {
    // The page is recomputed from the same file count, so the pager and entry_rows agree on the
    // clamped page.
    const kit::ListPage at = kit::list_page(static_cast<long>(list.files.size()), kPageSize, page);
    // The folder path rides along in the action address and as a carried field. The unit text adds
    // the folder's total size after the file count.
    kit::PageBar bar{.action = std::string(kPage) + "?path=" + host::url_encode(folder.address),
                     .address = kPage,
                     .carried = {{"path", folder.address}},
                     .noun = "共 ",
                     .unit = " 个文件，占用 <b>" + size_text(list.total) + "</b>",
                     .look = {.count = "<b>{n}</b>",
                              .gap = " ",
                              .position = "页次：{p}/{n}页 转到：",
                              .first = "首页",
                              .last = "尾页"}};
    return kit::page_bar(bar, at);
}

void Admin_FileManage::edit_window(const std::string& address, const std::string& content) {
    // The form posts the text as the field html, with the file's address hidden as FileName, to
    // action=edit&stype=save.
    Response().Write(std::string(kTableStart) + kit::heading_row("在线编辑" + text(address)) +
                     "<tr><td colspan=2 class=forumRow><form name=form1 method=post "
                     "action=\"admin_filemanage.asp?action=edit&amp;stype=save\">" +
                     form_token::hidden_field(Session()) +
                     // the line break after the tag keeps a first line break of the file
                     kit::text_area("html", "\r\n" + content, "id=FileText rows=20 style=\"width:100%\"") +
                     kit::hidden_field("FileName", address) + "<br>" +
                     kit::button("button", "关闭窗口", "window.close()") + " " + kit::button("reset", "重 置") + " " +
                     kit::confirm_submit("保存文件", "您确定要保存文件么？\n此操作不可恢复！") +
                     " <a href=\"javascript:admin_Size(-20,'FileText')\">" + icon("Btn_Smaller.gif", "缩小") +
                     "</a>"
                     " <a href=\"javascript:admin_Size(20,'FileText')\">" +
                     icon("Btn_Larger.gif", "扩大") +
                     "</a>"
                     " <font color=red>操作前最好先备份文件!</font></form></td></tr></table>\r\n");
}

}  // namespace orvane
