/*
 * Builds the shared home-page boxes from database queries and swallows query errors, so a box
 * falls back to zeros or its empty text. statistic_box fills the counter markers only when the row
 * holds one. It takes the values from counters(), which runs the queries of read_counters afresh
 * in static mode and otherwise keeps the values, with their read time, in the application cache
 * for up to a minute. message_box and type_table build their HTML one row at a time, from a
 * template row or from a caller's block.
 */
#include "publish/home_boxes.h"

#include <cmath>
#include <utility>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

namespace {

// The first column of a one-row query; 0 for no row or Null.
std::string counter(const Variant& connection, DownLoad_Cls& kernel, const std::string& sql) {
    // Stays "0" when the query fails, returns no row, or its first column is Null or Empty.
    std::string value = "0";
    ignore_errors([&] {
        auto rs = open_keyset(connection, kernel, sql);
        if (rs->eof()) return;
        const Variant v = rs->field(Variant(0));
        if (!v.is_null() && !v.is_empty()) value = v.text();
    });
    return value;
}

}  // namespace

namespace {

constexpr const char* kCounterNames[] = {"{$AllSoft}",    "{$DayUpdateSoft}", "{$AllDownNum}",    "{$AllSoftSize}",
                                         "{$AllArticle}", "{$DayUpdateArt}",  "{$AllArticleHits}", "{$AllUserNum}"};
constexpr std::size_t kCounters = std::size(kCounterNames);
// How long dynamic pages show the same counters (they sum whole tables).
constexpr double kCounterSeconds = 60;
constexpr const char* kCounterCache = "Statistics";

// The eight counters, in the order of kCounterNames.
std::vector<std::string> read_counters(const Variant& connection, DownLoad_Cls& kernel) {
    // isSqlDataBase 1 picks the datediff form on GetDate(); any other value picks the Date() form.
    const bool sql_server = kernel.isSqlDataBase == 1;
    const std::string soft_today = sql_server ? "datediff(d,SoftTime,GetDate())=0" : "softTime>=Date()";
    const std::string article_today = sql_server ? "datediff(d,infoTime,GetDate())=0" : "infoTime >= Date()";
    auto count = [&](const std::string& sql) { return counter(connection, kernel, sql); };
    // Sizes are kept in KB; shown in GB with three decimals.
    double kb = 0;
    // The sum arrives as text from counter, and a conversion error leaves kb at 0. Example:
    // 1,572,864 KB is 1.5 GB; 1,000,000 KB is 0.95367 GB, rounded at the third decimal to 0.954.
    ignore_errors([&] { kb = Variant(count("Select sum(SoftSize) from OV_SoftInfo Where isLock=0")).to_double(); });
    return {
        count("Select count(SoftID) from OV_SoftInfo Where isLock=0"),
        count("Select count(SoftID) from OV_SoftInfo Where isLock=0 and " + soft_today),
        count("Select sum(Hits) from OV_SoftInfo Where isLock=0"),
        host::number_text(std::round(kb / 1024 / 1024 * 1000) / 1000),
        count("Select count(ID) from OV_Article Where isLock=0"),
        count("Select count(ID) from OV_Article Where isLock=0 and " + article_today),
        count("Select sum(Hits) from OV_Article Where isLock=0"),
        count("Select count(userid) from OV_User"),
    };
}

// The counters a dynamic page shows: read at most once a minute and kept
// in the application cache. A generator always reads them afresh.
std::vector<std::string> counters(const Variant& connection, DownLoad_Cls& kernel) {
    // Static mode bypasses the cache, so every generated page carries counts read at that moment.
    if (Links(kernel).static_mode()) return read_counters(connection, kernel);
    const std::string name = kernel.app_name(std::string("_") + kCounterCache);
    const Variant cached = kernel.Application()(name);
    // A usable entry is an array of the eight values followed by the time they were read; anything
    // else is read again.
    if (cached.is_array() && cached.array().size() == kCounters + 1) {
        // Date serials count days, so the difference times 86400 gives seconds. Example: values
        // read 30 s ago are reused; at 60 s or more, or at a negative age after the clock went
        // back, they are read again.
        const double age = (host::Date::now().serial - cached.array()[kCounters].to_date().serial) * 86400.0;
        if (age >= 0 && age < kCounterSeconds) {
            std::vector<std::string> values;
            for (std::size_t i = 0; i < kCounters; ++i) values.push_back(cached.array()[i].text());
            return values;
        }
    }
    auto values = read_counters(connection, kernel);
    std::vector<Variant> stored(values.begin(), values.end());
    // The read time goes last, at index kCounters, where the check above looks for it.
    stored.emplace_back(host::Date::now());
    kernel.Application().set(name, Variant(host::SafeArray::make(std::move(stored))));
    return values;
}

}  // namespace

std::string statistic_box(const Variant& connection, DownLoad_Cls& kernel, const std::string& row) {
    bool used = false;
    // When no marker appears, the row comes back untouched and no query runs.
    for (const char* name : kCounterNames) used = used || row.find(name) != std::string::npos;
    if (!used) return row;
    const auto values = counters(connection, kernel);
    std::string html = row;
    for (std::size_t i = 0; i < kCounters; ++i)
        if (html.find(kCounterNames[i]) != std::string::npos) html = host::replace_all(html, kCounterNames[i], values[i]);
    return html;
}

std::string message_box(const Variant& connection, DownLoad_Cls& kernel, long statid, long count, long length,
                        const std::string& row) {
    constexpr auto kTitle = escape::kind_of("OV_Message", "title");
    std::string html;
    // An error while reading stops the loop but keeps the rows already built.
    ignore_errors([&] {
        // Both the site's (statid 0) and the section's announcements, pinned ones first, then
        // newest by time and id; `count` caps the rows.
        auto rs = open_keyset(connection, kernel,
                              "select Top " + std::to_string(count) + " * from OV_Message where statid in (0, " +
                                  std::to_string(statid) + ") order by isTop desc, Postime desc, id desc");
        for (; !rs->eof(); rs->MoveNext()) {
            const std::string title = text_field(*rs, "title");
            const Variant time = raw_field(*rs, "Postime");
            // The title is escaped in full for the attribute, and shortened by gotTopic to
            // `length` for the link text.
            std::string r = host::replace_all(
                row, "{$MsgTitle}",
                "<A HREF=\"javascript:openScript('" + kernel.SetupDir + "message.asp?id=" +
                    std::to_string(long_field(*rs, "id")) + "',500,400)\" title='" + escape::attr(kTitle, title) +
                    "'>" + escape::text(kTitle, kernel.gotTopic(Variant(title), length)) + "</A>");
            html += host::replace_all(r, "{$PostTime}", date_mark(time, short_date(time)));
        }
    });
    return html.empty() ? "没有公告!" : html;
}

std::string type_table(const std::vector<std::string>& types, long per_row,
                       const std::function<std::string(long, const std::string&)>& block) {
    std::string html = "<TABLE width=\"100%\" cellSpacing=3 cellPadding=0 border=0 class=tablestyle>\r\n <TR vAlign=top>\r\n";
    for (std::size_t n = 0; n < types.size(); ++n) {
        const long i = static_cast<long>(n);
        html += "    <TD vAlign=top width=\"50%\" class=tdstyle>\r\n" + block(i, types[n]) + "</TD>\r\n";
        // After every per_row-th block the row is closed and a new one opened. Example: per_row =
        // 2 with three types puts blocks 0 and 1 in the first row and block 2 in the second.
        if (i % per_row == per_row - 1) html += "</tr><tr>";
    }
    return html + " </TR>\r\n</TABLE>\r\n";
}

}  // namespace orvane::publish
