#include "publish/related_box.h"

#include <vector>

#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "publish/content_cache.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

namespace {

// What a row of the box shows of one record.
struct RelatedRecord {
    long id = 0, category = 0;
    std::string name, hits, time_text;
    host::Variant time;
};
using RelatedRecords = std::vector<RelatedRecord>;

// The newest `count` published records whose title holds `key`.
RelatedRecords read_related(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                            const std::string& key, long count) {
    // The trigram table needs three characters and no wildcard (shorter keys
    // are rare and read the record table).
    const bool indexed = host::char_count(key) >= 3 && key.find_first_of("%_") == std::string::npos;
    std::vector<host::Variant> params;
    const std::string pattern = LikePattern(connection, kernel, key).in(params);
    const std::string id = section.record_id, title = section.record_title, time = section.record_time;
    const std::string version = section.record_version;
    const std::string source =
        indexed ? std::string(section.title_trigrams) + " t cross join " + section.records + " r where t." + title +
                      " like " + pattern + " And r." + id + " = t.rowid"
                : std::string(section.records) + " r where r." + title + " like " + pattern;
    const std::string sql = "select top " + std::to_string(count) + " r." + id + ",r." + section.record_category +
                            ",r." + title + (version.empty() ? "" : ",r." + version) + ",r.Hits,r." + time +
                            " from " + source + " And r.isLock = 0 order by " +
                            (indexed ? std::string("t.rowid") : "r." + id) + " desc";
    RelatedRecords records;
    auto rs = open_keyset(connection, kernel, sql, params);
    for (; !rs->eof(); rs->MoveNext())
        records.push_back({long_field(*rs, id.c_str()), long_field(*rs, section.record_category),
                           text_field(*rs, title.c_str()) + (version.empty() ? "" : text_field(*rs, version.c_str())),
                           text_field(*rs, "Hits"), text_field(*rs, time.c_str()), raw_field(*rs, time.c_str())});
    return records;
}

}  // namespace

std::string related_box(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                        const RelatedQuery& query) {
    if (query.count <= 0) return {};
    const std::string key = host::left_chars(kernel.ChkKeyWord(host::Variant(query.title)), 4);
    // One more than shown, so the box stays full without the page's own
    // record: the rows are the same for every page of the key, and a public
    // page keeps them (briefly: they show hits).
    const long wanted = query.count + 1;
    const auto records = kept<RelatedRecords>(
        kernel, "Related_" + std::string(section.records) + "_" + std::to_string(wanted) + "_" + key,
        [&] { return read_related(connection, kernel, section, key, wanted); }, Keep::Briefly);

    const Links links(kernel);
    const RelatedRow& look = section.related;
    std::string html;
    long shown = 0;
    for (const RelatedRecord& r : *records) {
        if (r.id == query.leave_out || shown == query.count) continue;
        ++shown;
        html += query.row;
        html = host::replace_all(html, look.hits, r.hits);
        html = host::replace_all(html, look.time, month_day(r.time));
        html = host::replace_all(
            html, look.link,
            "<A HREF='" + links.record(section, r.category, r.id) + "' title='" + look.title_label +
                escape::attr(section.title_kind, r.name) + "<BR>更新时间: " + r.time_text + "<BR>" +
                look.hits_label + r.hits + "'" + (query.link_class.empty() ? "" : " class='" + query.link_class + "'") +
                " target=_blank>" +
                escape::text(section.title_kind, kernel.gotTopic(host::Variant(r.name), query.length)) + "</A>");
    }
    return html;
}

}  // namespace orvane::publish
