/*
 * Holds the page table, the written files and the extra back-end menu links as static vectors
 * built on first use, and resolves a URL path to a table entry. find_page strips the installation
 * folder, splits off at most one folder segment and scans the table in order, comparing folder and
 * name without case, and returns a copy of the first match. The other helpers classify an entry:
 * as a generator by its menu group, and as an upload page by a fixed list of folder and name
 * pairs.
 */
#include "site/page_table.h"

#include <utility>

#include "host/text.h"

namespace site {

using orvane::publish::bit;
using orvane::publish::Input;

// Callers get a reference to the same table for the life of the process; the entries are never
// changed after construction.
const std::vector<PageEntry>& page_table() {
    // Entries are positional: folder, name, class, entry operation, menu group and menu label,
    // then cacheable, changes, views and file_first. Any column left off keeps its PageEntry
    // default: cacheable false, changes 0, views null, file_first Never. For example,
    // Create_Index.asp stops at its label and so has null views, while admin_user.asp declares
    // bit(Input::Members) as its changes and "|edit" as its views, meaning a GET with no action or
    // with action edit.
    static const std::vector<PageEntry> table = {
        // Public pages (dynamic mode) and the site's own pages; the seventh
        // column marks the pages that only read (see PageEntry::cacheable).
        {"", "index.asp", "OrvaneAsp.Create_SoftIndex", "IndexHtml", "", "", true},
        {"", "Software.asp", "OrvaneAsp.Create_SoftInfo", "GetSoftInfo", "", "", true},
        {"", "Sorting.asp", "OrvaneAsp.Create_Sorting", "SortingHtml", "", "", true},
        {"", "LateNew.asp", "OrvaneAsp.Create_NewCommend", "LateNewSoft", "", "", true},
        {"", "Commend.asp", "OrvaneAsp.Create_NewCommend", "CommendSoft", "", "", true},
        {"", "HotSoft.asp", "OrvaneAsp.Create_NewCommend", "HotSoftList", "", "", true},
        {"", "Article.asp", "OrvaneAsp.Create_Article", "GetArticle", "", "", true},
        {"", "NewArticle.asp", "OrvaneAsp.Create_Article", "NewArticle", "", "", true},
        {"", "HotArticle.asp", "OrvaneAsp.Create_Article", "HotArticleList", "", "", true},
        {"", "Listing.asp", "OrvaneAsp.Create_Listing", "ArticleList", "", "", true},
        {"", "Article_Index.asp", "OrvaneAsp.Create_ArticleIndex", "ArticleIndex", "", "", true},
        {"", "message.asp", "OrvaneSite.Message", "Run", "", "", true},
        {"", "PreviewImg.asp", "OrvaneSite.PreviewImg", "Run", "", "", true},
        {"", "search.asp", "OrvaneSite.Search", "Run", "", "", true},
        {"", "showerr.asp", "OrvaneSite.ShowErr", "Run", "", ""},
        {"", "cookies.asp", "OrvaneSite.Cookies", "Run", "", ""},
        {"", "Getcode.asp", "OrvaneSite.GetCode", "Run", "", ""},
        {"", "login.asp", "OrvaneSite.Login", "Run", "", "", false, 0, "*"},
        {"", "logout.asp", "OrvaneSite.Logout", "Run", "", ""},
        {"", "download.asp", "OrvaneSite.Download", "Run", "", ""},
        {"", "runads.asp", "OrvaneSite.RunAds", "Run", "", ""},
        {"", "vote.asp", "OrvaneSite.Vote", "Run", "", ""},
        {"", "comment.asp", "OrvaneSite.Comment", "Run", "", ""},
        // Members' pages: registration and sign-in check their own posts
        // (origin, check code); the signed-in pages post with the session's token.
        {"user", "reg.asp", "OrvaneSite.UserReg", "Run", "", "", false, bit(Input::Members)},
        {"user", "login.asp", "OrvaneSite.UserLogin", "Run", "", ""},
        {"user", "logout.asp", "OrvaneSite.UserLogout", "Run", "", "", false, 0, "*"},
        {"user", "index.asp", "OrvaneSite.UserIndex", "Run", "", "", false, 0, "*"},
        // Written as files in static mode (robots.txt once, then by whoever edits it).
        {"", "rss.xml", "OrvaneSite.Feeds", "Rss", "", "", false, 0, nullptr, FileFirst::InStaticMode},
        {"", "sitemap.xml", "OrvaneSite.Feeds", "Sitemap", "", "", false, 0, nullptr, FileFirst::InStaticMode},
        {"", "robots.txt", "OrvaneSite.Feeds", "Robots", "", "", false, 0, nullptr, FileFirst::Always},

        // Back end: frame set, menu and the site's own back-end pages. The
        // last column lists the requests that only show something (see
        // PageEntry::views).
        {"admin", "index.asp", "OrvaneSite.AdminFrame", "Run", "", "", false, 0, "*"},
        {"admin", "admin_left.asp", "OrvaneSite.AdminMenu", "Run", "", "", false, 0, "*"},
        {"admin", "admin_main.asp", "OrvaneSite.AdminMain", "Run", "系统", "管理首页", false, 0, "*"},
        {"admin", "admin_setting.asp", "OrvaneSite.AdminSetting", "Run", "系统", "网站设置", false,
         bit(Input::Settings), ""},
        {"admin", "admin_password.asp", "OrvaneSite.AdminPassword", "Run", "系统", "修改密码", false, 0, ""},
        {"admin", "admin_admin.asp", "OrvaneAsp.Admin_Admin", "Init_Admin", "系统", "管理员", false, 0, "|add|edit"},
        {"admin", "showerr.asp", "OrvaneSite.ShowErr", "Run", "", "", false, 0, "*"},
        {"admin", "login.asp", "OrvaneSite.Login", "Run", "", "", false, 0, "*"},
        {"admin", "logout.asp", "OrvaneSite.Logout", "Run", "系统", "退出登录", false, 0, "*"},

        // Back end: content.
        {"admin", "admin_software.asp", "OrvaneAsp.Admin_Software", "Init_Software", "软件", "软件管理", false, 0,
         "|add|edit|recycle"},
        {"admin", "admin_sorting.asp", "OrvaneAsp.Admin_Sort", "Init_Sorting", "软件", "软件分类", false,
         bit(Input::SoftTree), "|add|edit|orders|move|boardorders"},
        {"admin", "admin_server.asp", "OrvaneAsp.Admin_Server", "Init_Server", "软件", "下载服务器", false,
         bit(Input::Servers), "|add|edit|serverorders"},
        {"admin", "admin_article.asp", "OrvaneAsp.Admin_Article", "Init_Article", "文章", "文章管理", false, 0,
         "|add|edit|recycle"},
        {"admin", "admin_class.asp", "OrvaneAsp.Admin_Class", "Init_Class", "文章", "文章分类", false,
         bit(Input::ArticleTree), "|add|edit|orders|move|boardorders"},
        // In the menu of both sections (see menu_links).
        {"admin", "admin_comment.asp", "OrvaneAsp.Admin_Comment", "Init_Comment", "", "", false, 0, ""},

        // Back end: page generators. Opening those without views generates.
        {"admin", "Create_SoftInfo.asp", "OrvaneAsp.Create_SoftInfo", "Init_CreateSoftInfo", "生成", "生成软件页面",
         false, 0, ""},
        {"admin", "Create_Sorting.asp", "OrvaneAsp.Create_Sorting", "Init_CreateHtml", "生成", "生成分类页面", false, 0,
         ""},
        {"admin", "Create_Index.asp", "OrvaneAsp.Create_SoftIndex", "Init_IndexHtml", "生成", "生成下载首页"},
        {"admin", "Create_LateNew.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateLateNew", "生成", "生成更新软件"},
        {"admin", "Create_Commend.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateCommend", "生成", "生成推荐软件"},
        {"admin", "Create_HotSoft.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateHotSoft", "生成", "生成热门软件"},
        {"admin", "Create_HotTopJs.asp", "OrvaneAsp.Create_Sorting", "Init_CreateTopJS", "生成", "生成排行JS", false, 0,
         ""},
        {"admin", "Create_Article.asp", "OrvaneAsp.Create_Article", "Init_CreateHtml", "生成", "生成文章页面", false, 0,
         ""},
        {"admin", "Create_Listing.asp", "OrvaneAsp.Create_Listing", "Init_CreateHtml", "生成", "生成文章列表", false, 0,
         ""},
        {"admin", "Create_ArticleIndex.asp", "OrvaneAsp.Create_ArticleIndex", "Init_CreateHtml", "生成",
         "生成文章首页"},
        {"admin", "Create_NewArticle.asp", "OrvaneAsp.Create_Article", "Init_CreateNewArticle", "生成", "生成最新文章"},
        {"admin", "Create_HotArticle.asp", "OrvaneAsp.Create_Article", "Init_CreateHotArticle", "生成", "生成热门文章"},
        {"admin", "Create_Feeds.asp", "OrvaneSite.CreateFeeds", "Run", "生成", "生成RSS和网站地图"},
        {"admin", "Create_Changed.asp", "OrvaneSite.CreateChanged", "Run", "生成", "生成更新的页面", false, 0, ""},

        // Back end: site administration and uploads.
        {"admin", "admin_adcolumn.asp", "OrvaneAsp.Admin_Adcolumn", "Init_Adcolumn", "网站", "广告管理", false,
         bit(Input::Ads), "|add|edit"},
        {"admin", "admin_vote.asp", "OrvaneAsp.Admin_Vote", "Init_Vote", "网站", "调查管理", false, 0, "|add|edit"},
        {"admin", "admin_message.asp", "OrvaneAsp.Admin_Message", "Init_Message", "网站", "公告管理", false,
         bit(Input::Announcements), "|add|edit"},
        {"admin", "admin_link.asp", "OrvaneAsp.Admin_Link", "Init_Link", "网站", "友情链接", false, bit(Input::Links),
         "|add|edit"},
        {"admin", "admin_template.asp", "OrvaneSite.AdminTemplate", "Run", "网站", "模板编辑", false, bit(Input::Skin),
         "|manage"},
        {"admin", "admin_loadskin.asp", "OrvaneAsp.Admin_LoadSkin", "Init_LoadSkin", "网站", "风格模板", false,
         bit(Input::Skin), "|load|rename|download"},
        {"admin", "admin_filemanage.asp", "OrvaneAsp.Admin_FileManage", "Init_FileManage", "网站", "文件管理", false, 0,
         "|Open|edit"},
        {"admin", "admin_replace.asp", "OrvaneAsp.Admin_Replace", "Init_Replace", "网站", "批量替换", false, 0, ""},
        {"admin", "admin_lockip.asp", "OrvaneAsp.Admin_Lockip", "Init_Lockip", "网站", "IP 限制", false, 0, "|add"},
        {"admin", "admin_backup.asp", "OrvaneAsp.Admin_Backup", "Init_Backup", "网站", "数据备份", false, 0,
         "|download"},
        {"admin", "admin_user.asp", "OrvaneAsp.Admin_User", "Init_User", "会员", "会员管理", false, bit(Input::Members), "|edit"},
        {"admin", "admin_usergroup.asp", "OrvaneAsp.Admin_UserGroup", "Init_UserGroup", "会员", "会员组", false, 0,
         "|add|edit"},
        {"admin", "upload.asp", "OrvaneAsp.UpLoadFile", "Init_UpLoad", "", "", false, 0, ""},
        {"admin", "upfile.asp", "OrvaneAsp.UpLoadFile", "Init_UpFile", "", "", false, 0, ""},
        {"admin", "UpFiles.asp", "OrvaneAsp.UpLoadFile", "Init_UpFiles", "", "", false, 0, ""},
    };
    // A function-local static is built once, on the first call, and the same vector is returned
    // from then on.
    return table;
}

// Each entry pairs a file path in a web-root folder with the address that answers when the file is
// absent; for example, /Article/rss.xml moves to /rss.xml?section=article.
const std::vector<WrittenFile>& written_files() {
    static const std::vector<WrittenFile> files = {
        {"/Software/rss.xml", "/rss.xml?section=soft"},
        {"/Article/rss.xml", "/rss.xml?section=article"},
    };
    return files;
}

const std::vector<MenuLink>& menu_links() {
    static const std::vector<MenuLink> links = {
        {"软件", "添加软件", "admin_software.asp", "?action=add"},
        {"软件", "软件评论", "admin_comment.asp", "?section=soft"},
        {"文章", "添加文章", "admin_article.asp", "?Action=add"},
        {"文章", "文章评论", "admin_comment.asp", "?section=article"},
        {"网站", "添加公告", "admin_message.asp", "?action=add"},
        {"会员", "待审核会员", "admin_user.asp", "?state=wait"},
    };
    return links;
}

namespace {
// The pages a file may be posted to (folder, name); every other page takes small forms only.
constexpr std::pair<std::string_view, std::string_view> upload_pages[] = {
    {"admin", "upload.asp"},          // the rich-text editor's upload frame
    {"admin", "upfile.asp"},          // the upload frames of the record forms
    {"admin", "UpFiles.asp"},         // the file manager's upload form
    {"admin", "admin_loadskin.asp"},  // the skin page's skin file upload
};
}  // namespace

// A page is a generator exactly when its menu group is 生成; this comparison is exact, unlike the
// matching of names.
bool is_generator_page(const PageEntry& page) { return std::string_view(page.group) == "生成"; }

// A page counts only when both its folder and its name match one of the four pairs, compared
// without case; for instance, UpFiles.asp in the web root does not count.
bool is_upload_page(const PageEntry& page) {
    for (const auto& [folder, name] : upload_pages)
        if (host::iequals(page.folder, folder) && host::iequals(page.name, name)) return true;
    return false;
}

// Worked case: with setup_dir "/soft/", "/Soft/admin/Admin_Software.asp" matches the prefix
// without case and becomes "/admin/Admin_Software.asp", then folder "admin" and name
// "Admin_Software.asp", which matches the admin_software.asp entry. A setup_dir of "/" (size 1)
// skips the stripping.
std::optional<PageEntry> find_page(std::string_view url_path, std::string_view setup_dir) {
    std::string path(url_path);
    // The prefix test lowers both strings, and the cut keeps what follows the folder's length,
    // with a leading slash put back.
    if (setup_dir.size() > 1 && host::lower(path).rfind(host::lower(setup_dir), 0) == 0)
        path = "/" + path.substr(setup_dir.size());
    // Only a path that was not stripped can fail here: an empty path or one without a leading
    // slash, such as "index.asp", has no page.
    if (path.empty() || path[0] != '/') return std::nullopt;
    path.erase(0, 1);
    const auto slash = path.find('/');
    // With no further slash, the whole rest is a name in the web root: "/index.asp" gives folder
    // "" and name "index.asp".
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A page sits at most one folder deep: "/admin/x/y.asp" leaves the name "x/y.asp", which no
    // entry can match.
    if (name.find('/') != std::string::npos) return std::nullopt;
    // The scan keeps table order and stops at the first match; the same name in different folders,
    // such as login.asp in the root, user and admin, stays distinct.
    for (const auto& e : page_table())
        if (host::iequals(folder, e.folder) && host::iequals(name, e.name)) return e;
    return std::nullopt;
}

}  // namespace site
