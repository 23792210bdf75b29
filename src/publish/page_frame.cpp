/*
 * Builds and fills the shared frame of published pages from the kernel's template and setting
 * slots. Each slot is read through slot, so a failing read gives empty text. Skeletons join the
 * head, body and foot slots with fallbacks. fill_names_in_order and its helpers replace a list of
 * {$...} names in one pass, computing a value only for a name still present when its turn comes.
 * Links point at static files or dynamic pages by setting 5, AdColumn builds ad markup from a COM
 * object once per column, and the rest formats category scopes, numbers and dates.
 */
#include "publish/page_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

#include "host/recordset.h"
#include "host/server.h"
#include "host/text.h"
#include "publish/list_navigation.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

// Any error while reading leaves the text empty, and callers treat that as an unset slot.
std::string slot(const std::function<std::string()>& read) {
    std::string text;
    ignore_errors([&] { text = read(); });
    return text;
}

bool static_mode(const DownLoad_Cls& kernel) {
    // Static mode means setting 5 parses as the whole number 0. An empty or non-numeric setting
    // counts as not static.
    const auto mode = whole_number(slot([&] { return kernel.Setting(5); }));
    return mode && *mode == 0;
}

std::string site_head(const DownLoad_Cls& kernel) {
    std::string head;
    for (std::int16_t i = 0; i <= 3; ++i) head += slot([&] { return kernel.mainhtml(i); });
    return head;
}

std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body) {
    return assemble_skeleton(kernel, last_body, last_body + 1);
}

// A first template slot under 50 characters counts as unset, and the site head replaces it. An
// empty foot slot falls back to mainhtml(4). Example: last_body 3 with the default foot reads
// temphtml 0, 1, 2 and 3, then 4.
std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body, int foot_slot) {
    std::string page = slot([&] { return kernel.temphtml(0); });
    if (host::char_count(page) < 50) page = site_head(kernel);
    for (int i = 1; i <= last_body; ++i) page += slot([&] { return kernel.temphtml(static_cast<std::int16_t>(i)); });
    std::string foot = slot([&] { return kernel.temphtml(static_cast<std::int16_t>(foot_slot)); });
    if (foot.empty()) foot = slot([&] { return kernel.mainhtml(4); });
    return page + foot;
}

std::string style_css(const DownLoad_Cls& kernel) {
    // {$SetupDir} is replaced before {$PicUrl}, so a SetupDir holding {$PicUrl} would get TempDir
    // as well.
    return host::replace_all(host::replace_all(kernel.Style_CSS.text(), "{$SetupDir}", kernel.SetupDir), "{$PicUrl}",
                             kernel.TempDir);
}

std::string skin_pictures(const DownLoad_Cls& kernel) {
    const std::string& dir = kernel.TempDir;
    const std::string lower = host::lower(dir);
    // A TempDir starting with / or with an http or https scheme is used as is. Any other, such as
    // Skin/1/, is taken relative to SetupDir.
    const bool own_address = dir.starts_with('/') || lower.starts_with("http:") || lower.starts_with("https:");
    return own_address ? dir : kernel.SetupDir + dir;
}

namespace {

// A name the one-pass filling can find by its "{$" ... "}" shape.
bool token_shaped(std::string_view name) {
    // Allows exactly one closing brace, at the end, so {$A} qualifies and {$A}} does not. emit
    // cuts each name at the first }, so it could not find names of any other shape.
    return name.starts_with("{$") && name.ends_with("}") && name.find('}') == name.size() - 1;
}

// The "{$...}" placeholders a text holds, so a list of names costs one pass
// over the page instead of one search per name.
class PresentPlaceholders {
public:
    explicit PresentPlaceholders(std::string_view page) { add_from(page); }
    // Notes the placeholders of a text that went into the page: every "{$"
    // starts a candidate up to the next "}", so "{${$Name}" notes both
    // "{${$Name}" and "{$Name}".
    void add_from(std::string_view text) {
        // Each search resumes two characters after the last {$. A {$ with no later } ends the
        // scan.
        for (auto open = text.find("{$"); open != std::string_view::npos; open = text.find("{$", open + 2)) {
            const auto close = text.find('}', open + 2);
            if (close == std::string_view::npos) break;
            const std::string_view name = text.substr(open, close - open + 1);
            const auto at = std::lower_bound(names_.begin(), names_.end(), name);
            // Insertion keeps names_ sorted and free of duplicates, which holds and remove rely on
            // for their binary searches.
            if (at == names_.end() || *at != name) names_.emplace(at, name);
        }
    }
    bool holds(std::string_view name) const { return std::binary_search(names_.begin(), names_.end(), name); }
    // A name whose every occurrence was replaced.
    void remove(std::string_view name) {
        const auto at = std::lower_bound(names_.begin(), names_.end(), name);
        if (at != names_.end() && *at == name) names_.erase(at);
    }

private:
    std::vector<std::string> names_;  // sorted
};

// The names by text, with their place in the list (a name listed twice has
// two places; the first still to come is the one that applies).
class NameIndex {
public:
    explicit NameIndex(std::span<const std::string_view> names) {
        for (std::size_t i = 0; i < names.size(); ++i) entries_.emplace_back(names[i], i);
        std::sort(entries_.begin(), entries_.end());
    }
    // The first place >= `from` of `name`, or npos.
    std::size_t find(std::string_view name, std::size_t from) const {
        // Pairs sort by name and then by place, so lower_bound at (name, from) lands on the name's
        // smallest place not below from.
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair{name, from});
        return it != entries_.end() && it->first == name ? it->second : std::string_view::npos;
    }

private:
    std::vector<std::pair<std::string_view, std::size_t>> entries_;
};

// Copies `text` to `out`, each placeholder of a place >= `from` replaced by
// its value, whose own placeholders of later places are filled in turn.
void emit(std::string& out, std::string_view text, std::size_t from, const NameIndex& index,
          const std::vector<std::optional<std::string>>& values) {
    std::size_t done = 0;
    for (auto open = text.find("{$"); open != std::string_view::npos; open = text.find("{$", open + 2)) {
        const auto close = text.find('}', open + 2);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open, close - open + 1);
        std::size_t place = index.find(name, from);
        while (place != std::string_view::npos && !values[place]) place = index.find(name, place + 1);
        if (place == std::string_view::npos) continue;
        out.append(text.substr(done, open - done));
        const std::string& value = *values[place];
        if (value.find("{$") == std::string::npos)
            out.append(value);
        else
            emit(out, value, place + 1, index, values);
        done = close + 1;
        // Set so that the loop's open + 2 resumes just after the closing brace.
        open = close - 1;  // the next search starts after the placeholder
    }
    out.append(text.substr(done));
}

}  // namespace

std::string fill_names_in_order(std::string_view page, std::span<const std::string_view> names,
                                const std::function<std::string(std::size_t)>& value) {
    // One name not of {$...} shape sends every name down the sequential path, since emit
    // recognises only that shape.
    if (!std::all_of(names.begin(), names.end(), token_shaped)) {
        // Names of another shape: one replacement after the other.
        std::string text(page);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (text.find(names[i]) != std::string::npos) text = host::replace_all(text, names[i], value(i));
        return text;
    }
    // The values, in order, of the names the page holds when their turn comes.
    PresentPlaceholders present(page);
    std::vector<std::optional<std::string>> values(names.size());
    // Replays the sequential replacements on the set of names. A present name gets its value,
    // leaves the set and adds the placeholders its value brings, so value is called only for names
    // that would be replaced.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!present.holds(names[i])) continue;
        values[i] = value(i);
        present.remove(names[i]);
        present.add_from(*values[i]);
    }
    std::string out;
    // Reserves half again the page's size for the grown text.
    out.reserve(page.size() + page.size() / 2);
    emit(out, page, 0, NameIndex(names), values);
    return out;
}

std::string fill_frame(std::string page, const DownLoad_Cls& kernel) {
    const bool is_static = static_mode(kernel);
    const std::pair<const char*, std::function<std::string()>> values[] = {
        {"{$NavMenu}", [&] { return kernel.SortingMenu.text(); }},
        {"{$Width}", [&] { return kernel.mainset(0); }},
        {"{$Style_CSS}", [&] { return style_css(kernel); }},
        {"{$TopMeun}", [&] { return kernel.mainset(is_static ? 9 : 10); }},
        {"{$FootMeun}", [&] { return kernel.mainset(11); }},
    };
    // Replaces the names in list order and reads a slot only when the page holds its name. A
    // failed read empties the placeholder.
    for (const auto& [name, value] : values)
        if (page.find(name) != std::string::npos) page = host::replace_all(page, name, slot(value));
    return page;
}

// ---- links -------------------------------------------------------------------

Links::Links(const DownLoad_Cls& kernel) : dir_(kernel.SetupDir), static_(publish::static_mode(kernel)) {}

std::string Links::record(const Section& section, long category, long id) const {
    // Static links go to the generated file. Dynamic links append the id to the section's page
    // address.
    if (static_) return dir_ + record_file(section, category, id);
    return dir_ + section.record_page + std::to_string(id);
}

std::string Links::list(const Section& section, long category) const {
    // A static category link always points at page 1 of the Indate order.
    if (static_) return dir_ + list_file(section, category, "Indate", 1);
    return dir_ + section.list_page + std::to_string(category);
}

// ---- advertisements --------------------------------------------------------

AdColumn::AdColumn(DownLoad_Cls& kernel, host::Server& server, int column)
    : kernel_(kernel), server_(server), column_(column) {}

std::string AdColumn::markup(int n) {
    // Only placeholders 0 to 6 have a placement. Any other number gives empty markup, and so does
    // any error.
    if (n < 0 || n > 6) return {};
    std::string html;
    // Hands the kernel's cached_ad build as the way to make the markup for this column and number.
    ignore_errors([&] { html = kernel_.cached_ad(column_, n, [&] { return build(n); }); });
    return html;
}

std::string AdColumn::build(int n) {
    // Without the advertisement class the ads are simply left empty.
    if (!object_) {
        object_.emplace();
        ignore_errors([&] { *object_ = Variant(server_.CreateObject("OrvaneAsp.Admin_Adcolumn")); });
    }
    if (!object_->is_object()) return {};
    // Placeholder number -> member and the kind it shows.
    struct Placement {
        const char* member;
        int kind;  // 0: the member takes the column only
    };
    static constexpr Placement placements[7] = {{"RunScriptAds", 0}, {"BannerAds", 0},      {"AdsColumn", 2},
                                                {"AdsColumn", 3},    {"ScriptFloatAds", 0}, {"ScriptFixedAds", 0},
                                                {"AdsColumn", 7}};
    const Placement& p = placements[n];
    std::vector<Variant> args{Variant(column_)};
    // Kind 0 passes only the column, and other kinds add the kind, so n=3 calls AdsColumn(column,
    // 3).
    if (p.kind) args.emplace_back(p.kind);
    return object_->object()->call(p.member, std::move(args)).text();
}

std::string AdColumn::fill(std::string page) {
    // names[i] is filled with markup(order[i]), so {$Adcolumn(6)} comes before 4 and 5 in the
    // replacement order.
    static constexpr int order[] = {0, 1, 2, 3, 6, 4, 5};
    static constexpr std::string_view names[] = {"{$Adcolumn(0)}", "{$Adcolumn(1)}", "{$Adcolumn(2)}",
                                                 "{$Adcolumn(3)}", "{$Adcolumn(6)}", "{$Adcolumn(4)}",
                                                 "{$Adcolumn(5)}"};
    return fill_names_in_order(page, names, [&](std::size_t i) { return markup(order[i]); });
}

std::string framed_page(DownLoad_Cls& kernel, host::Server& server, const std::string& body,
                        const std::string& title_html, const std::string& stats_html) {
    constexpr int kListColumn = 7;  // the lists' placements
    std::string page = site_head(kernel) + body + slot([&] { return kernel.mainhtml(4); });
    page = fill_frame(std::move(page), kernel);
    // Stats, the title and the emptied {$Selected} go in before the ads, so an ad placeholder they
    // bring is still filled.
    page = host::replace_all(page, "{$NowStats}", stats_html);
    page = host::replace_all(page, "{$Title}", title_html);
    page = host::replace_all(page, "{$Selected}", "");
    return AdColumn(kernel, server, kListColumn).fill(std::move(page));
}

// ---- category scopes -------------------------------------------------------

std::string scope_ids(DownLoad_Cls& kernel, const std::string& table, const std::string& id_column, long id) {
    const std::string self = std::to_string(id);
    std::string list;
    ignore_errors([&] {
        // like '%id%' also matches ids that only contain the same digits. Each strParent is
        // therefore split on commas and kept only on an exact match. Example: id 3 keeps a row
        // whose strParent is 1,3 and drops one whose strParent is 13.
        auto rs = kernel.Execute("select " + id_column + ",strParent from " + table + " where strParent like '%" +
                                 self + "%'");
        for (; !rs->eof(); rs->MoveNext()) {
            bool descendant = false;
            for (const auto& part : host::split(rs->field(Variant("strParent")).text(), ","))
                if (whole_number(part) == id) descendant = true;
            if (!descendant) continue;
            if (const auto child = whole_value(rs->field(Variant(id_column)))) list += std::to_string(*child) + ",";
        }
    });
    // Children come first, each with a trailing comma, and the id itself comes last, so the result
    // is never empty. An error keeps the children read before it.
    return list + self;
}

std::string id_list(const std::string& list) {
    std::string out;
    for (const auto& item : host::split(list, ",")) {
        const auto n = whole_number(item);
        // One item that is not a whole number rejects the whole list: 4,x gives empty text, while
        // 4,7 gives 4,7.
        if (!n) return {};
        out += (out.empty() ? "" : ",") + std::to_string(*n);
    }
    return out;
}

std::string fixed_decimals(double value, int decimals) {
    char buf[64];
    // Example: 2.5 with 2 decimals gives 2.50.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

double seconds_since(double start) {
    double elapsed = seconds_since_midnight() - start;
    // A negative difference means midnight passed since the start. Example: a start of 86390 and a
    // now of 5 give 15 seconds.
    if (elapsed < 0) elapsed += 86400;
    return elapsed;
}

// ---- dates -------------------------------------------------------------------

bool is_today(const Variant& time) {
    bool today = false;
    // Compares against the start of today, so any later time counts as today, future ones too. A
    // value that is not a date gives false.
    ignore_errors([&] { today = time.to_date().serial >= std::floor(host::Date::now().serial); });
    return today;
}

std::string short_date(const Variant& time) {
    std::string text;
    ignore_errors([&] {
        const auto p = time.to_date().parts();
        // The parts are written without leading zeros, so a one-digit month or day stays one
        // digit.
        text = std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day);
    });
    return text;
}

std::string month_day(const Variant& time) {
    std::string text;
    ignore_errors([&] {
        const auto p = time.to_date().parts();
        text = std::to_string(p.month) + "/" + std::to_string(p.day);
    });
    return text;
}

std::string date_mark(const Variant& time, const std::string& text) {
    // Today's time is red and any other is grey. today_mark below leaves other days unwrapped.
    return (is_today(time) ? "<FONT color=red>" : "<FONT color=#999999>") + text + "</FONT >";
}

std::string today_mark(const Variant& time, const std::string& text) {
    return is_today(time) ? "<FONT color=red>" + text + "</FONT >" : text;
}

}  // namespace orvane::publish

namespace orvane::publish {

std::vector<std::string> soft_types(const DownLoad_Cls& kernel) {
    return setting_types(kernel, 35);
}

}  // namespace orvane::publish
