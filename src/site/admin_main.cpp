// admin_main.asp: the back end's welcome page: who is logged in, the
// system's version and how much content the site holds.
#include "host/text.h"
#include "site/changed_run.h"
#include "site/site_page.h"

namespace site {

namespace {

// One statistics row: a label, and a statement whose first field of its first row is shown as the
// value.
struct Count {
    const char* label;
    const char* statement;
};

constexpr Count kCounts[] = {
    {"软件数量", "select count(*) from OV_SoftInfo"},
    {"软件分类", "select count(*) from OV_SoftSort"},
    {"文章数量", "select count(*) from OV_Article"},
    {"文章分类", "select count(*) from OV_Class"},
};

}  // namespace

class AdminMain : public SitePage<AdminMain> {
public:
    explicit AdminMain(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "AdminMain"; }

    void Run() {
        // The empty right, as page_rights gives this page, lets any signed-in administrator in.
        check->set_AdminChk(host::Variant(""));
        check->Check_();
        kernel->admin_header();
        std::string out = "<table width=\"95%\" cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
                          "<tr><th colspan=2>欢迎使用下载系统管理中心</th></tr>\r\n";
        // Flag 1 marks a super administrator, the same test the settings page uses to refuse
        // others.
        out += row("管理员", host::html_encode(check->AdminName) + (check->Flag == 1 ? "（超级管理员）" : ""));
        out += row("系统版本", host::html_encode(kernel->System_ver));
        for (const auto& c : kCounts) out += row(c.label, count(c.statement));
        // Comments awaiting approval (isPass=0) in both comment tables are summed in one
        // statement, so count reads a single value.
        out += row("待审核评论", count("select (select count(*) from OV_SoftEssay where isPass=0) + (select count(*) "
                                       "from OV_ArticleEssay where isPass=0)") +
                                     " 条 <a href=\"admin_comment.asp?state=wait\">评论管理</a>");
        out += row("服务器时间", host::Date::now().full_text());
        // Static mode: how the site's own publishing of the changes went.
        host::ignore_errors([&] {
            // Setting 5 is the page mode, and "0" means static pages, as the settings page's
            // options define it.
            if (host::trim(kernel->Setting(5)) == "0")
                out += row("页面生成", site::publish_status_html(orvane::publish::run_lock_place(*context())) +
                                           " <a href=\"Create_Changed.asp\">生成更新的页面</a>");
        });
        out += "</table>\r\n";
        Response().Write(out);
        kernel->admin_footer();
    }

private:
    // The label and value go in as given, so callers encode anything that is not their own text.
    static std::string row(const std::string& label, const std::string& value) {
        return "<tr><td class=forumRow width=\"30%\" align=right>" + label + "：</td><td class=forumRow>" + value +
               "</td></tr>\r\n";
    }

    // Returns the first field of the first row as text. It returns "0" when the statement fails or
    // yields no row, so one broken table never stops the page.
    std::string count(const char* statement) {
        std::string n = "0";
        host::ignore_errors([&] {
            auto rs = kernel->Execute(statement);
            if (rs->is_open() && !rs->eof()) n = rs->field(host::Variant(0)).text();
        });
        return n;
    }
};

void add_admin_main(host::Registry& registry) { add_page<AdminMain>(registry, "AdminMain"); }

}  // namespace site
