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
        const std::string item = escape::text(publish::kArticles.title_kind, name);
        return publish::progress_row(
            "90%", "　  " + publish::page_outcome_line(publish::kArticles, outcome_, item, unwritten_file_));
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
                                              publish::article_generator_buttons_row(Session())));
}

// One request of a run: every article page through the slice runner; the
// progress list shows no page messages.
void Create_Article::CreateBatch(publish::RunReport& report) {
    publish::SliceRunner runner(publish::kArticles, {*kernel, Conn, Server(), Request(), Response()}, report);
    in_batch_ = true;
    runner.run([&](long id) {
        CreateArticle(Variant(id));
        return publish::run_outcome(outcome_);
    });
    in_batch_ = false;
}

}  // namespace orvane
