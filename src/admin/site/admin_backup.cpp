/*
 * Serves the site's kept backups to super administrators. Init_Backup runs the login check, then
 * either streams a download before any page header is written, makes a backup on a posted form, or
 * lists the backups. All three use the one application-wide SiteBackups object from the store. The
 * list and the download both read the folder through list_kept. When the site offers no backups,
 * the list shows a note instead and make falls back to the list.
 */
#include "admin/site/admin_backup.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "admin/kit/form_rows.h"
#include "admin/kit/selection.h"
#include "admin/site/kept_backups.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

constexpr const char* kTableStart =
    "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
// 256 << 10 is 262144 bytes, so each read and write moves at most 256 KiB.
constexpr std::size_t kPiece = 256 << 10;  // bytes sent at a time

// Sizes under 1 MiB are shown in KB, for example 1536 bytes gives "1.5 KB". Larger ones are shown
// in MB, for example 3145728 bytes gives "3.0 MB".
std::string size_text(std::uintmax_t bytes) {
    char text[32];
    if (bytes < (1u << 20))
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// The time is shown in the server's local time zone.
std::string time_text(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

backups::SiteBackups& site_backups(host::Context& context) {
    return context.application().store().shared<backups::SiteBackups>();
}

}  // namespace

Admin_Backup::Admin_Backup(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Backup>& Admin_Backup::members() {
    using Self = Admin_Backup;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Backup", [](Self& s, std::span<Variant>) {
            s.Init_Backup();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_Backup::Init_Backup() {
    check->set_AdminChk(Variant(""));
    check->Check_();
    const std::string action = host::trim(Request()("action").text());
    // A download is the file alone, without the page around it.
    if (action == "download" && check->Flag == 1) return download();
    kernel->admin_header();
    if (check->Flag != 1) {
        check->Error_Msg("<li>本页面为[<font color=red>超级管理员</font>]专用，您没有管理数据备份的权限。</li>");
        return kernel->admin_footer();
    }
    // make runs only on a posted form; any other action, including make by a link, shows the list.
    if (action == "make" && kit::is_post(Request()))
        make();
    else
        list();
    kernel->admin_footer();
}

void Admin_Backup::list() {
    auto& backups = site_backups(*context());
    std::string out = std::string(kTableStart) + kit::heading_row("数据备份", 4);
    if (!backups.available()) {
        out +=
            "<tr><td colspan=4 class=forumRow>这个网站的运行方式不提供后台备份，请在服务器上用 orvane backup "
            "命令备份。</td></tr>\r\n</table>\r\n";
        return Response().Write(out);
    }
    out +=
        "<tr align=center><td class=forumRowHighlight>备份文件</td><td class=forumRowHighlight>大小</td>"
        "<td class=forumRowHighlight>时间</td><td class=forumRowHighlight>操作</td></tr>\r\n";
    const auto kept = backups::list_kept(backups.folder());
    for (const auto& k : kept) {
        // The escaped name is used both as the shown text and in the download link's query.
        const std::string name = escape::text(escape::Kind::Text, k.name);
        out += "<tr><td class=forumRow>" + name + "</td><td class=forumRow align=right>" + size_text(k.size) +
               "</td><td class=forumRow align=center>" + time_text(k.made) +
               "</td><td class=forumRow align=center><a href=\"?action=download&amp;file=" + name +
               "\">下载</a></td></tr>\r\n";
    }
    if (kept.empty()) out += "<tr><td colspan=4 class=forumRow align=center>还没有备份。</td></tr>\r\n";
    out += "<tr><td colspan=4 class=forumRowHighlight><form method=post action=\"?action=make\" style=\"margin:0\">" +
           form_token::hidden_field(Session()) + kit::button("submit", "立即备份") +
           " 备份包括数据库、网站设置和网站文件夹，保存在网站的 data/backups 文件夹中，只保留最新的几份"
           "（data/site.conf 的 backup_keep）；设置 backup_every_hours 后服务器会定时备份。</form></td></tr>\r\n"
           "</table>\r\n";
    Response().Write(out);
}

void Admin_Backup::make() {
    auto& backups = site_backups(*context());
    if (!backups.available()) return list();
    std::string name;
    try {
        // make_now returns the new file's name; an exception becomes an error message with its
        // text escaped.
        name = backups.make_now();
    } catch (const std::exception& e) {
        return check->Error_Msg("<li>备份失败：" + escape::text(escape::Kind::Text, e.what()) + "</li>");
    }
    check->Succeed_Msg("<li>备份已完成：" + escape::text(escape::Kind::Text, name) + "</li>", "admin_backup.asp");
}

void Admin_Backup::download() {
    auto& backups = site_backups(*context());
    const std::string wanted = Request()("file").text();
    // Only a name the folder lists: nothing of the request becomes a path.
    const auto kept = backups::list_kept(backups.folder());
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.name == wanted; });
    std::ifstream in;
    if (it != kept.end()) in.open(backups.folder() / it->name, std::ios::binary);
    // An unknown name, or a file that will not open, gets the normal page with an error instead of
    // a download.
    if (it == kept.end() || !in.is_open()) {
        kernel->admin_header();
        check->Error_Msg("<li>没有这个备份文件。</li>");
        return kernel->admin_footer();
    }
    Response().content_type = "application/gzip";
    Response().headers.emplace_back("Content-Disposition", "attachment; filename=\"" + it->name + "\"");
    Response().headers.emplace_back("Cache-Control", "no-store");
    std::string piece(kPiece, '\0');
    // The loop runs while a read fills the buffer or a last short read returned bytes. For
    // example, a 600 KiB file goes out as 256, 256 and 88 KiB. It stops early once the client has
    // gone after a flush.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        Response().BinaryWrite(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
        Response().Flush();
        if (!Response().IsClientConnected()) break;
    }
    // End finishes the response here, so no footer is appended to the file.
    Response().End();
}

}  // namespace orvane
