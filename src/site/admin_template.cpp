// admin_template.asp: the template editor the skin page links to. Without a
// template it lists them; with StyleID it shows the template's name and
// every text column in a form and stores what is posted back. Each column
// is labelled with what it styles, a link to such a page, and a guide to its
// slots (template_help); what is posted and stored is the column's whole text.
#include <algorithm>
#include <string>
#include <vector>

#include "admin/kit/form_rows.h"
#include "admin/site/skin_tables.h"
#include "host/com_error.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "site/site_page.h"
#include "site/template_help.h"
#include "kernel/form_token.h"

namespace site {

namespace {
// Longest template name save accepts, counted in characters with host::char_count rather than in
// bytes; the error message in save repeats the number 50 as text.
constexpr std::size_t kNameLength = 50;
// Columns at positions below this get the one-line input in the form and the name checks in save.
// Both loops start at 1, so only position 1 is treated this way, and position 0 is never shown or
// stored.
constexpr std::size_t kFirstText = 2;  // ID and TempName come first
// Characters of a slot's current text shown in the guide; longer text is cut at this many
// characters and gets an ellipsis.
constexpr std::size_t kExcerptLength = 60;

namespace help = template_help;

// The record a preview address ends with: the newest one shown on the site.
struct SampleQuery {
    help::Sample sample;
    const char* statement;
};
// preview_address looks these up by the help entry's sample kind. A kind with no entry here, or a
// query that fails or finds no row, leaves the column without a preview link.
constexpr SampleQuery kSampleQueries[] = {
    {help::Sample::Software, "select top 1 softid from OV_SoftInfo where isLock=0 order by softid desc"},
    {help::Sample::SoftCategory, "select top 1 sortid from OV_SoftSort order by rootid, orders"},
    {help::Sample::Article, "select top 1 id from OV_Article where isLock=0 order by id desc"},
    {help::Sample::ArticleCategory, "select top 1 classid from OV_Class order by rootid, orders"},
};

std::string html(std::string_view text) { return host::html_encode(text); }

// The slots of one column's text, part by part, with their labels and the
// start of what each holds now.
std::string slot_guide(const help::ColumnHelp& h, const std::string& value) {
    // Parts of the text are separated by "@@@" and slots within a part by "|||". Only the first
    // three parts are shown, so any part after the third never appears in the guide.
    const auto parts = host::split(value, "@@@");
    std::string rows;
    std::size_t count = 0;
    for (int p = 0; p < 3; ++p) {
        const auto part = static_cast<help::Part>(p);
        const auto slots =
            p < static_cast<int>(parts.size()) ? host::split(parts[p], "|||") : std::vector<std::string>{};
        // Rows run to the larger of the last slot present and the highest index the help documents
        // for this part, so a documented slot missing from the text still gets a row. Example:
        // part 0 holding "a|||b" with help notes up to index 3 gives rows 0 to 3, the last two
        // marked missing. With neither, last is -1 and the part adds no rows.
        int last = static_cast<int>(slots.size()) - 1;
        for (const auto& note : h.slots)
            if (note.part == part) last = std::max(last, note.index);
        for (int i = 0; i <= last; ++i, ++count) {
            const bool present = i < static_cast<int>(slots.size());
            const std::string now = present ? host::trim(slots[i]) : "";
            // Three cases: the slot is absent from the text, present but blank after trimming, or
            // shown as an HTML-escaped excerpt.
            std::string shown = !present      ? "<i>（缺少这一格）</i>"
                                : now.empty() ? "<i>（空）</i>"
                                              : "<code>" + html(host::left_chars(now, kExcerptLength)) +
                                                    (host::char_count(now) > kExcerptLength ? "…" : "") + "</code>";
            rows += "<tr><td class=forumRow nowrap>" + std::string(help::part_name(part)) + " " + std::to_string(i) +
                    "</td><td class=forumRow>" + help::slot_label(h, part, i) + "</td><td class=forumRow>" + shown +
                    "</td></tr>\r\n";
        }
    }
    // count covers every row written across all three parts, including the rows for missing slots.
    return "<details class=slot-guide><summary>各格说明（共 " + std::to_string(count) +
           " 格：段名和序号、用途、现在的内容）</summary>\r\n<table width=\"100%\" cellpadding=3 cellspacing=1 "
           "border=0 class=tableBorder>\r\n<tr><th width=\"12%\">格</th><th>用途和出现位置</th><th "
           "width=\"35%\">现在的内容"
           "</th></tr>\r\n" +
           rows + "</table></details>";
}
}  // namespace

class AdminTemplate : public SitePage<AdminTemplate> {
public:
    explicit AdminTemplate(std::shared_ptr<host::Context> context)
        : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "AdminTemplate"; }

    // The admin check runs before StyleID is read or anything is stored. A StyleID that is missing
    // or not a whole number gives 0, which shows the list; run_form_page gets save for posted
    // input, the list or form for display, and the success message.
    void Run() {
        check->set_AdminChk(host::Variant("03"));
        check->Check_();
        id_ = orvane::whole_value(Request()("StyleID")).value_or(0);
        run_form_page([&] { save(); }, [&] { id_ > 0 ? form() : list(); }, "<li>模板修改成功！</li>");
    }

private:
    // Each call builds a new wrapper around the page connection's session; form and save keep one
    // in a local for their statements.
    orvane::skins::TemplateTable table() {
        return orvane::skins::TemplateTable(Conn.as<host::Connection>()->session());
    }

    // Template names are escaped by the rule kind registered for OV_Template.TempName before they
    // go into the list.
    static std::string name_text(std::string_view name) {
        return orvane::escape::text(orvane::escape::kind_of("OV_Template", "TempName"), name);
    }

    void list() {
        std::string out = "<table width=\"95%\" cellpadding=4 cellspacing=1 border=0 align=center class=tableBorder>\r\n"
                          "<tr><th colspan=3>模板编辑</th></tr>\r\n";
        // Every template in id order, each with an edit link back to this page carrying its
        // StyleID.
        for (const auto& row : table().run("select id,TempName from OV_Template order by id").rows) {
            const std::string id = std::to_string(row[0].to_long());
            out += "<tr><td class=forumRow>" + id + "</td><td class=forumRow>" + name_text(row[1].text()) +
                   "</td><td class=forumRow><a href=\"admin_template.asp?action=manage&StyleID=" + id +
                   "\">编辑</a></td></tr>\r\n";
        }
        Response().Write(out + "<tr><td colspan=3 class=forumRowHighlight><a href=\"admin_loadskin.asp\">模版导出与导入"
                               "</a></td></tr>\r\n</table>\r\n");
    }

    void form() {
        auto t = table();
        // id_ is a number, so the statement gets no quoted text from the request. select * gives
        // columns in table order, which the loop below relies on: position 0 is the id and
        // position 1 the name.
        const auto rows = t.run("select * from OV_Template where id=" + std::to_string(id_));
        if (rows.rows.empty()) {
            Response().Write("<p align=center>没有这个模板。</p>");
            return;
        }
        const auto& row = rows.rows[0];
        std::string out = "<form method=post action=\"admin_template.asp?action=save&StyleID=" + std::to_string(id_) +
                          "\">" + orvane::form_token::hidden_field(Session()) +
                          "\r\n<table width=\"95%\" cellpadding=4 cellspacing=1 border=0 align=center "
                          "class=tableBorder>\r\n<tr><th colspan=2>编辑模板 ID=" +
                          std::to_string(id_) + "</th></tr>\r\n<tr><td colspan=2 class=forumRow>" + help::kFormatNote +
                          preview_note() + "</td></tr>\r\n";
        // Starts at 1, so the id column is never editable. Each field is named after its column,
        // which is how save matches posted values to columns.
        for (std::size_t i = 1; i < rows.columns.size(); ++i) {
            const std::string& column = rows.columns[i];
            // NULL columns show as empty, so saving the form then stores an empty string in them.
            const std::string value = row[i].is_null() ? "" : row[i].text();
            const help::ColumnHelp* h = help::find(column);
            std::string input =
                i < kFirstText ? orvane::kit::text_input({.name = column, .value = value, .size = 30, .max_length = 50})
                               : orvane::kit::text_area(column, value, "rows=8 cols=90");
            if (h && h->slotted) input += "\r\n" + slot_guide(*h, value);
            out += orvane::kit::form_row(column_label(column, h), input);
        }
        Response().Write(out + "<tr><td colspan=2 align=center class=forumRowHighlight>"
                               "<input type=submit value=\" 保存模板 \"></td></tr>\r\n</table></form>\r\n");
    }

    // The label cell of a column: what it is, where it shows, a page it
    // styles, and its name in the table.
    std::string column_label(const std::string& column, const help::ColumnHelp* h) {
        // A column without a help entry still gets a field; its label only names it.
        if (!h) return "<b>" + html(column) + "</b><br>本模板新增的字段，由使用它的页面决定用法";
        std::string out = std::string("<b>") + h->label + "</b><br>" + h->note;
        // preview is a C string; an empty one means the column has no page to preview.
        if (*h->preview) {
            const std::string address = preview_address(*h);
            out += "<br>" + (address.empty() ? std::string("（还没有可以预览的内容）")
                                             : "<a href=\"" + html(address) + "\" target=\"_blank\">预览页面</a>");
        }
        return out + "<br><small>字段名：" + html(column) + "</small>";
    }

    std::string preview_address(const help::ColumnHelp& h) {
        std::string address = kernel->SetupDir + h.preview;
        // With Sample::None the address is used as it stands. Otherwise the id of the newest
        // matching record is appended, for example 42 after the preview path, and without such an
        // id no address is returned at all.
        if (h.sample == help::Sample::None) return address;
        for (const auto& q : kSampleQueries) {
            if (q.sample != h.sample) continue;
            std::string id;
            // Query failures are swallowed: id stays empty, and the label then says there is
            // nothing to preview yet.
            host::ignore_errors([&] {
                const auto found = table().run(q.statement);
                if (!found.rows.empty()) id = std::to_string(found.rows[0][0].to_long());
            });
            return id.empty() ? std::string() : address + id;
        }
        return {};
    }

    // The public pages show the skin the visitor chose, the default one
    // unless they chose another.
    std::string preview_note() {
        long in_use = 0;
        // If reading the site's template id fails, in_use stays 0, which no template shown in the
        // form has, so the note appears.
        host::ignore_errors([&] { in_use = kernel->tempid.to_long(); });
        return id_ == in_use ? "" : "<br>“预览页面”打开的是网站默认风格的页面，要看本模板的效果，请在前台选择本风格。";
    }

    // Stores the posted columns the table has; a column the form did not
    // send keeps its text.
    void save() {
        auto t = table();
        const auto columns = t.columns();
        // Checked before any posted value is read, so a template that does not exist stores
        // nothing.
        if (id_ <= 0 || t.run("select id from OV_Template where id=" + std::to_string(id_)).rows.empty())
            return add_error("没有这个模板。");
        std::string sets;
        std::vector<host::Variant> values;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            // A column the form did not send is skipped rather than blanked.
            if (!Request().form_values().contains(columns[i])) continue;
            std::string value = Request().Form(columns[i]).text();
            // The name checks return at once, so a bad name stores none of the posted columns, not
            // just the name.
            if (i < kFirstText) {
                value = host::trim(value);
                if (value.empty()) return add_error("模板名称不能为空！");
                if (host::char_count(value) > kNameLength) return add_error("模板名称不能超过50个字符！");
            }
            // Column names come from the table itself and are quoted by it; the posted text is
            // only ever bound as a parameter.
            sets += (sets.empty() ? "" : ", ") + t.quoted(columns[i]) + " = ?";
            values.emplace_back(value);
        }
        // No posted column the table has: no statement is run and ForgetTemplates is not called.
        if (sets.empty()) return;
        t.run("update OV_Template set " + sets + " where id=" + std::to_string(id_), values);
        // Reached only after the update has run.
        kernel->ForgetTemplates({id_});
    }

    // 0 until Run reads StyleID; a value above 0 selects the form in Run and is required by save.
    long id_ = 0;
};

void add_admin_template(host::Registry& registry) { add_page<AdminTemplate>(registry, "AdminTemplate"); }

}  // namespace site
