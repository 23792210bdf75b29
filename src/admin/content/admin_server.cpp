/*
 * Sets up the shared category-tree engine for the download-server page. A constant TreeKind names
 * the server table, its id and name columns, a depth limit of two, the form actions for ordering
 * paths, and every text the page shows. The constructor hands that description to CategoryTree.
 * The members table exposes Init_Server to the host, and Init_Server only calls run(), so the
 * page's behaviour is the engine's, driven by this description.
 */
#include "admin/content/admin_server.h"

namespace orvane {

namespace {
// Empty strings, empty lists and the null jump_list leave those parts of the description unset,
// because servers carry no records, comments or caches here. categories is false, and max_depth is
// 2 to match the too_deep message allowing at most two levels of child servers.
const TreeKind kDownloadServers{
    .purview = "13",
    .page = "admin_server.asp",
    .table = "OV_ServerSite",
    .id = "serverid",
    .name = "ServerName",
    .count = "",
    .categories = false,
    .max_depth = 2,
    .new_id_field = "newserverid",
    .parent_field = "servers",
    .records = "",
    .record_key = "",
    .record_category = "",
    .record_category_name = "",
    .record_tables = {},
    .comments = {},
    .list_folder = "",
    .record_folder = "",
    .cache_list = "",
    .cache_menu = "",
    .cache_jump_menu = "",
    .cache_jump_list = "",
    .level_form_action = "serverorders",
    .level_save_action = "updateorders",
    .move_source_field = "",
    .move_target_field = "",
    .jump_marker = "",
    .jump_marker_request = "",
    .jump_quote = '"',
    .jump_list = nullptr,
    .texts = {
        .title = "下载服务器管理",
        .notes = {"①、在这里您可以进行添加/删除下载服务器，请先添加服务器分类然后添加下载路径。",
                  "②、您可以添加多个下载路径，将会在下载信息页面显示。",
                  "③、建议添加后的服务器一级分类最好不要轻易删除，下载路径可以根据需要修改、删除或锁定。"},
        .links = {{"服务器管理首页", "admin_server.asp", ""},
                  {"添加新的服务器", "admin_server.asp?action=add", ""},
                  {"服务器路径排序", "admin_server.asp?action=serverorders", ""}},
        .noun = "服务器",
        .list_head = "服务器分类",
        .list_ops = "操 作",
        .add_record = "",
        .add_record_href = "",
        .add_child = "添加下载服务器路径",
        .settings = "服务器设置",
        .delete_question = "删除将包括该服务器的所有信息，确定删除吗?",
        .delete_blocked = "该服务器含有下载路径，必须先删除其下载路径方能删除本服务器！",
        .add_heading = "添加新的服务器",
        .add_button = "添加服务器",
        .edit_heading = "编辑服务器：",
        .name_label = "服务器名称",
        .top_option = "做为服务器分类",
        .empty_name = "<li>请输入服务器名称。",
        .empty_parent = "<li>请选择服务器。",
        .empty_detail = "<li>服务器路径不能为空。",
        .too_deep = "<li>本系统限制最多只能有2级子服务器</li>",
        .duplicate_id = "<li>您不能指定和别的服务器一样的序号。</li>",
        .self_parent = "<li>所属服务器不能指定自己</li>",
        .has_children = "",
        .below_self = "<li>您不能指定该服务器的下属服务器作为所属服务器</li>",
        .added = "<li>服务器添加成功！</li>",
        .edited = "<li>服务器修改成功！</li>",
        .delete_has_children = "该服务器含有下载路径，请删除其下载路径后再进行删除本服务器的操作",
        .deleted = "服务器删除成功！",
        .top_order_heading = "",
        .level_order_heading = "服务器路径重新排序修改(请在相应服务器的排序表单内输入相应的排列序号)",
        .no_rows = "还没有相应的服务器。",
    },
};
}  // namespace

// kDownloadServers has static storage duration, so it outlives every Admin_Server built from it.
Admin_Server::Admin_Server(std::shared_ptr<host::Context> context) : CategoryTree(std::move(context), kDownloadServers) {}

const host::Members<Admin_Server>& Admin_Server::members() {
    // Built once on first use, with thread-safe static initialisation, and shared by every
    // instance; the host finds methods in it by the names given to method().
    static const host::Members<Admin_Server> table = [] {
        host::Members<Admin_Server> m;
        // Ignores any arguments and returns an empty Variant.
        m.method("Init_Server", [](Admin_Server& s, std::span<host::Variant>) {
            s.Init_Server();
            return host::Variant();
        });
        return m;
    }();
    return table;
}

}  // namespace orvane
