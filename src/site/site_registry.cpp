/*
 * Builds the one registry a running site creates its objects from. register_library adds the
 * library's classes under "OrvaneAsp." names, and maps two XMLHTTP names to an HTTP client held to
 * the site's address policy. register_site calls each page file's registration function, which
 * adds "OrvaneSite." entries. full_registry puts host objects, library classes and site pages into
 * one registry, built once on first use. Every entry is a factory that makes a new object from the
 * given context.
 */
#include "site/site_registry.h"

#include "admin/content/admin_article.h"
#include "admin/content/admin_class.h"
#include "admin/content/admin_comment.h"
#include "admin/content/admin_server.h"
#include "admin/content/admin_software.h"
#include "admin/content/admin_sort.h"
#include "admin/site/admin_adcolumn.h"
#include "admin/site/admin_backup.h"
#include "admin/site/admin_filemanage.h"
#include "admin/site/admin_link.h"
#include "admin/site/admin_loadskin.h"
#include "admin/site/admin_lockip.h"
#include "admin/site/admin_message.h"
#include "admin/site/admin_replace.h"
#include "admin/site/admin_user.h"
#include "admin/site/admin_usergroup.h"
#include "admin/site/admin_vote.h"
#include "editor/html_editor.h"
#include "host/http_client.h"
#include "kernel/check.h"
#include "kernel/download_cls.h"
#include "kernel/md5_encode.h"
#include "kernel/remote_policy.h"
#include "publish/article/create_article.h"
#include "publish/article/create_article_index.h"
#include "publish/article/create_listing.h"
#include "publish/software/create_new_commend.h"
#include "publish/software/create_soft_index.h"
#include "publish/software/create_softinfo.h"
#include "publish/software/create_sorting.h"
#include "site/admin_rights.h"
#include "site/site_page.h"
#include "upload/down_sys_object.h"
#include "upload/upload_cls.h"
#include "upload/upload_file.h"

namespace site {

namespace {
// This generic factory has the same shape as add_page in site_page.h: a lambda that makes a new T
// for each context it is given.
template <class T>
host::Registry::Factory factory() {
    return [](const std::shared_ptr<host::Context>& context) { return std::make_shared<T>(context); };
}

// The HTTP client of the site's pages: it reaches the addresses the site's
// policy permits.
std::shared_ptr<host::Dispatch> site_http_client(const std::shared_ptr<host::Context>& context) {
    auto http = std::make_shared<host::XmlHttp>();
    // The address policy is read from the context, so it is attached only when a context is
    // passed.
    if (context) http->set_address_policy(orvane::remote_address_policy(*context));
    return http;
}
}  // namespace

// The entries follow a single pattern: a name and a factory<T>() for the matching class. The
// exception is Admin_Admin, whose factory comes from admin_admin_factory.
void register_library(host::Registry& registry) {
    using namespace orvane;
    registry.add("OrvaneAsp.DownLoad_Cls", factory<DownLoad_Cls>());
    registry.add("OrvaneAsp.Check", factory<Check>());
    registry.add("OrvaneAsp.MD5Encode", factory<MD5Encode>());
    registry.add("OrvaneAsp.Admin_Sort", factory<Admin_Sort>());
    registry.add("OrvaneAsp.Admin_Class", factory<Admin_Class>());
    registry.add("OrvaneAsp.Admin_Article", factory<Admin_Article>());
    registry.add("OrvaneAsp.Admin_Server", factory<Admin_Server>());
    registry.add("OrvaneAsp.Admin_Software", factory<Admin_Software>());
    registry.add("OrvaneAsp.Admin_Comment", factory<Admin_Comment>());
    registry.add("OrvaneAsp.Admin_Adcolumn", factory<Admin_Adcolumn>());
    registry.add("OrvaneAsp.Admin_Vote", factory<Admin_Vote>());
    registry.add("OrvaneAsp.Admin_Message", factory<Admin_Message>());
    registry.add("OrvaneAsp.Admin_Link", factory<Admin_Link>());
    registry.add("OrvaneAsp.Admin_Admin", admin_admin_factory());
    registry.add("OrvaneAsp.Admin_FileManage", factory<Admin_FileManage>());
    registry.add("OrvaneAsp.Admin_Lockip", factory<Admin_Lockip>());
    registry.add("OrvaneAsp.Admin_LoadSkin", factory<Admin_LoadSkin>());
    registry.add("OrvaneAsp.Admin_Backup", factory<Admin_Backup>());
    registry.add("OrvaneAsp.Admin_Replace", factory<Admin_Replace>());
    registry.add("OrvaneAsp.Admin_User", factory<Admin_User>());
    registry.add("OrvaneAsp.Admin_UserGroup", factory<Admin_UserGroup>());
    registry.add("OrvaneAsp.Create_SoftInfo", factory<Create_SoftInfo>());
    registry.add("OrvaneAsp.Create_SoftIndex", factory<Create_SoftIndex>());
    registry.add("OrvaneAsp.Create_NewCommend", factory<Create_NewCommend>());
    registry.add("OrvaneAsp.Create_Sorting", factory<Create_Sorting>());
    registry.add("OrvaneAsp.Create_Article", factory<Create_Article>());
    registry.add("OrvaneAsp.Create_ArticleIndex", factory<Create_ArticleIndex>());
    registry.add("OrvaneAsp.Create_Listing", factory<Create_Listing>());
    registry.add("OrvaneAsp.HtmlEditor", factory<HtmlEditor>());
    registry.add("OrvaneAsp.Upload_Cls", factory<Upload_Cls>());
    registry.add("OrvaneAsp.UpLoadFile", factory<UpLoadFile>());
    registry.add("OrvaneAsp.DownSysObject", factory<DownSysObject>());
    // Both names map to the same function. Scripts that create either one get the same
    // policy-bound client.
    for (const char* id : {"Microsoft.XMLHTTP", "MSXML2.XMLHTTP"}) registry.add(id, site_http_client);
}

// Each function in the list registers one page through add_page. Adding a page file therefore
// means declaring its function in site_page.h and listing it here.
void register_site(host::Registry& r) {
    for (auto add : {add_show_err,       add_cookies,    add_get_code,    add_login,          add_logout,
                     add_admin_frame,    add_admin_menu, add_admin_main,  add_admin_password, add_admin_setting,
                     add_admin_template, add_download,   add_preview_img, add_run_ads,        add_message,
                     add_create_changed, add_vote,       add_search,      add_comment,        add_feeds,
                     add_user_reg,       add_user_login, add_user_index})
        add(r);
}

// The function-local static is initialised once, on the first call, by the lambda. Every call then
// returns the same registry.
const host::Registry& full_registry() {
    static const host::Registry registry = [] {
        host::Registry r;
        // The order is host objects first, then the library's classes, then the site's pages.
        host::register_host_objects(r);
        register_library(r);
        register_site(r);
        return r;
    }();
    return registry;
}

}  // namespace site
