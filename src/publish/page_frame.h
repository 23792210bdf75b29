#pragma once
// What every generated page of the public site shares: the skeleton taken
// from the template slots, the frame placeholders, the advertisements of one
// column, link targets in either page mode, category scopes and date marks.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/com_error.h"
#include "host/database.h"
#include "host/text.h"
#include "host/variant.h"
#include "kernel/download_cls.h"
#include "kernel/request_number.h"
#include "publish/section.h"

namespace host {
class Server;
}

namespace orvane::publish {

// A slot's text, empty when the slot cannot be read.
std::string slot(const std::function<std::string()>& read);

// Static mode is setting 5 = 0; anything else (dynamic mode, a missing or
// broken setting) counts as dynamic, where nothing is written to disk.
bool static_mode(const DownLoad_Cls& kernel);

// The page skeleton: the page template's head (temphtml(0)) when it has 50
// characters or more, else the site head mainhtml(0..3); the body slots
// temphtml(1..last_body); the foot temphtml(foot_slot), or mainhtml(4)
// when that is empty. The foot slot is the one after the body unless the
// page's template says otherwise.
std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body);
std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body, int foot_slot);
// The site head mainhtml(0..3) alone.
std::string site_head(const DownLoad_Cls& kernel);
// The style sheet with its "{$SetupDir}" and "{$PicUrl}" filled.
std::string style_css(const DownLoad_Cls& kernel);
// The address of the skin's picture folder: TempDir below SetupDir, or
// TempDir alone when it is an address of its own ("/skin/default/",
// "http://...").
std::string skin_pictures(const DownLoad_Cls& kernel);

// Replaces the frame placeholders every page has: "{$NavMenu}", "{$Width}",
// "{$Style_CSS}", "{$TopMeun}" (static or dynamic), "{$FootMeun}".
std::string fill_frame(std::string page, const DownLoad_Cls& kernel);

// Replaces the placeholders `names` in their order, as if one after the other
// over the whole page: `value(i)` is asked (in order) only for a name the page
// holds by then, and a value may itself hold placeholders of later names,
// which are filled too. The page is rebuilt once, not once per name.
std::string fill_names_in_order(std::string_view page, std::span<const std::string_view> names,
                                const std::function<std::string(std::size_t)>& value);

// fill_names_in_order over a table of {name, value(args...)}; a value that
// fails counts as empty.
template <class Table, class... Args>
std::string fill_in_order(std::string page, const Table& table, Args&... args) {
    std::vector<std::string_view> names;
    for (const auto& p : table) names.emplace_back(p.name);
    return fill_names_in_order(page, names, [&](std::size_t i) {
        std::string value;
        host::ignore_errors([&] { value = std::data(table)[i].value(args...); });
        return value;
    });
}

// What a page will read for one record: the record's own statement, then
// what the placeholders of `table` found in `page` read (an entry's
// `reads(args...)`; an entry may have none, or read nothing this time), each
// statement once.
template <class Table, class... Args>
std::vector<host::Statement> reads_of(host::Statement record, const std::string& page, const Table& table,
                                      Args&... args) {
    std::vector<host::Statement> statements{std::move(record)};
    for (const auto& p : table) {
        if (!p.reads || page.find(p.name) == std::string::npos) continue;
        std::optional<host::Statement> s;
        host::ignore_errors([&] { s = p.reads(args...); });
        if (s && std::none_of(statements.begin(), statements.end(),
                              [&](const host::Statement& t) { return t.sql == s->sql; }))
            statements.push_back(std::move(*s));
    }
    return statements;
}

// Link targets of the public pages, static files or dynamic pages.
class Links {
public:
    explicit Links(const DownLoad_Cls& kernel);
    bool static_mode() const { return static_; }
    // The page of a record of `section` in category `category`.
    std::string record(const Section& section, long category, long id) const;
    // The first page of a category's "Indate" list.
    std::string list(const Section& section, long category) const;
    std::string soft(long sortid, long softid) const { return record(kSoftware, sortid, softid); }
    std::string sorting(long sortid) const { return list(kSoftware, sortid); }
    std::string article(long classid, long id) const { return record(kArticles, classid, id); }
    std::string listing(long classid) const { return list(kArticles, classid); }

private:
    std::string dir_;
    bool static_;
};

// The advertisements of one column. Their markup depends only on the
// column and the ads, so each placement is kept in the application cache and
// the advertisement object is made only when a placement is not kept.
class AdColumn {
public:
    AdColumn(DownLoad_Cls& kernel, host::Server& server, int column);
    // The markup of "{$Adcolumn(n)}", n from 0 to 6.
    std::string markup(int n);
    // Replaces the seven advertisement placeholders (0, 1, 2, 3, 6, 4, 5).
    std::string fill(std::string page);

private:
    std::string build(int n);

    DownLoad_Cls& kernel_;
    host::Server& server_;
    int column_;
    std::optional<host::Variant> object_;  // OrvaneAsp.Admin_Adcolumn once made; Empty when it cannot be
};

// A page of the site's own (the search, the answer to a comment) in the
// site's frame: the site head, `body`, the site foot, the frame
// placeholders, the title and breadcrumb given (markup) and the ads of the
// lists' column.
std::string framed_page(DownLoad_Cls& kernel, host::Server& server, const std::string& body,
                        const std::string& title_html, const std::string& stats_html);

// How many pages `count` rows fill at `per_page` (a positive number) a page.
inline long page_count(long count, long per_page) { return count / per_page + (count % per_page ? 1 : 0); }

// The id list of a category and its descendants, "d1,d2,...,id", for an
// "in (...)" condition. Descendants are the rows whose strParent holds the
// id as one of its comma-separated parts (a text match alone would also
// catch ids that merely contain the digits).
std::string scope_ids(DownLoad_Cls& kernel, const std::string& table, const std::string& id_column, long id);
// A stored comma-separated id list (such as strParent) rebuilt from its whole
// numbers, for an "in (...)" condition; empty when any item is not one.
std::string id_list(const std::string& list);

// A number with a fixed count of decimals ("12.50").
std::string fixed_decimals(double value, int decimals);
// Seconds from a timer value (seconds since midnight) to now; a run that
// passed midnight still gets its true time.
double seconds_since(double start);

// Whether a stored time is on or after the start of today.
bool is_today(const host::Variant& time);
// The short date of the regional form, "YYYY-M-D".
std::string short_date(const host::Variant& time);
// Month and day without leading zeros, "M/D".
std::string month_day(const host::Variant& time);
// A date text marked red for today and grey otherwise.
std::string date_mark(const host::Variant& time, const std::string& text);
// A date text marked red for today and left plain otherwise.
std::string today_mark(const host::Variant& time, const std::string& text);

}  // namespace orvane::publish

namespace orvane::publish {

// The software types of setting 35 ("," between them), each trimmed, in
// their order; none when the setting is empty. Position i of a type names
// its latest-list file "Software/Latenew" & i & ".html".
std::vector<std::string> soft_types(const DownLoad_Cls& kernel);

}  // namespace orvane::publish
