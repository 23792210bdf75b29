// Create_Article: the generator of the article pages, "Create_Article.asp":
// its start page, marking every article for regeneration, and one request
// of a run on the slice runner.
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/create_article.h"
#include "publish/generator_page.h"
#include "publish/slice_runner.h"

namespace orvane {

using host::Variant;

void Create_Article::Init_CreateHtml() {
    check->set_AdminChk(Variant(publish::kArticles.record_purview));
    check->Check_();
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    auto line = [&](publish::RunReport::Outcome, const std::string& name) {
        return publish::progress_row("90%", "　  " + outcome_line(escape::text(publish::kArticles.title_kind, name)));
    };
    publish::ProgressPage page(Response(), {"完成进度：", 2, publish::kArticles.noun, "2", line});
    publish::RunReport& report = publish::report_for(*context(), page);
    if (!publish::static_mode(*kernel)) {
        publish::refuse_dynamic_mode(*check, report);
        return;
    }
    kernel->admin_header();
    const std::string action = host::trim(Request()("action").text());
    if (action == "Create") CreateBatch(report);
    else if (action == "update")
        publish::mark_all_for_update(publish::kArticles, *kernel, Request(), Response(), "Create_Article.asp");
    else CreateMenu();
    kernel->admin_footer();
}

void Create_Article::CreateMenu() {
    Response().Write(publish::record_run_menu(publish::kArticles, *kernel, Conn, Request(),
                                              publish::article_generator_buttons_row()));
}

std::string Create_Article::outcome_line(const std::string& item) const {
    switch (outcome_) {
    case Outcome::Written:
        return "生成文章 [" + item + "] 完成。";
    case Outcome::Hidden:
        return "<font color=#999999>文章 [" + item + "] 在回收站中，不生成页面。</font>";
    case Outcome::NoCategory:
        return "<font color=red>文章 [" + item + "] 没有生成页面：找不到它的分类。</font>";
    case Outcome::NotWritten:
        return "<font color=red>文章 [" + item + "] 没有生成页面：文件 [" + host::html_encode(unwritten_file_) +
               "] 没有写入，请检查网站目录的写入权限和磁盘空间。</font>";
    case Outcome::BadId:
        break;
    }
    return "<font color=red>文章 [" + item + "] 没有生成页面。</font>";
}

// One request of a run: every article page through the slice runner; the
// progress list shows no page messages.
void Create_Article::CreateBatch(publish::RunReport& report) {
    publish::SliceRunner runner(publish::kArticles, {*kernel, Conn, Server(), Request(), Response()}, report);
    in_batch_ = true;
    runner.run([&](long id) {
        CreateArticle(Variant(id));
        switch (outcome_) {
        case Outcome::Written:
            return publish::RunReport::Outcome::Written;
        case Outcome::Hidden:
            return publish::RunReport::Outcome::LeftOut;
        default:
            return publish::RunReport::Outcome::Failed;
        }
    });
    in_batch_ = false;
}

}  // namespace orvane
