// admin_template.asp: the template editor the skin page links to. Without a
// template it lists them; with StyleID it shows the template's name and
// every text column in a form and stores what is posted back.
#include <string>
#include <vector>

#include "admin/kit/form_rows.h"
#include "admin/site/skin_tables.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "site/site_page.h"
#include "kernel/form_token.h"

namespace site {

namespace {
constexpr std::size_t kNameLength = 50;
constexpr std::size_t kFirstText = 2;  // ID and TempName come first
}  // namespace

class AdminTemplate : public SitePage<AdminTemplate> {
public:
    explicit AdminTemplate(std::shared_ptr<host::Context> context)
        : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "AdminTemplate"; }

    void Run() {
        check->set_AdminChk(host::Variant("03"));
        check->Check_();
        id_ = orvane::whole_value(Request()("StyleID")).value_or(0);
        run_form_page([&] { save(); }, [&] { id_ > 0 ? form() : list(); }, "<li>模板修改成功！</li>");
    }

private:
    orvane::skins::TemplateTable table() {
        return orvane::skins::TemplateTable(Conn.as<host::Connection>()->session());
    }

    static std::string name_text(std::string_view name) {
        return orvane::escape::text(orvane::escape::kind_of("OV_Template", "TempName"), name);
    }

    void list() {
        std::string out = "<table width=\"95%\" cellpadding=4 cellspacing=1 border=0 align=center class=tableBorder>\r\n"
                          "<tr><th colspan=3>模板编辑</th></tr>\r\n";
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
                          std::to_string(id_) + "</th></tr>\r\n";
        for (std::size_t i = 1; i < rows.columns.size(); ++i) {
            const std::string& column = rows.columns[i];
            const std::string value = row[i].is_null() ? "" : row[i].text();
            const std::string input =
                i < kFirstText ? orvane::kit::text_input({.name = column, .value = value, .size = 30, .max_length = 50})
                               : orvane::kit::text_area(column, value, "rows=8 cols=90");
            out += orvane::kit::form_row(column, input);
        }
        Response().Write(out + "<tr><td colspan=2 align=center class=forumRowHighlight>"
                               "<input type=submit value=\" 保存模板 \"></td></tr>\r\n</table></form>\r\n");
    }

    // Stores the posted columns the table has; a column the form did not
    // send keeps its text.
    void save() {
        auto t = table();
        const auto columns = t.columns();
        if (id_ <= 0 || t.run("select id from OV_Template where id=" + std::to_string(id_)).rows.empty())
            return add_error("没有这个模板。");
        std::string sets;
        std::vector<host::Variant> values;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            if (!Request().form_values().contains(columns[i])) continue;
            std::string value = Request().Form(columns[i]).text();
            if (i < kFirstText) {
                value = host::trim(value);
                if (value.empty()) return add_error("模板名称不能为空！");
                if (host::char_count(value) > kNameLength) return add_error("模板名称不能超过50个字符！");
            }
            sets += (sets.empty() ? "" : ", ") + t.quoted(columns[i]) + " = ?";
            values.emplace_back(value);
        }
        if (sets.empty()) return;
        t.run("update OV_Template set " + sets + " where id=" + std::to_string(id_), values);
        kernel->ForgetTemplates({id_});
    }

    long id_ = 0;
};

void add_admin_template(host::Registry& registry) { add_page<AdminTemplate>(registry, "AdminTemplate"); }

}  // namespace site
