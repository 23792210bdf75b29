// Runs the page generators from the terminal: the same generator pages the
// back end runs, requested through the in-memory host as the browser would
// follow their refresh from request to request, with a progress display.
#include "cli/generate_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/memory_host.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "publish/run_report.h"
#include "server/site_settings.h"
#include "site/site_registry.h"

namespace orvane::cli {

namespace {

// One generator page.
struct Generator {
    const char* kind;
    const char* path;  // the back-end page
    const char* prog_id;
    const char* entry;
    bool counts_items;  // its runs are made of items (records, categories, lists) it counts
};

constexpr Generator kGenerators[] = {
    {"softinfo", "/admin/Create_SoftInfo.asp", "OrvaneAsp.Create_SoftInfo", "Init_CreateSoftInfo", true},
    {"sorting", "/admin/Create_Sorting.asp", "OrvaneAsp.Create_Sorting", "Init_CreateHtml", true},
    {"index", "/admin/Create_Index.asp", "OrvaneAsp.Create_SoftIndex", "Init_IndexHtml", false},
    {"latest", "/admin/Create_LateNew.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateLateNew", false},
    {"commend", "/admin/Create_Commend.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateCommend", false},
    {"hot", "/admin/Create_HotSoft.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateHotSoft", false},
    {"topjs", "/admin/Create_HotTopJs.asp", "OrvaneAsp.Create_Sorting", "Init_CreateTopJS", true},
};

const Generator* find_generator(const std::string& kind) {
    for (const auto& g : kGenerators)
        if (kind == g.kind) return &g;
    return nullptr;
}

// One request sequence to run: a generator, its first request and the
// label of its lines.
struct Step {
    const Generator* generator;
    std::string query, form, label;
};

using Args = std::vector<std::string>;

// Whether `s` is `min` to `max` decimal digits.
bool digits(std::string_view s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts of `s` between the dashes.
std::vector<std::string> dash_parts(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find('-', from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

// "A-B" with up to nine digits each.
std::optional<std::pair<std::string, std::string>> id_pair(const std::string& s) {
    const auto parts = dash_parts(s);
    if (parts.size() != 2 || !digits(parts[0], 1, 9) || !digits(parts[1], 1, 9)) return std::nullopt;
    return std::pair(parts[0], parts[1]);
}

// The steps of `generate softinfo ...`; empty for bad options.
std::vector<Step> softinfo_steps(const Args& args) {
    const Generator* g = find_generator("softinfo");
    if (args.empty()) return {};
    const std::string& sel = args[0];
    if (sel == "--all" && args.size() == 1) return {{g, "action=Create&type=all", "", g->kind}};
    if (sel == "--update" && args.size() == 1) return {{g, "action=Create&type=update", "", g->kind}};
    if (args.size() != 2) return {};
    const std::string& value = args[1];
    if (sel == "--new" && digits(value, 1, 5)) return {{g, "action=Create&type=new&newnum=" + value, "", g->kind}};
    if (sel == "--date") {
        const auto d = dash_parts(value);
        if (d.size() == 3 && digits(d[0], 4, 4) && digits(d[1], 1, 2) && digits(d[2], 1, 2))
            return {{g, "action=Create&type=date&datYear=" + d[0] + "&datMonth=" + d[1] + "&datDay=" + d[2], "",
                     g->kind}};
    }
    if (sel == "--ids")
        if (const auto ids = id_pair(value))
            return {{g, "action=Create&type=seid&StartID=" + ids->first + "&EndID=" + ids->second, "", g->kind}};
    return {};
}

// The sort orders of the category pages.
constexpr std::string_view kSortOrders[] = {"Indate", "Name", "Size", "Hits"};

// The steps of `generate sorting ...`: every category (or the flagged ones,
// or an id range) in one order or in all four.
std::vector<Step> sorting_steps(const Args& args) {
    const Generator* g = find_generator("sorting");
    std::string selection = "&type=all", form;
    std::vector<std::string> orders = {"Indate"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--update") selection = "";
        else if (args[i] == "--all-orders") orders = {"All"};
        else if (args[i] == "--ids" && has_value && id_pair(args[i + 1])) {
            const auto ids = id_pair(args[++i]);
            selection = "&seid=1";
            form = "StartID=" + ids->first + "&EndID=" + ids->second;
        } else if (args[i] == "--order" && has_value &&
                   std::find(std::begin(kSortOrders), std::end(kSortOrders), args[i + 1]) != std::end(kSortOrders))
            orders = {args[++i]};
        else return {};
    }
    std::vector<Step> steps;
    for (const auto& o : orders)
        steps.push_back({g, "action=Create&order=" + o + selection, form,
                         std::string(g->kind) + (o == "All" ? " all orders" : " " + o)});
    return steps;
}

std::vector<Step> steps_for(const std::string& kind, const Args& args) {
    if (kind == "softinfo") return softinfo_steps(args);
    if (kind == "sorting") return sorting_steps(args);
    if (!args.empty()) return {};
    if (kind == "topjs") {
        const Generator* g = find_generator("topjs");
        return {{g, "action=Sorting", "", "topjs software"}, {g, "action=Class", "", "topjs articles"}};
    }
    if (kind == "all") {
        // Detail pages first: every other page links to them.
        std::vector<Step> steps = softinfo_steps({"--all"});
        for (auto& s : sorting_steps({"--all-orders"})) steps.push_back(std::move(s));
        for (const char* k : {"latest", "commend", "hot", "index"}) steps.push_back({find_generator(k), "", "", k});
        for (auto& s : steps_for("topjs", {})) steps.push_back(std::move(s));
        return steps;
    }
    if (const Generator* g = find_generator(kind)) return {{g, "", "", g->kind}};
    return {};
}

// The generator pages' HTML goes nowhere: the run's report says what they did.
class DiscardSink : public host::ResponseSink {
public:
    void send(host::Response&, std::string_view) override {}
    void finish(host::Response&, std::string_view) override {}
};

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

// What one step did, as the generator reported it over all its requests.
class StepReport : public publish::RunReport {
public:
    explicit StepReport(ProgressBar& bar) : bar_(bar) {}

    void total(long items) override {
        if (total_ < 0) total_ = items;  // later requests of an "update" run count fewer
    }
    void step(long) override {}
    void item(Outcome outcome, const std::string& name) override {
        if (outcome == Outcome::Written) ++written;
        else (outcome == Outcome::LeftOut ? hidden : failed).push_back(name);
        tick();
    }
    void not_written(const std::string& file) override {
        failed.push_back(file);
        tick();
    }
    void next_request(const std::string& address) override { next = address; }
    void end(long, const std::string&) override { ended = true; }
    void nothing_to_do(const std::string&) override { ended = true; }
    void refused(const std::string& message) override { refusal = message; }

    // Before each request: where the run goes next is what that request says.
    void start_request() { next.clear(); }
    long items_done() const { return done_; }
    long total_items() const { return total_; }

    long written = 0;
    std::vector<std::string> hidden, failed;
    std::string next;     // the run's next request ("" for none)
    bool ended = false;   // the generator reached its end
    std::string refusal;  // why it refused, when it did

private:
    void tick() { bar_.update(++done_, total_); }
    ProgressBar& bar_;
    long done_ = 0, total_ = -1;
};

// Runs one step: its first request and every continuation of the same page
// up to the generator's end. Tells whether it ran to its end and wrote everything.
struct StepResult {
    bool finished = false;  // the generator reached its end (not refused, not stopped)
    bool failed = false;    // something could not be written
};
StepResult run_step(host::MemoryHost& memory, const std::shared_ptr<host::Session>& session, const Step& step) {
    const Generator& g = *step.generator;
    ProgressBar bar(step.label);
    auto report = std::make_shared<StepReport>(bar);
    std::string query = step.query, form = step.form;
    for (;;) {
        host::RawRequest raw;
        raw.path = g.path;
        raw.query = query;
        if (!form.empty()) {
            raw.method = "POST";
            raw.body = form;
            raw.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
        auto ctx = memory.context(raw, session, std::make_shared<DiscardSink>());
        ctx->lend<publish::RunReport>(report);
        report->start_request();
        host::run_page(*ctx, [&] { ctx->create_object(g.prog_id)->call(g.entry); });
        // A continuation is the same page with its own query.
        if (report->ended || report->next.empty()) break;
        query = report->next.substr(report->next.rfind('?', 0) == 0 ? 1 : 0);
        form.clear();
    }
    const StepResult result{report->ended, !report->failed.empty()};
    if (g.counts_items) {
        bar.update(report->items_done(), report->total_items(), true);
        bar.done();
    }
    std::cout << step.label << ": ";
    if (g.counts_items) std::cout << report->written << " written, ";
    std::cout << (report->failed.empty() ? "done" : "finished with errors") << " in " << bar.seconds() << " s";
    if (!report->hidden.empty()) std::cout << "; " << report->hidden.size() << " in the recycle bin left out";
    if (!report->failed.empty()) std::cout << "; " << report->failed.size() << " could not be written";
    std::cout << "\n";
    for (const auto& f : report->failed) std::cerr << "not written: " << host::trim(f) << "\n";
    if (!result.finished)
        std::cerr << "the generator stopped: "
                  << (report->refusal.empty() ? "its page ended without telling an outcome" : report->refusal) << "\n";
    return result;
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
            const StepResult r = run_step(memory, session, step);
            ok = ok && r.finished && !r.failed;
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
