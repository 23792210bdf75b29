/*
 * Builds the back end's article add and edit form and turns a posted form into an article row, as
 * the per-record hooks that RecordAdmin calls from run() with the kArticleRecords settings.
 * write_form emits the page in two Response writes, with write_description writing the body editor
 * between them. form_valid runs the shared required-field checks in kChecks first and then the
 * yes/no checks in kFlags. fill_record copies the checked form into the columns of a recordset
 * supplied by the engine. members exposes Init_Article, and with it run(), to the script
 * dispatcher.
 */
#include "admin/content/admin_article.h"

#include "admin/kit/form_rows.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

constexpr std::int16_t kTypes = 36;

// Passed whole to run_checks in form_valid, before any yes/no field is looked at; each entry names
// the form field and carries the message appended when that check fails.
constexpr RecordCheck kChecks[] = {
    {"topic", true, false, "<li>文章标题不能为空！</li>"},
    {"ArticleType", true, false, "<li>文章类型不能为空！</li>"},
    {"classid", true, false, "<li>文章分类不能为空！</li>"},
    {"isTop", true, false, "<li>兄弟！文章是否置顶你总要选择吧。</li>"},
    {"isCommend", true, false, "<li>呵呵！文章是否推荐还没有选择。</li>"},
    {"content1", true, false, "<li>文章内容不能为空！</li>"},
};

// The yes/no fields of the form and their message for any other value.
constexpr const char* kFlags[][2] = {
    {"isTop", "<li>文章是否置顶只能选择是或否！</li>"},
    {"isCommend", "<li>文章是否推荐只能选择是或否！</li>"},
    {"isImg", "<li>文章是否图文只能选择是或否！</li>"},
};

// "不详" when the trimmed field is empty.
std::string or_unknown(const std::string& value) {
    // Trims before testing, so "  " gives "不详" and " abc " gives "abc".
    const std::string trimmed = host::trim(value);
    return trimmed.empty() ? "不详" : trimmed;
}

}  // namespace

// kArticleRecords supplies the table and column settings the RecordAdmin engine works with; this
// class adds only the form and its checks.
Admin_Article::Admin_Article(std::shared_ptr<host::Context> context) : RecordAdmin(std::move(context), kArticleRecords) {}

void Admin_Article::write_form(host::Recordset* record) {
    // A null record means the add form; every field then reads as an empty string through the
    // lambda below.
    const bool edit = record != nullptr;
    const auto field = [&](const char* name) { return edit ? record->field(Variant(name)).text() : std::string(); };
    const std::string title = edit ? "编辑文章" : "添加文章";
    // Editing takes the row's category; adding takes a whole-number classid from the request, such
    // as the one in the category page's "admin_article.asp?action=add&classid=" link, and 0 when
    // it is missing or not whole.
    const long classid = edit ? static_cast<long>(record->field(Variant("classid")).to_double())
                              : whole_value(Request()("classid")).value_or(0);
    // Read once because it feeds both the hidden content1 field and the description editor.
    const std::string content = field("content");

    // The action value chooses what the post does: "modify" for an existing row, "save" for a new
    // one.
    std::string out =
        "<script src=\"inc/checksave.js\" type=\"text/javascript\"></script>\r\n"
        "<div onkeydown=\"CtrlEnter(event)\">\r\n<form name=myform method=post action=\"admin_article.asp\" "
        "onsubmit=\"return CheckArticle(this)\">\r\n" +
        form_token::hidden_field(Session()) + "<input type=hidden name=action value=\"" +
        std::string(edit ? "modify" : "save") + "\">\r\n";
    // content1 is sent as a hidden field only when the rich editor is on.
    if (rich_editor()) out += kit::hidden_field("content1", content, "Body") + "\r\n";
    // The id travels with the form only when editing, so the post can find the row again.
    if (edit) out += kit::hidden_field("id", field("ID")) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
           "<tr><th colspan=2>" + title + " 注意事项</th></tr>\r\n<tr><td colspan=2 class=forumRowHighlight>"
           "<p><B>注意</B>：<BR>①添加文章时请先选择分类，不能选择一级分类做为文章内容分类；<BR>"
           "②添加或者修改文章时需要HTML语法支持，请在基本设置开启HTML编辑器，文本编辑器会过滤所有的HTML标签；"
           "如果您以前添加的文章使用了HTML编辑器，请修改的时候一定要使用HTML编辑器；<BR>"
           "③HTML编辑器和文本编辑器都不支持UBB代码。</td></tr>\r\n<tr><th colspan=2>" + title + "</th></tr>\r\n";
    out += kit::form_row("文章分类：", jump_list(classid));
    out += kit::form_row("文章标题：", kit::text_input({.name = "topic", .value = field("title"), .size = 60,
                                                        .kind = kind.section.title_kind}));
    out += kit::form_row("文章类型：", type_radios(field("ArticleType"), edit));
    // Flushed here because write_description writes to the response itself; writing later would
    // put the editor above the title and type rows.
    Response().Write(out);
    write_description(content, 18, "Init_HtmlEditor",
                      "您现在使用的编辑器不支持HTML语法，如果需要HTML语法支持，请在基本设置开启HTML编辑器功能。");

    // True only when editing and the stored value is exactly "1", so the add form starts with
    // every yes/no field unset.
    const auto set = [&](const char* name) { return edit && field(name) == "1"; };
    // out is reused from this point for the second half of the form.
    out = kit::form_row("文章推荐图片：", kit::text_input({.name = "images", .value = field("images"), .size = 60, .id = "image1"}));
    out += upload_frame("image", "upfile.asp?type=image&amp;upnum=1");
    out += kit::form_row("文章作者：", kit::text_input({.name = "writer", .value = field("writer"), .size = 35}));
    out += kit::form_row("文章来源：", kit::text_input({.name = "source", .value = field("source"), .size = 35}));
    out += kit::form_row("是否置顶：", yes_no("isTop", "取消置顶", "文章置顶", set("isTop")));
    out += kit::form_row("是否推荐：", yes_no("isCommend", "不推荐", "推荐", set("isCommend")) +
                                  (edit ? kit::check_box("upinfotime", "yes", "更新时间") : ""));
    out += kit::form_row("是否图文：", yes_no("isImg", "不是", "是", set("isImg")) +
                                  (static_mode() ? kit::check_box("isCreateHtml", "yes", "同时生成（HTML）", true) : ""));
    out += form_buttons() + "</table></form></div>\r\n";
    Response().Write(out);
}

bool Admin_Article::form_valid() {
    // A failed required-field check stops here, so the yes/no messages are never added to its
    // messages.
    if (!run_checks(kChecks)) return false;
    for (const auto& [name, message] : kFlags) {
        const std::string value = host::trim(form(name));
        // Trimmed empty passes this test: "2" fails, while "0" and " 1 " pass. isTop and isCommend
        // are already required by kChecks, so only isImg can arrive empty, and fill_record then
        // stores 0.
        if (!value.empty() && value != "0" && value != "1") {
            ErrMsg += message;
            Founderr = true;
            // Stops at the first bad flag, so at most one of these messages is added.
            return false;
        }
    }
    return true;
}

void Admin_Article::fill_record(host::Recordset& rs, bool adding, const Category& category) {
    const auto set = [&](const char* column, Variant value) { rs.set_field(Variant(column), std::move(value)); };
    // Only a trimmed "1" stores 1; anything else, empty included, stores 0.
    const auto flag = [&](const char* name) { return Variant(host::trim(form(name)) == "1" ? 1 : 0); };
    set("classid", Variant(static_cast<int>(category.id)));
    set("rootid", Variant(static_cast<int>(category.root)));
    set("classname", Variant(category.name));
    set("title", Variant(kernel->ChkFormStr(Variant(form("topic")))));
    set("content", Variant(kernel->JAPEncode(Variant(description_to_store()))));
    set("writer", Variant(or_unknown(form("writer"))));
    set("source", Variant(or_unknown(form("source"))));
    set("images", Variant(form("images")));
    set("ArticleType", Variant(host::trim(form("ArticleType"))));
    set("isCommend", flag("isCommend"));
    set("isimg", flag("isImg"));
    set("isTop", flag("isTop"));
}

// The table is built on first use and then shared by every instance.
const host::Members<Admin_Article>& Admin_Article::members() {
    static const host::Members<Admin_Article> table = [] {
        host::Members<Admin_Article> m;
        m.method("Init_Article", [](Admin_Article& s, std::span<Variant>) {
            s.Init_Article();
            return Variant();
        });
        return m;
    }();
    return table;
}

}  // namespace orvane
