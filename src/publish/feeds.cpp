/*
 * Writes the RSS feeds, the sitemap files with their index, and robots.txt. Records are read per
 * section, and those whose category is missing from the section's category table are left out.
 * Every address is prefixed with site_origin. rss merges the sections' newest records and orders
 * them by stored time. sitemap_entries lists the pages in a fixed order that sitemap_file, split
 * up by the caller, writes out. robots signs its body with an HMAC on its first line, and
 * robots_unchanged checks that mark.
 */
#include "publish/feeds.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "host/com_error.h"
#include "host/crypto.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/page_frame.h"

namespace orvane::publish {

namespace {

constexpr long kExcerptLength = 200;
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kSitemapNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";
// The first line of the robots.txt the site writes: what it is, and the mark of its text.
constexpr std::string_view kRobotsMark = "# 本文件由网站自动生成；修改后网站不再改写它。";

std::string setting(DownLoad_Cls& kernel, std::int16_t index) {
    std::string value;
    // A failed read gives an empty string, which callers treat as an unset setting.
    host::ignore_errors([&] { value = host::trim(kernel.Setting(index)); });
    return value;
}

// The category names of a section, by id.
std::map<long, std::string> category_names(DownLoad_Cls& kernel, const Section& s) {
    std::map<long, std::string> names;
    auto rs = kernel.Execute(std::string("select ") + s.category_id + ", " + s.category_name + " from " + s.categories);
    for (; !rs->eof(); rs->MoveNext())
        names[rs->field(host::Variant(0L)).to_long()] =
            escape::plain(s.category_name_kind, rs->field(host::Variant(1L)).text());
    return names;
}

struct Item {
    const Section* section;
    long id = 0, category = 0;
    std::string title, time, text;
};

// The newest published records of a section whose category exists.
std::vector<Item> newest(DownLoad_Cls& kernel, const Section& s, const std::map<long, std::string>& categories) {
    // A section without a version column selects an empty literal instead, so the fields keep
    // their positions 0 to 5 in both sections.
    const std::string version = *s.record_version ? s.record_version : "''";
    auto rs =
        kernel.Execute("select top " + std::to_string(kFeedItems) + " " + s.record_id + ", " + s.record_title + ", " +
                       version + ", " + s.record_category + ", " + s.record_time + ", " + s.search.text + " from " +
                       s.records + " where isLock=0 order by " + s.record_time + " desc, " + s.record_id + " desc");
    std::vector<Item> items;
    for (; !rs->eof(); rs->MoveNext()) {
        Item item{&s};
        item.id = rs->field(host::Variant(0L)).to_long();
        // Title and version are joined with a space and trimmed again, so a missing version leaves
        // no trailing space.
        item.title = host::trim(escape::plain(s.title_kind, host::trim(rs->field(host::Variant(1L)).text()) + " " +
                                                                host::trim(rs->field(host::Variant(2L)).text())));
        item.category = rs->field(host::Variant(3L)).to_long();
        item.time = rs->field(host::Variant(4L)).text();
        item.text = rs->field(host::Variant(5L)).text();
        // Each section contributes at most kFeedItems rows, fewer when some fall in missing
        // categories.
        if (categories.count(item.category)) items.push_back(std::move(item));
    }
    return items;
}

// A stored time ("YYYY-MM-DD HH:MM:SS", the server's local time) in the
// form of RFC 822; empty when it is not one.
std::string rfc822(const std::string& stored) {
    std::tm t{};
    // Fewer than three fields read means no date; a date without a time leaves hour, minute and
    // second at zero.
    if (std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) < 3)
        return {};
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // The stored fields are calendar numbers, while tm wants years since 1900 and months from 0;
    // -1 lets mktime decide daylight saving.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return {};
    std::tm local{};
    localtime_r(&when, &local);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is in seconds east of UTC: 28800 gives 480 minutes, written as "+0800".
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

// The start of a record's text as one line of plain text.
std::string excerpt(const std::string& stored) {
    std::string text;
    bool space = false;
    // The stored HTML is turned into plain text, and each run of blanks becomes one space; blanks
    // at the start are dropped, and those at the end never get written because a space is only
    // added before the next visible character.
    for (const char c : escape::plain(escape::Kind::Html, stored)) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank) {
            space = !text.empty();
            continue;
        }
        if (space) text += ' ';
        space = false;
        text += c;
    }
    const std::string cut = host::left_chars(text, kExcerptLength);
    // The ellipsis marks only a text that was actually shortened past kExcerptLength characters.
    return cut.size() < text.size() ? cut + "…" : cut;
}

std::string element(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + escape::xml(text) + "</" + name + ">";
}

}  // namespace

const std::vector<Feed>& feeds() {
    // Built once on first use; feed_named returns pointers into this table, which stay valid for
    // the program's life.
    static const std::vector<Feed> table = {
        {"rss.xml", {&kSoftware, &kArticles}, "最新软件和文章"},
        {"Software/rss.xml", {&kSoftware}, "最新软件"},
        {"Article/rss.xml", {&kArticles}, "最新文章"},
    };
    return table;
}

const Feed* feed_named(std::string_view file) {
    for (const auto& f : feeds())
        if (host::iequals(file, f.file)) return &f;
    return nullptr;
}

std::string site_origin(DownLoad_Cls& kernel) {
    const std::string address = setting(kernel, 1);
    // Only an http or https address is used; with no scheme, or another one, every address is
    // relative to the empty origin.
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    const std::string name = host::lower(address.substr(0, scheme));
    if (name != "http" && name != "https") return {};
    const auto path = address.find('/', scheme + 3);
    // An address whose host is followed by a path keeps only the scheme and host; one with no path
    // after the host is returned whole.
    return path == std::string::npos ? address : address.substr(0, path);
}

std::string rss(DownLoad_Cls& kernel, const Feed& feed) {
    const std::string origin = site_origin(kernel);
    const Links links(kernel);
    std::vector<Item> items;
    std::map<const Section*, std::map<long, std::string>> categories;
    for (const Section* s : feed.sections) {
        categories[s] = category_names(kernel, *s);
        auto more = newest(kernel, *s, categories[s]);
        items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // The stored times compare as strings newest first; stable sorting keeps each section's own
    // order among equal times.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.time > b.time; });
    // With two sections of 50 items each, the merged 100 are cut back to the newest kFeedItems,
    // 50.
    if (items.size() > static_cast<std::size_t>(kFeedItems)) items.resize(static_cast<std::size_t>(kFeedItems));

    const std::string site_name = setting(kernel, 0);
    std::string out = std::string(kXmlHead) + "<rss version=\"2.0\">\n<channel>\n" +
                      element("title", site_name + " - " + feed.title) + "\n" +
                      element("link", origin + kernel.SetupDir) + "\n" +
                      element("description", site_name + feed.title) + "\n<language>zh-cn</language>\n";
    // The build date is the newest item's time, as the list is sorted newest first.
    if (!items.empty()) out += element("lastBuildDate", rfc822(items.front().time)) + "\n";
    for (const Item& item : items) {
        const std::string link = origin + links.record(*item.section, item.category, item.id);
        out += "<item>" + element("title", item.title) + element("link", link) +
               element("description", excerpt(item.text)) +
               element("category", categories[item.section][item.category]);
        // An item whose stored time does not parse gets no pubDate.
        if (const std::string date = rfc822(item.time); !date.empty()) out += element("pubDate", date);
        out += "<guid isPermaLink=\"true\">" + escape::xml(link) + "</guid></item>\n";
    }
    return out + "</channel>\n</rss>\n";
}

std::vector<SitemapEntry> sitemap_entries(DownLoad_Cls& kernel) {
    const std::string origin = site_origin(kernel);
    const Links links(kernel);
    // The two home pages come first; the article home's file name depends on the static or dynamic
    // page mode.
    std::vector<SitemapEntry> entries = {
        {origin + kernel.SetupDir, ""},
        {origin + kernel.SetupDir + (links.static_mode() ? "Article/Index.html" : "Article_Index.asp"), ""},
    };
    for (const Section* s : {&kSoftware, &kArticles}) {
        const auto categories = category_names(kernel, *s);
        for (const auto& [id, name] : categories) entries.push_back({origin + links.list(*s, id), ""});
        auto rs = kernel.Execute(std::string("select ") + s->record_id + ", " + s->record_category + ", " +
                                 s->record_time + " from " + s->records + " where isLock=0 order by " + s->record_id);
        for (; !rs->eof(); rs->MoveNext()) {
            const long category = rs->field(host::Variant(1L)).to_long();
            if (!categories.count(category)) continue;
            // lastmod is the first ten characters of the stored time, its date part.
            entries.push_back({origin + links.record(*s, category, rs->field(host::Variant(0L)).to_long()),
                               host::left_chars(rs->field(host::Variant(2L)).text(), 10)});
        }
    }
    return entries;
}

std::string sitemap_file(const std::vector<SitemapEntry>& entries) {
    std::string out = std::string(kXmlHead) + "<urlset xmlns=\"" + kSitemapNamespace + "\">\n";
    for (const auto& e : entries) {
        out += "<url>" + element("loc", e.address);
        // Only a lastmod of exactly ten characters is written, so an empty or short time adds no
        // element.
        if (e.lastmod.size() == 10) out += element("lastmod", e.lastmod);
        out += "</url>\n";
    }
    return out + "</urlset>\n";
}

std::string sitemap_index(const std::vector<std::string>& files) {
    std::string out = std::string(kXmlHead) + "<sitemapindex xmlns=\"" + kSitemapNamespace + "\">\n";
    for (const auto& f : files) out += "<sitemap>" + element("loc", f) + "</sitemap>\n";
    return out + "</sitemapindex>\n";
}

std::string sitemap_part_file(std::size_t k) { return "sitemap_" + std::to_string(k) + ".xml"; }

std::string sitemap_part_address(DownLoad_Cls& kernel, std::size_t k) {
    const std::string base = site_origin(kernel) + kernel.SetupDir;
    // In static mode each part is a written file; in dynamic mode the index page serves part k
    // through its query.
    return static_mode(kernel) ? base + sitemap_part_file(k) : base + "sitemap.xml?part=" + std::to_string(k);
}

std::string robots(DownLoad_Cls& kernel) {
    const std::string body = "User-agent: *\nDisallow: " + kernel.SetupDir +
                             "admin/\n\nSitemap: " + site_origin(kernel) + kernel.SetupDir + "sitemap.xml\n";
    // The mark line carries an HMAC of the body, letting robots_unchanged later tell the site's
    // own file from an edited one.
    return std::string(kRobotsMark) + " " + host::hmac_hex("robots.txt", body) + "\n" + body;
}

bool robots_unchanged(std::string_view text) {
    const auto line_end = text.find('\n');
    if (line_end == std::string_view::npos) return false;
    const std::string_view first = text.substr(0, line_end);
    if (!first.starts_with(kRobotsMark)) return false;
    const std::string mark(host::trim(first.substr(kRobotsMark.size())));
    // The HMAC is taken over everything after the first newline, so any change to the body, or to
    // the mark, makes this false and the file is left alone.
    return mark == host::hmac_hex("robots.txt", text.substr(line_end + 1));
}

}  // namespace orvane::publish
