/*
 * Binds the software-category admin page to the generic category tree. One constant TreeKind
 * supplies every table, column, folder, cache key, action name and text that the engine uses.
 * Admin_Sort only hands that kind to CategoryTree and exposes two members that script code can
 * call. Init_Sorting runs the whole page through run(), and SortJumpList returns the engine's jump
 * listing.
 */
#include "admin/content/admin_sort.h"

namespace orvane {

namespace {
// Depth is capped at 20 levels, which matches the too_deep text. Because of new_id_field, the id
// of a new category is typed into the form rather than generated. save_move takes the target
// category from the second comma-separated item of the move_target_field value. The record_tables
// and comments entries are deleted along with the OV_SoftInfo rows when a category is deleted, and
// record_tables also follow the records in a batch move.
const TreeKind kSoftwareCategories{
    .purview = "22",
    .page = "admin_sorting.asp",
    .table = "OV_SoftSort",
    .id = "sortid",
    .name = "sortname",
    .count = "SoftNum",
    .categories = true,
    .max_depth = 20,
    .new_id_field = "newsortid",
    .parent_field = "class",
    .records = "OV_SoftInfo",
    .record_key = "softid",
    .record_category = "sortid",
    .record_category_name = "SortName",
    .record_tables = {"OV_SoftSite"},
    .comments = {{"OV_SoftEssay", "softid"}},
    .list_folder = "Sorting/Catalog",
    .record_folder = "Software/Catalog",
    .top_script = "JS/SoftTop/ThisTop",
    .cache_list = "SortingList",
    .cache_menu = "SortingMenu",
    .cache_jump_menu = "SortingJumpMenu",
    .cache_jump_list = "SortingJumpList",
    .level_form_action = "boardorders",
    .level_save_action = "updatboardorders",
    .move_source_field = "SortingID",
    .move_target_field = "sortid",
    .jump_marker = "{SortID=",
    .jump_marker_request = "sortid",
    .jump_quote = '\'',
    .jump_list = &DownLoad_Cls::SortingJumpList,
    .texts =
        {
            .title = "软件分类管理",
            .notes = {"①删除分类同时将删除该分类下所有的软件信息及下载地址！删除分类同时删除下属分类和所有软件！ "
                      "操作时请完整填写表单信息。",
                      "②如果选择<B>复位所有分类</"
                      "B>，则所有分类都将作为一级分类（分类），这时您需要重新对各个分类进行归属的基本设置，<B>"
                      "不要轻易使用该功能</B>，仅在做出了错误的设置而无法复原分类之间的关系和排序的时候使用"},
            .links = {{"分类管理首页", "admin_sorting.asp", ""},
                      {"新建下载分类", "admin_sorting.asp?action=add", ""},
                      {"一级分类排序", "?action=orders", ""},
                      {"N级分类排序", "?action=boardorders", ""},
                      {"批量移动", "?action=move", ""},
                      {"复位所有分类", "?action=RestoreBoard",
                       "复位所有分类将把所有分类恢复成为一级大分类，复位后要对所有分类重新进行归属的基本设置，请慎重操"
                       "作，确定复位吗?",
                       true}},
            .noun = "分类",
            .list_head = "软件分类",
            .list_ops = "操作",
            .add_record = "添加软件",
            .add_record_href = "admin_software.asp?action=add&sortid=",
            .add_child = "添加分类",
            .settings = "分类设置",
            .delete_question = "删除将包括该分类的所有软件信息，确定删除吗?",
            .delete_blocked = "该分类含有下属分类，必须先删除其下属分类方能删除本分类！",
            .add_heading = "添加新分类",
            .add_button = "添加分类",
            .edit_heading = "编辑分类：",
            .name_label = "分类名称",
            .top_option = "做为软件分类",
            .empty_name = "<li>请输入分类名称。",
            .empty_parent = "<li>请选择软件分类。",
            .empty_detail = "<li>请输入分类说明。",
            .too_deep = "<li>本系统限制最多只能有20级子分类</li>",
            .duplicate_id = "<li>您不能指定和别的分类一样的序号。</li>",
            .self_parent = "<li>所属分类不能指定自己</li>",
            .has_children = "<li>对不起！该分类中有下属分类不能移动，请先移动其下属分类。</li>",
            .below_self = "<li>您不能指定该分类的下属分类作为所属分类</li>",
            .added = "<li>分类添加成功！</li>",
            .edited = "<li>分类修改成功！</li>",
            .delete_has_children = "该分类含有下属分类，请删除其下属分类后再进行删除本分类的操作",
            .deleted = "分类删除成功！",
            .top_order_heading = "分类一级分类重新排序修改(请在相应软件分类的排序表单内输入相应的排列序号)",
            .level_order_heading = "分类N级分类重新排序修改(请在相应软件分类的排序表单内输入相应的排列序号)",
            .no_rows = "还没有相应的软件分类。",
        },
};
}  // namespace

// kSoftwareCategories has static storage, so it outlives every Admin_Sort whether the engine keeps
// a copy or a reference.
Admin_Sort::Admin_Sort(std::shared_ptr<host::Context> context) : CategoryTree(std::move(context), kSoftwareCategories) {}

const host::Members<Admin_Sort>& Admin_Sort::members() {
    // The table is built once, on the first call, and is shared by every instance. Both lambdas
    // ignore their argument span.
    static const host::Members<Admin_Sort> table = [] {
        host::Members<Admin_Sort> m;
        // run() writes the page through the response, so this method has nothing to return but an
        // empty Variant.
        m.method("Init_Sorting", [](Admin_Sort& s, std::span<host::Variant>) {
             s.Init_Sorting();
             return host::Variant();
         }).method("SortJumpList", [](Admin_Sort& s, std::span<host::Variant>) { return host::Variant(s.SortJumpList()); });
        return m;
    }();
    return table;
}

}  // namespace orvane
