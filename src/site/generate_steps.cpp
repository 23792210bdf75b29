// What `orvane generate KIND ...` and the changed-pages page run.
#include "site/generate_steps.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "host/crypto.h"
#include "host/text.h"
#include "publish/content_cache.h"

namespace site {

namespace {

// Each row names a kind, the page path a run requests, and the object and method called for that
// request. find_generator looks rows up by kind, and hold_runs locks by the path's file name.
constexpr Generator kGenerators[] = {
    {"softinfo", "/admin/Create_SoftInfo.asp", "OrvaneAsp.Create_SoftInfo", "Init_CreateSoftInfo", true,
     "OV_SoftInfo", "softid"},
    {"sorting", "/admin/Create_Sorting.asp", "OrvaneAsp.Create_Sorting", "Init_CreateHtml", true, "OV_SoftSort",
     "sortid", true},
    {"index", "/admin/Create_Index.asp", "OrvaneAsp.Create_SoftIndex", "Init_IndexHtml", false},
    {"latest", "/admin/Create_LateNew.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateLateNew", false},
    {"commend", "/admin/Create_Commend.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateCommend", false},
    {"hot", "/admin/Create_HotSoft.asp", "OrvaneAsp.Create_NewCommend", "Init_CreateHotSoft", false},
    {"topjs", "/admin/Create_HotTopJs.asp", "OrvaneAsp.Create_Sorting", "Init_CreateTopJS", true},
    {"article", "/admin/Create_Article.asp", "OrvaneAsp.Create_Article", "Init_CreateHtml", true, "OV_Article",
     "ID"},
    {"listing", "/admin/Create_Listing.asp", "OrvaneAsp.Create_Listing", "Init_CreateHtml", true, "OV_Class",
     "classid", true},
    {"articleindex", "/admin/Create_ArticleIndex.asp", "OrvaneAsp.Create_ArticleIndex", "Init_CreateHtml", false},
    {"newarticle", "/admin/Create_NewArticle.asp", "OrvaneAsp.Create_Article", "Init_CreateNewArticle", false},
    {"hotarticle", "/admin/Create_HotArticle.asp", "OrvaneAsp.Create_Article", "Init_CreateHotArticle", false},
    {"feeds", "/admin/Create_Feeds.asp", "OrvaneSite.CreateFeeds", "Run", false},
};

const Generator* find_generator(const std::string& kind) {
    for (const auto& g : kGenerators)
        if (kind == g.kind) return &g;
    return nullptr;
}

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
    // Splits at every dash without merging: "1-2" gives 1 and 2, "1--2" gives 1, empty and 2, and
    // a string with no dash comes back whole.
    for (std::size_t at; (at = s.find('-', from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

// "A-B" with up to nine digits each.
std::optional<std::pair<std::string, std::string>> id_pair(const std::string& s) {
    const auto parts = dash_parts(s);
    // Exactly one dash with one to nine digits on each side, so each id is at most 999999999; "5-"
    // and "1-2-3" are rejected.
    if (parts.size() != 2 || !digits(parts[0], 1, 9) || !digits(parts[1], 1, 9)) return std::nullopt;
    return std::pair(parts[0], parts[1]);
}

// The steps of `generate softinfo|article ...` (the record pages of a
// section); empty for bad options.
std::vector<Step> record_steps(const char* kind, const Args& args) {
    const Generator* g = find_generator(kind);
    // g is always found, since only softinfo and article reach here. --all and --update stand
    // alone, while --new, --date and --ids take one value; for example, --ids 10-20 gives
    // action=Create&type=seid&StartID=10&EndID=20. Only the --all step is marked whole.
    if (args.empty()) return {};
    const std::string& sel = args[0];
    if (sel == "--all" && args.size() == 1) return {{g, "action=Create&type=all", "", g->kind, true}};
    if (sel == "--update" && args.size() == 1) return {{g, "action=Create&type=update", "", g->kind}};
    if (args.size() != 2) return {};
    const std::string& value = args[1];
    if (sel == "--new" && digits(value, 1, 5)) return {{g, "action=Create&type=new&newnum=" + value, "", g->kind}};
    if (sel == "--date") {
        const auto d = dash_parts(value);
        // Only digit counts are checked here: four for the year, one or two for the month and the
        // day.
        if (d.size() == 3 && digits(d[0], 4, 4) && digits(d[1], 1, 2) && digits(d[2], 1, 2))
            return {{g, "action=Create&type=date&datYear=" + d[0] + "&datMonth=" + d[1] + "&datDay=" + d[2], "",
                     g->kind}};
    }
    if (sel == "--ids")
        if (const auto ids = id_pair(value))
            return {{g, "action=Create&type=seid&StartID=" + ids->first + "&EndID=" + ids->second, "", g->kind}};
    return {};
}

// The sort orders of the category pages of each section.
constexpr std::string_view kSortOrders[] = {"Indate", "Name", "Size", "Hits"};
constexpr std::string_view kListingOrders[] = {"Indate", "Title", "Hits"};

// The steps of `generate sorting|listing ...`: every category (or the flagged
// ones, or an id range) in one order or in all of them.
template <std::size_t N>
std::vector<Step> list_steps(const char* kind, const std::string_view (&known)[N], const Args& args) {
    // Defaults are every category and the Indate order. Options may come in any order, and a later
    // one overrides an earlier one. An unknown option, a missing value or an order not in `known`
    // empties the whole result. For --ids 5-9 --order Hits this gives one step: query
    // action=Create&order=Hits&seid=1, form StartID=5&EndID=9, label "sorting Hits", not whole.
    const Generator* g = find_generator(kind);
    std::string selection = "&type=all", form;
    std::vector<std::string> orders = {"Indate"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        // --update sends neither a type nor a seid selection.
        if (args[i] == "--update") selection = "";
        else if (args[i] == "--all-orders") orders = {"All"};
        else if (args[i] == "--ids" && has_value && id_pair(args[i + 1])) {
            const auto ids = id_pair(args[++i]);
            selection = "&seid=1";
            form = "StartID=" + ids->first + "&EndID=" + ids->second;
        } else if (args[i] == "--order" && has_value &&
                   std::find(std::begin(known), std::end(known), args[i + 1]) != std::end(known))
            orders = {args[++i]};
        else return {};
    }
    std::vector<Step> steps;
    for (const auto& o : orders)
        steps.push_back({g, "action=Create&order=" + o + selection, form,
                         std::string(g->kind) + (o == "All" ? " all orders" : " " + o), selection == "&type=all"});
    return steps;
}

}  // namespace

// Record and category kinds take options. Every other kind takes none and gets one step, except
// topjs and feeds, which run their page twice with different actions. An unknown kind, or options
// where none are taken, gives no steps.
std::vector<Step> steps_for(const std::string& kind, const Args& args) {
    if (kind == "softinfo" || kind == "article") return record_steps(kind == "article" ? "article" : "softinfo", args);
    if (kind == "sorting") return list_steps("sorting", kSortOrders, args);
    if (kind == "listing") return list_steps("listing", kListingOrders, args);
    if (!args.empty()) return {};
    if (kind == "topjs") {
        const Generator* g = find_generator("topjs");
        return {{g, "action=Sorting", "", "topjs software"}, {g, "action=Class", "", "topjs articles"}};
    }
    if (kind == "feeds") {
        const Generator* g = find_generator("feeds");
        return {{g, "action=rss", "", "feeds rss"}, {g, "action=sitemap", "", "feeds sitemap"}};
    }
    if (const Generator* g = find_generator(kind)) return {{g, "", "", g->kind}};
    return {};
}
std::span<const std::string_view> list_orders(std::string_view kind) {
    if (kind == "sorting") return kSortOrders;
    if (kind == "listing") return kListingOrders;
    return {};
}

// Narrows a whole-run step to the ids first to last. Category runs swap &type=all for &seid=1 and
// post the range as the form. Record runs rewrite the query: action=Create&type=all with 1 and 50
// becomes action=Create&type=seid&StartID=1&EndID=50. In the record case a query without type=all
// is left unchanged.
Step id_range_step(const Step& step, long first, long last) {
    Step part = step;
    const std::string range = "StartID=" + std::to_string(first) + "&EndID=" + std::to_string(last);
    if (step.generator->category_run) {
        part.query = host::replace_all(step.query, "&type=all", "&seid=1");
        part.form = range;
    } else {
        part.query = host::replace_all(step.query, "type=all", "type=seid&" + range);
    }
    part.whole = false;
    return part;
}

// Cuts the ids into `parts` slices of near-equal size and returns each slice's first and last id;
// 10 ids in 3 parts give slices of 3, 3 and 4. Parts are capped at the id count, so no slice is
// empty. The ranges avoid overlap only when the ids are ascending.
std::vector<std::pair<long, long>> id_ranges(const std::vector<long>& ids, std::size_t parts) {
    std::vector<std::pair<long, long>> ranges;
    if (ids.empty() || parts == 0) return ranges;
    parts = std::min(parts, ids.size());
    for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t from = ids.size() * k / parts, to = ids.size() * (k + 1) / parts;
        ranges.emplace_back(ids[from], ids[to - 1]);
    }
    return ranges;
}

namespace {

// The report lent to the requests of a step: where the run goes next and
// whether it ended stay here; what it did goes on to the caller's report.
class StepRequests : public orvane::publish::RunReport {
public:
    // The caller's report is kept by reference and must outlive this object.
    explicit StepRequests(RunReport& items) : items_(items) {}

    void total(long n) override {
        if (!counted_) items_.total(n);  // later requests of an "update" run count fewer
        counted_ = true;
    }
    void step(long k) override { items_.step(k); }
    void item(Outcome outcome, const std::string& name) override { items_.item(outcome, name); }
    void not_written(const std::string& file) override { items_.not_written(file); }
    // Each request names its continuation here, and run_step clears it before the next request.
    void next_request(const std::string& address) override { next = address; }
    // Both a finished run and one with nothing to do stop run_step's loop and count as ended.
    void end(long, const std::string&) override { ended = true; }
    void nothing_to_do(const std::string&) override { ended = true; }
    void refused(const std::string& message) override { refusal = message; }

    std::string next;
    bool ended = false;
    std::string refusal;

private:
    RunReport& items_;
    bool counted_ = false;
};

}  // namespace

std::optional<std::vector<orvane::publish::RunLock>> hold_runs(const orvane::publish::RunLockPlace& place,
                                                               const std::vector<Step>& steps) {
    std::set<std::string> kinds;
    for (const auto& s : steps) {
        const std::string path = s.generator->path;
        kinds.insert(host::lower(path.substr(path.rfind('/') + 1)));
    }
    const std::string holder = host::random_hex(12);
    std::vector<orvane::publish::RunLock> locks;
    for (const auto& kind : kinds) {
        auto lock = orvane::publish::RunLock::take(place, kind, holder);
        if (!lock) return std::nullopt;
        locks.push_back(std::move(*lock));
    }
    return locks;
}

// Sends the step's first request, a POST when the step has a form, then follows each continuation
// as a GET until the run ends or names none. All requests of the step share one report and one
// memo, and each request gets a fresh RunLockHeld. Returns whether the run ended and copies any
// refusal out.
bool run_step(const Step& step, const ContextFor& context_for, orvane::publish::RunReport& items, std::string& refusal) {
    const Generator& g = *step.generator;
    auto report = std::make_shared<StepRequests>(items);
    const auto memo = std::make_shared<orvane::publish::RunMemo>();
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
        auto ctx = context_for(std::move(raw));
        ctx->lend<orvane::publish::RunReport>(report);
        ctx->lend(std::make_shared<orvane::publish::RunLockHeld>());
        ctx->lend(memo);
        // Cleared first, so an address left by the previous request cannot repeat the loop.
        report->next.clear();
        host::run_page(*ctx, [&] { ctx->create_object(g.prog_id)->call(g.entry); });
        // A continuation is the same page with its own query.
        if (report->ended || report->next.empty()) break;
        // A leading '?' is dropped, so ?page=2 becomes page=2.
        query = report->next.substr(report->next.rfind('?', 0) == 0 ? 1 : 0);
        // Continuations carry only their query, so they go as GETs.
        form.clear();
    }
    refusal = report->refusal;
    return report->ended;
}

}  // namespace site
