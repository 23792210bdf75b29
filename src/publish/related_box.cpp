#include "publish/related_box.h"

#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

std::string related_box(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                        const RelatedQuery& query) {
    if (query.count <= 0) return {};
    const std::string cleaned = host::left_chars(kernel.ChkKeyWord(host::Variant(query.title)), 4);
    // The trigram table needs three characters and no wildcard (shorter keys
    // are rare and read the record table).
    const bool indexed = host::char_count(cleaned) >= 3 && cleaned.find_first_of("%_") == std::string::npos;
    // The key and the record left out are bound where the engine plans a
    // bound pattern well (one statement for every page); otherwise the key is
    // written into the statement, so the engine plans it with the trigram index.
    const auto conn = connection.as<host::Connection>();
    const bool bind = conn && conn->session().plans_bound_patterns();
    std::vector<host::Variant> params;
    std::string pattern;
    if (bind) {
        pattern = "?";
        params.emplace_back("%" + cleaned + "%");
    } else {
        pattern = "'%" + kernel.checkStr(host::Variant(cleaned)) + "%'";
    }
    const std::string id = section.record_id, title = section.record_title, time = section.record_time;
    const std::string version = section.record_version;
    const std::string source =
        indexed ? std::string(section.title_trigrams) + " t cross join " + section.records + " r where t." + title +
                      " like " + pattern + " And r." + id + " = t.rowid"
                : std::string(section.records) + " r where r." + title + " like " + pattern;
    std::string sql = "select top " + std::to_string(query.count) + " r." + id + ",r." + section.record_category +
                      ",r." + title + (version.empty() ? "" : ",r." + version) + ",r.Hits,r." + time + " from " +
                      source;
    if (query.leave_out) {
        sql += " And r." + id + " <> " + (bind ? std::string("?") : std::to_string(query.leave_out));
        if (bind) params.emplace_back(query.leave_out);
    }
    sql += " And r.isLock = 0 order by " + (indexed ? std::string("t.rowid") : "r." + id) + " desc";

    const Links links(kernel);
    const RelatedRow& look = section.related;
    auto rs = open_keyset(connection, kernel, sql, params);
    std::string html;
    for (; !rs->eof(); rs->MoveNext()) {
        const std::string name = text_field(*rs, title.c_str()) + (version.empty() ? "" : text_field(*rs, version.c_str()));
        const std::string hits = text_field(*rs, "Hits");
        html += query.row;
        html = host::replace_all(html, look.hits, hits);
        html = host::replace_all(html, look.time, month_day(raw_field(*rs, time.c_str())));
        html = host::replace_all(
            html, look.link,
            "<A HREF='" + links.record(section, long_field(*rs, section.record_category), long_field(*rs, id.c_str())) +
                "' title='" + look.title_label + escape::attr(section.title_kind, name) + "<BR>更新时间: " +
                text_field(*rs, time.c_str()) + "<BR>" + look.hits_label + hits + "'" +
                (query.link_class.empty() ? "" : " class='" + query.link_class + "'") + " target=_blank>" +
                escape::text(section.title_kind, kernel.gotTopic(host::Variant(name), query.length)) + "</A>");
    }
    return html;
}

}  // namespace orvane::publish
