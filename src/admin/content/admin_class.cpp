/*
 * Sets up the category tree engine for the article categories of admin_class.asp. One constant
 * TreeKind describes the category table and its columns, the article table and its category
 * columns, the comment tables tied to articles, the output folders, cache names, form actions and
 * every text of the page. Admin_Class hands that description to CategoryTree and adds no logic of
 * its own. members exposes Init_Class, which runs the engine, and ClassJumpListing to the script
 * dispatcher.
 */
#include "admin/content/admin_class.h"

namespace orvane {

namespace {
// A namespace-level constant, so the description lives as long as the program. max_depth 20 and
// the too_deep message state the same limit and must change together. The record_tables list is
// left empty. add_record_href ends open at "classid=", and admin_article reads a classid request
// value to preselect the category. jump_list names the kernel member that builds the jump list.
const TreeKind kArticleCategories{
    .purview = "22",
    .page = "admin_class.asp",
    .table = "OV_Class",
    .id = "classid",
    .name = "classname",
    .count = "ArticleNum",
    .categories = true,
    .max_depth = 20,
    .new_id_field = "newclassid",
    .parent_field = "class",
    .records = "OV_Article",
    .record_key = "ID",
    .record_category = "classid",
    .record_category_name = "ClassName",
    .record_tables = {},
    .comments = {{"OV_ArticleEssay", "ArticleID"}, {"OV_InfoEssay", "infoid"}},
    .list_folder = "Listing/Catalog",
    .record_folder = "Article/Catalog",
    .top_script = "JS/ArticleTop/ThisTop",
    .cache_list = "ClassList",
    .cache_menu = "ClassMenu",
    .cache_jump_menu = "ClassJumpMenu",
    .cache_jump_list = "ClassJumpList",
    .level_form_action = "boardorders",
    .level_save_action = "updatboardorders",
    .move_source_field = "ArticleClassID",
    .move_target_field = "classid",
    .jump_marker = "{ClassID=",
    .jump_marker_request = "Classid",
    .jump_quote = '"',
    .jump_list = &DownLoad_Cls::ClassJumpList,
    .texts =
        {
            .title = "文章分类管理",
            .notes = {"①删除分类同时将删除该分类下所有的文章信息！删除分类同时删除下属分类和所有文章！ "
                      "操作时请完整填写表单信息。",
                      "②如果选择<B>复位所有分类</"
                      "B>，则所有分类都将作为一级分类（分类），这时您需要重新对各个分类进行归属的基本设置，<B>"
                      "不要轻易使用该功能</B>，仅在做出了错误的设置而无法复原分类之间的关系和排序的时候使用"},
            .links = {{"分类管理首页", "admin_class.asp", ""},
                      {"新建文章分类", "admin_class.asp?action=add", ""},
                      {"一级分类排序", "?action=orders", ""},
                      {"N级分类排序", "?action=boardorders", ""},
                      {"批量移动", "?action=move", ""},
                      {"复位所有分类", "?action=RestoreBoard",
                       "复位所有分类将把所有分类恢复成为一级大分类，复位后要对所有分类重新进行归属的基本设置，请慎重操"
                       "作，确定复位吗?",
                       true}},
            .noun = "分类",
            .list_head = "文章分类",
            .list_ops = "操作",
            .add_record = "添加文章",
            .add_record_href = "admin_article.asp?action=add&classid=",
            .add_child = "添加分类",
            .settings = "分类设置",
            .delete_question = "删除将包括该分类的所有文章，确定删除吗?",
            .delete_blocked = "该分类含有下属分类，必须先删除其下属分类方能删除本分类！",
            .add_heading = "添加新分类",
            .add_button = "添加分类",
            .edit_heading = "编辑分类：",
            .name_label = "分类名称",
            .top_option = "做为文章分类",
            .empty_name = "<li>请输入分类名称。",
            .empty_parent = "<li>请选择文章分类。",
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
            .top_order_heading = "分类一级分类重新排序修改(请在相应文章分类的排序表单内输入相应的排列序号)",
            .level_order_heading = "分类N级分类重新排序修改(请在相应文章分类的排序表单内输入相应的排列序号)",
            .no_rows = "还没有相应的文章分类。",
        },
};
}  // namespace

// Everything the page does comes from the description passed here.
Admin_Class::Admin_Class(std::shared_ptr<host::Context> context) : CategoryTree(std::move(context), kArticleCategories) {}

// Built once on first use; the method calls are chained on the same table.
const host::Members<Admin_Class>& Admin_Class::members() {
    static const host::Members<Admin_Class> table = [] {
        host::Members<Admin_Class> m;
        // Init_Class returns nothing to scripts, so the call yields an empty Variant.
        m.method("Init_Class", [](Admin_Class& s, std::span<host::Variant>) {
             s.Init_Class();
             return host::Variant();
         }).method("ClassJumpListing", [](Admin_Class& s, std::span<host::Variant>) {
            // The listing string is returned to the script wrapped in a Variant.
            return host::Variant(s.ClassJumpListing());
        });
        return m;
    }();
    return table;
}

}  // namespace orvane
