// Create_Changed.asp: writes again only the static pages the back end
// marked since the last run (record pages, the lists of the marked
// categories, then each changed section's home page and lists), the way
// `orvane generate changed` does, with a line per step as it goes.
#include "admin/kit/selection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "site/generate_steps.h"
#include "site/site_page.h"

namespace site {

namespace {

// The generators' pages go nowhere: this page tells what they did.
class DiscardSink : public host::ResponseSink {
public:
    void send(host::Response&, std::string_view) override {}
    void finish(host::Response&, std::string_view) override {}
};

// What one step did.
class StepLines : public orvane::publish::RunReport {
public:
    void total(long) override {}
    void step(long) override {}
    void item(Outcome outcome, const std::string& name) override {
        if (outcome == Outcome::Written) ++written;
        else if (outcome == Outcome::Failed) failed.push_back(name);
    }
    void not_written(const std::string& file) override { failed.push_back(file); }
    void next_request(const std::string&) override {}
    void end(long, const std::string&) override {}
    void nothing_to_do(const std::string&) override {}
    void refused(const std::string&) override {}

    long written = 0;
    std::vector<std::string> failed;
};

}  // namespace

class CreateChanged : public SitePage<CreateChanged> {
public:
    explicit CreateChanged(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "CreateChanged"; }

    void Run() {
        Server().ScriptTimeout = 99999;
        check->Check_();
        kernel->admin_header();
        Response().Write("<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                         "<tr><th>生成更新的页面</th></tr>\r\n");
        const auto steps = changed_steps(stale_sections([&](const char* table) {
            bool found = false;
            host::ignore_errors([&] { found = !kernel->Execute(flagged_row_query(table))->eof(); });
            return found;
        }));
        if (steps.empty())
            row("没有需要更新的页面：自上次生成以来，后台没有改动软件、文章或分类。");
        else if (!orvane::kit::is_post(Request()))
            start_form(steps);
        else
            run(steps);
        Response().Write("</table>\r\n");
        kernel->admin_footer();
    }

private:
    void row(const std::string& html) { Response().Write("<tr><td class=forumRow>" + html + "</td></tr>\r\n"); }

    void start_form(const std::vector<Step>& steps) {
        std::string list;
        for (const auto& s : steps) list += "<li>" + host::html_encode(s.label) + "</li>";
        row("以下内容自上次生成以来有改动，将重新生成：<ul>" + list + "</ul><form method=post action=\"Create_Changed.asp\">"
            "<input type=submit value=\"开始生成\"></form>");
    }

    void run(const std::vector<Step>& steps) {
        const auto locks = hold_runs(orvane::publish::run_lock_place(*context()), steps);
        if (!locks) {
            row(std::string("<font color=red>") + orvane::publish::kRunInProgress + "</font>");
            return;
        }
        bool complete = true;
        for (const auto& step : steps) {
            StepLines lines;
            std::string refusal;
            const bool ended = run_step(
                step, [&](host::RawRequest raw) { return context()->sub_request(std::move(raw), std::make_shared<DiscardSink>()); },
                lines, refusal);
            std::string text = host::html_encode(step.label) + "：";
            if (step.generator->counts_items) text += "生成 " + std::to_string(lines.written) + " 个，";
            text += ended && lines.failed.empty() ? "完成。" : "<font color=red>没有完成</font>";
            if (!lines.failed.empty())
                text += "<font color=red>，" + std::to_string(lines.failed.size()) + " 个文件没有写入</font>";
            if (!ended && !refusal.empty()) text += "：" + host::html_encode(refusal);
            row(text);
            Response().Flush();
            complete = complete && ended && lines.failed.empty();
            if (!ended) break;  // a later step builds on this one
        }
        row(complete ? "<b>全部完成。</b>" : "<b><font color=red>生成没有全部完成，请检查上面的提示后重新生成。</font></b>");
    }
};

void add_create_changed(host::Registry& registry) { add_page<CreateChanged>(registry, "CreateChanged"); }

}  // namespace site
