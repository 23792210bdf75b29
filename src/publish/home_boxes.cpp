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

std::string statistic_box(const Variant& connection, DownLoad_Cls& kernel, const std::string& row) {
    const bool sql_server = kernel.isSqlDataBase == 1;
    const std::string soft_today = sql_server ? "datediff(d,SoftTime,GetDate())=0" : "softTime>=Date()";
    const std::string article_today = sql_server ? "datediff(d,infoTime,GetDate())=0" : "infoTime >= Date()";
    auto count = [&](const std::string& sql) { return counter(connection, kernel, sql); };
    const std::pair<const char*, std::function<std::string()>> counters[] = {
        {"{$AllSoft}", [&] { return count("Select count(SoftID) from OV_SoftInfo Where isLock=0"); }},
        {"{$DayUpdateSoft}", [&] { return count("Select count(SoftID) from OV_SoftInfo Where isLock=0 and " + soft_today); }},
        {"{$AllDownNum}", [&] { return count("Select sum(Hits) from OV_SoftInfo Where isLock=0"); }},
        {"{$AllSoftSize}",
         [&] {
             // Sizes are kept in KB; shown in GB with three decimals.
             double kb = 0;
             ignore_errors([&] { kb = Variant(count("Select sum(SoftSize) from OV_SoftInfo Where isLock=0")).to_double(); });
             return host::number_text(std::round(kb / 1024 / 1024 * 1000) / 1000);
         }},
        {"{$AllArticle}", [&] { return count("Select count(ID) from OV_Article Where isLock=0"); }},
        {"{$DayUpdateArt}", [&] { return count("Select count(ID) from OV_Article Where isLock=0 and " + article_today); }},
        {"{$AllArticleHits}", [&] { return count("Select sum(Hits) from OV_Article Where isLock=0"); }},
        {"{$AllUserNum}", [&] { return count("Select count(userid) from OV_User"); }},
    };
    std::string html = row;
    for (const auto& [name, value] : counters)
        if (html.find(name) != std::string::npos) html = host::replace_all(html, name, value());
    return html;
}

std::string message_box(const Variant& connection, DownLoad_Cls& kernel, long statid, long count, long length,
                        const std::string& row) {
    constexpr auto kTitle = escape::kind_of("OV_Message", "title");
    std::string html;
    ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              "select Top " + std::to_string(count) + " * from OV_Message where statid in (0, " +
                                  std::to_string(statid) + ") order by isTop desc, Postime desc, id desc");
        for (; !rs->eof(); rs->MoveNext()) {
            const std::string title = text_field(*rs, "title");
            const Variant time = raw_field(*rs, "Postime");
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
        if (i % per_row == per_row - 1) html += "</tr><tr>";
    }
    return html + " </TR>\r\n</TABLE>\r\n";
}

}  // namespace orvane::publish
