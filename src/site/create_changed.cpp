// Create_Changed.asp: shows how the site's own publishing runs went, and
// writes again the static pages whose inputs changed since the last run,
// the way `orvane generate changed` does, with a line per step as it goes.
#include "admin/kit/selection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "site/changed_run.h"
#include "site/generate_steps.h"
#include "site/site_page.h"
#include "kernel/form_token.h"

namespace site {

// Shows an admin page that reports on the site's publishing runs and rewrites the static pages
// whose inputs have changed. Run writes the table and the status line, then takes one of three
// paths. If a run is already under way, it shows a notice. A GET shows the plan with a post form.
// A POST hands run_steps to run_changed, which writes and flushes one row per step and then a row
// for the outcome.
class CreateChanged : public SitePage<CreateChanged> {
public:
    explicit CreateChanged(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "CreateChanged"; }

    void Run() {
        // The limit is raised so that a long series of steps is not cut off partway through.
        Server().ScriptTimeout = 99999;
        check->Check_();
        kernel->admin_header();
        Response().Write("<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                         "<tr><th>生成更新的页面</th></tr>\r\n");
        const auto place = orvane::publish::run_lock_place(*context());
        row("后台改动后，网站会在几秒钟后自动生成受影响的页面。" + publish_status_html(place));
        // The under-way check comes before the method check, so a POST made while another run is
        // going only shows the notice and starts nothing.
        if (changed_run_under_way(place))
            row("<font color=red>正在生成更新的页面，请稍后刷新本页查看结果。</font>");
        else if (!orvane::kit::is_post(Request()))
            show_plan(place);
        else
            run(place);
        Response().Write("</table>\r\n");
        kernel->admin_footer();
    }

private:
    void row(const std::string& html) { Response().Write("<tr><td class=forumRow>" + html + "</td></tr>\r\n"); }

    PlanSite plan_site() {
        PlanSite site;
        site.www = Server().MapPath("/");
        site.setup_dir = kernel->SetupDir;
        // If reading the setting throws, home_file is left as an empty string and the plan is
        // still built.
        host::ignore_errors([&] { site.home_file = host::trim(kernel->Setting(6)); });
        return site;
    }

    void show_plan(const orvane::publish::RunLockPlace& place) {
        const ChangedPlan plan = plan_changed(*place.databases.acquire(place.connection), plan_site());
        if (plan.empty()) return row("没有需要更新的页面：自上次生成以来，后台没有改动，页面也都在。");
        std::string list;
        for (const auto& s : plan.steps) list += "<li>" + host::html_encode(s.label) + "</li>";
        std::string reasons;
        // The separator goes only between items, so the reasons a, b and c become "a、b、c".
        for (const auto& r : plan.reasons) reasons += (reasons.empty() ? "" : "、") + host::html_encode(r);
        row("自上次生成以来有改动（" + reasons + "），将重新生成：<ul>" + list +
            "</ul><form method=post action=\"Create_Changed.asp\">" + orvane::form_token::hidden_field(Session()) +
            "<input type=submit value=\"开始生成\"></form>");
    }

    void run(const orvane::publish::RunLockPlace& place) {
        // run_changed decides whether and when the callback runs; the Busy and NothingToDo
        // outcomes cover the cases where it does not.
        const auto result = run_changed(place, plan_site(), false, RunBy::BackEnd,
                                        [&](const ChangedPlan& plan, const Progress& progress) {
                                            return run_steps(plan, progress);
                                        });
        switch (result.outcome) {
            case ChangedOutcome::NothingToDo: return row("没有需要更新的页面。");
            case ChangedOutcome::Busy: return row(std::string("<font color=red>") + orvane::publish::kRunInProgress + "</font>");
            case ChangedOutcome::Done: return row("<b>全部完成。</b>");
            case ChangedOutcome::Incomplete:
                return row("<b><font color=red>生成没有全部完成，请检查上面的提示；没有完成的部分将在下次生成时重新生成。</font></b>");
        }
    }

    StepsDone run_steps(const ChangedPlan& plan, const Progress& progress) {
        const auto context_for = [&](host::RawRequest raw) {
            // Each generator request writes into a DiscardSink, so the page bodies never reach
            // this response; only the progress rows do.
            return context()->sub_request(std::move(raw), std::make_shared<DiscardSink>());
        };
        return run_steps_in_turn(plan, context_for, progress,
                                 [&](const Step& step, const StepCount& count, bool ended, const std::string& refusal) {
                                     std::string text = host::html_encode(step.label) + "：";
                                     if (step.generator->counts_items) text += "生成 " + std::to_string(count.written) + " 个，";
                                     // A step counts as done only if it ended and no file failed.
                                     // A step that ended with 2 failed files reads "没有完成，2
                                     // 个文件没有写入".
                                     text += ended && count.failed.empty() ? "完成。" : "<font color=red>没有完成</font>";
                                     if (!count.failed.empty())
                                         text += "<font color=red>，" + std::to_string(count.failed.size()) + " 个文件没有写入</font>";
                                     // A refusal is shown only for a step that did not end.
                                     if (!ended && !refusal.empty()) text += "：" + host::html_encode(refusal);
                                     row(text);
                                     // Flushing after each row lets the browser show progress
                                     // while the later steps are still running.
                                     Response().Flush();
                                 });
    }
};

void add_create_changed(host::Registry& registry) { add_page<CreateChanged>(registry, "CreateChanged"); }

}  // namespace site
