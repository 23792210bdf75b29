// Runs the page generators from the terminal: the same generator pages the
// back end runs, requested through the in-memory host as the browser would
// follow their refresh from request to request, with a progress display.
#include "cli/generate_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>

#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/memory_host.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "server/site_settings.h"
#include "site/site_registry.h"

namespace orvane::cli {

namespace {

// One generator page and how its progress display reads.
struct Generator {
    const char* kind;
    const char* path;  // the back-end page
    const char* prog_id;
    const char* entry;
    const char* total;   // the selection's size (a number in group 1), "" when not shown
    const char* done;    // an item finished
    const char* hidden;  // an item left out on purpose (name in group 1)
    const char* failed;  // an item that could not be written (name in group 1)
};

// A file the generator could not write (its path in group 1).
constexpr const char* kUnwritten = "文件 \\[(.*?)\\] 没有写入";

constexpr Generator kGenerators[] = {
    {"softinfo", "/admin/Create_SoftInfo.asp", "OrvaneAsp.Create_SoftInfo", "Init_CreateSoftInfo",
     "共有软件 <B><font color=RED>(\\d+)</font></B>", "] 完成。", "软件 \\[(.*?)\\] 在回收站中",
     "软件 \\[(.*?)\\] 没有生成页面"},
    {"sorting", "/admin/Create_Sorting.asp", "OrvaneAsp.Create_Sorting", "Init_CreateHtml",
     "共有分类 <B><font color=RED>(\\d+)</font></B>", "生成软件分类列表 [", "(?!)",
     "软件分类列表 \\[(.*?)\\] (?:Sorry|的页面没有写入)"},
    {"index", "/admin/Create_Index.asp", "OrvaneAsp.Create_SoftIndex", "Init_IndexHtml", "", "", "(?!)", kUnwritten},
    {"latest", "/admin/Create_LateNew.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateLateNew", "", "", "(?!)",
     kUnwritten},
    {"commend", "/admin/Create_Commend.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateCommend", "", "", "(?!)",
     kUnwritten},
    {"hot", "/admin/Create_HotSoft.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateHotSoft", "", "", "(?!)",
     kUnwritten},
    {"topjs", "/admin/Create_HotTopJs.asp", "OrvaneAsp.Create_Sorting", "Init_CreateTopJS",
     "共有 <B><font color=RED>(\\d+)</font></B>", "排行JS完成。", "(?!)", kUnwritten},
};

const Generator* find_generator(const std::string& kind) {
    for (const auto& g : kGenerators)
        if (kind == g.kind) return &g;
    return nullptr;
}

// One request sequence to run: a generator and its first request.
struct Step {
    const Generator* generator;
    std::string query, form;
};

using Args = std::vector<std::string>;

// The steps of `generate softinfo ...`; empty for bad options.
std::vector<Step> softinfo_steps(const Args& args) {
    const Generator* g = find_generator("softinfo");
    if (args.empty()) return {};
    const std::string& sel = args[0];
    if (sel == "--all" && args.size() == 1) return {{g, "action=Create&type=all", ""}};
    if (sel == "--update" && args.size() == 1) return {{g, "action=Create&type=update", ""}};
    static const std::regex number("\\d{1,5}"), date("(\\d{4})-(\\d{1,2})-(\\d{1,2})"), ids("(\\d{1,9})-(\\d{1,9})");
    std::smatch m;
    if (args.size() != 2) return {};
    if (sel == "--new" && std::regex_match(args[1], number)) return {{g, "action=Create&type=new&newnum=" + args[1], ""}};
    if (sel == "--date" && std::regex_match(args[1], m, date))
        return {{g, "action=Create&type=date&datYear=" + m[1].str() + "&datMonth=" + m[2].str() + "&datDay=" + m[3].str(),
                 ""}};
    if (sel == "--ids" && std::regex_match(args[1], m, ids))
        return {{g, "action=Create&type=seid&StartID=" + m[1].str() + "&EndID=" + m[2].str(), ""}};
    return {};
}

// The steps of `generate sorting ...`: every category (or the flagged ones,
// or an id range) in one order or in all four.
std::vector<Step> sorting_steps(const Args& args) {
    const Generator* g = find_generator("sorting");
    std::string selection = "&type=all", form;
    std::vector<std::string> orders = {"Indate"};
    static const std::regex ids("(\\d{1,9})-(\\d{1,9})"), order("Indate|Name|Size|Hits");
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::smatch m;
        if (args[i] == "--update") selection = "";
        else if (args[i] == "--all-orders") orders = {"All"};
        else if (args[i] == "--ids" && i + 1 < args.size() && std::regex_match(args[i + 1], m, ids)) {
            selection = "&seid=1";
            form = "StartID=" + m[1].str() + "&EndID=" + m[2].str();
            ++i;
        } else if (args[i] == "--order" && i + 1 < args.size() && std::regex_match(args[i + 1], order))
            orders = {args[++i]};
        else return {};
    }
    std::vector<Step> steps;
    for (const auto& o : orders) steps.push_back({g, "action=Create&order=" + o + selection, form});
    return steps;
}

std::vector<Step> steps_for(const std::string& kind, const Args& args) {
    if (kind == "softinfo") return softinfo_steps(args);
    if (kind == "sorting") return sorting_steps(args);
    if (!args.empty()) return {};
    if (kind == "topjs")
        return {{find_generator("topjs"), "action=Sorting", ""}, {find_generator("topjs"), "action=Class", ""}};
    if (kind == "all") {
        // Detail pages first: every other page links to them.
        std::vector<Step> steps = softinfo_steps({"--all"});
        for (auto& s : sorting_steps({"--all-orders"})) steps.push_back(std::move(s));
        for (const char* k : {"latest", "commend", "hot", "index"}) steps.push_back({find_generator(k), "", ""});
        for (auto& s : steps_for("topjs", {})) steps.push_back(std::move(s));
        return steps;
    }
    if (const Generator* g = find_generator(kind)) return {{g, "", ""}};
    return {};
}

// Reads a generator's flushed progress display as it arrives.
class ProgressSink : public host::ResponseSink {
public:
    ProgressSink(const Generator& g, std::function<void()> on_item)
        : total_re_(*g.total ? g.total : "(?!)"), hidden_re_(g.hidden), failed_re_(g.failed), done_(g.done),
          on_item_(std::move(on_item)) {}
    void send(host::Response&, std::string_view chunk) override { take(chunk); }
    void finish(host::Response&, std::string_view chunk) override { take(chunk); }

    long total = -1;
    std::vector<std::string> hidden, failed;
    std::string text;  // the whole page, for the refresh address and refusals

private:
    // A chunk may hold several items (a one-request generator flushes once).
    void take(std::string_view chunk) {
        text.append(chunk);
        std::cmatch m;
        if (total < 0 && std::regex_search(chunk.begin(), chunk.end(), m, total_re_)) total = std::stol(m[1].str());
        for (auto at = done_.empty() ? chunk.npos : chunk.find(done_); at != chunk.npos;
             at = chunk.find(done_, at + done_.size()))
            on_item_();
        collect(chunk, hidden_re_, hidden);
        collect(chunk, failed_re_, failed);
    }
    void collect(std::string_view chunk, const std::regex& re, std::vector<std::string>& into) {
        for (std::cregex_iterator it(chunk.begin(), chunk.end(), re), end; it != end; ++it) {
            into.push_back((*it)[1].str());
            on_item_();
        }
    }
    std::regex total_re_, hidden_re_, failed_re_;
    std::string done_;
    std::function<void()> on_item_;
};

// Page text without tags, for messages (an alert's text when there is one).
std::string plain_text(const std::string& html) {
    std::smatch alert;
    if (std::regex_search(html, alert, std::regex("alert\\('([^']*)'\\)"))) return alert[1].str();
    std::string s = std::regex_replace(html, std::regex("<script[^]*?</script>", std::regex::icase), " ");
    s = std::regex_replace(s, std::regex("<[^>]*>"), " ");
    s = std::regex_replace(s, std::regex("\\s+"), " ");
    return host::trim(s);
}

class ProgressBar {
public:
    explicit ProgressBar(std::string label)
        : label_(std::move(label)), tty_(isatty(STDERR_FILENO)), started_(std::chrono::steady_clock::now()) {}
    void update(long done, long total, bool force = false) {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - shown_ < std::chrono::milliseconds(tty_ ? 100 : 2000)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        char line[160];
        if (total > 0) {
            const int width = 30, filled = static_cast<int>(width * std::min(1.0, double(done) / total));
            const long left = rate > 0 ? static_cast<long>((total - done) / rate) : 0;
            std::snprintf(line, sizeof line, "%s [%s%s] %ld/%ld  %.0f/s  %ld:%02ld left", label_.c_str(),
                          std::string(static_cast<std::size_t>(filled), '#').c_str(),
                          std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), done, total, rate,
                          left / 60, left % 60);
        } else {
            std::snprintf(line, sizeof line, "%s %ld  %.0f/s", label_.c_str(), done, rate);
        }
        std::cerr << (tty_ ? "\r" : "") << line << (tty_ ? "" : "\n") << std::flush;
    }
    void done() const {
        if (tty_) std::cerr << "\n";
    }
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

private:
    std::string label_;
    bool tty_;
    std::chrono::steady_clock::time_point started_, shown_{};
};

// What one step did.
struct StepResult {
    bool finished = false;  // the generator reached its end (not refused, not stopped)
    long done = 0;
    std::vector<std::string> hidden, failed;
    std::string message;  // why it stopped, when it did not finish
};

// Runs one step: its first request and every continuation of the same page
// up to the generator's end.
StepResult run_step(host::MemoryHost& memory, const std::shared_ptr<host::Session>& session, const Step& step,
                    const std::string& label) {
    const Generator& g = *step.generator;
    static const std::regex refresh("http-equiv=\"?refresh\"? content=\"\\d+;url=([^\"]*)\"", std::regex::icase);
    ProgressBar bar(label);
    StepResult result;
    long total = -1;
    std::string query = step.query, form = step.form;
    for (;;) {
        auto sink = std::make_shared<ProgressSink>(g, [&] { bar.update(++result.done, total); });
        host::RawRequest raw;
        raw.path = g.path;
        raw.query = query;
        if (!form.empty()) {
            raw.method = "POST";
            raw.body = form;
            raw.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
        auto ctx = memory.context(raw, session, sink);
        host::run_page(*ctx, [&] { ctx->create_object(g.prog_id)->call(g.entry); });
        if (sink->total >= 0 && total < 0) total = sink->total;
        result.hidden.insert(result.hidden.end(), sink->hidden.begin(), sink->hidden.end());
        result.failed.insert(result.failed.end(), sink->failed.begin(), sink->failed.end());

        std::smatch m;
        if (!std::regex_search(sink->text, m, refresh)) {
            // A generator that reported files it could not write stops there
            // so the administrator can read them: it ran to its end.
            result.finished = !sink->failed.empty();
            if (!result.finished) result.message = plain_text(sink->text).substr(0, 400);
            break;
        }
        const std::string next = host::replace_all(m[1].str(), "&amp;", "&");
        // A continuation is the same page with "?action="; anything else is
        // where the generator sends the browser when it is done.
        if (next.rfind("?action=", 0) != 0) {
            result.finished = true;
            break;
        }
        query = next.substr(1);
        form.clear();
    }
    if (*g.done) {
        bar.update(result.done, total, true);
        bar.done();
    }
    const long written = result.done - static_cast<long>(result.hidden.size() + result.failed.size());
    std::cout << label << ": ";
    if (*g.done) std::cout << written << " written, ";
    std::cout << (result.failed.empty() ? "done" : "finished with errors") << " in " << bar.seconds() << " s";
    if (!result.hidden.empty()) std::cout << "; " << result.hidden.size() << " in the recycle bin left out";
    if (!result.failed.empty()) std::cout << "; " << result.failed.size() << " could not be written";
    std::cout << "\n";
    for (const auto& f : result.failed) std::cerr << "not written: " << host::trim(f) << "\n";
    if (!result.finished) std::cerr << "the generator stopped: " << result.message << "\n";
    return result;
}

std::string step_label(const Step& step) {
    std::string label = step.generator->kind;
    static const std::regex order("order=(\\w+)"), action("^action=(Sorting|Class)$");
    std::smatch m;
    if (std::regex_search(step.query, m, order)) label += m[1] == "All" ? " all orders" : " " + m[1].str();
    else if (std::regex_search(step.query, m, action)) label += m[1] == "Class" ? " articles" : " software";
    return label;
}

}  // namespace

int generate_command(const std::vector<std::string>& given) {
    Args args = given;
    SiteOptions site;
    if (!take_site_options(args, site) || args.empty()) {
        std::cerr << usage_of("generate");
        return 2;
    }
    try {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i] == "--ids") id_range_value("--ids", flag_value(args, i));
    } catch (const FlagError& e) {
        return command_line_error("generate", e.what());
    }
    const auto steps = steps_for(args[0], {args.begin() + 1, args.end()});
    if (steps.empty()) {
        std::cerr << usage_of("generate");
        return 2;
    }
    try {
        const auto layout = open_site(site);
        host::MemoryHost memory(layout.www(), site::full_registry());
        server::apply_settings(layout, server::SiteSettings::load(layout), memory.application());
        // The run acts as a super administrator of the site.
        const std::string key = server::installation_key_of_site(layout);
        auto session = std::make_shared<host::Session>("generate");
        session->set(key + "AdminName", host::Variant("orvane generate"));
        session->set(key + "Flag", host::Variant(1));

        bool ok = true;
        for (const auto& step : steps) {
            const StepResult r = run_step(memory, session, step, step_label(step));
            ok = ok && r.finished && r.failed.empty();
            if (!r.finished) break;
        }
        return ok ? 0 : 1;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
