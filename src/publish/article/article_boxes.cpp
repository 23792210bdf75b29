/*
 * Renders the article boxes as HTML. article_title_box fills a row template once per record of a
 * caller-supplied query. article_picture links the top article that has an image, ranked by hits
 * or by time. no_picture gives the fallback image. Database errors are swallowed by ignore_errors,
 * so a query that fails before its first row yields the box's empty text or the placeholder
 * instead of an exception.
 */
#include "publish/article/article_boxes.h"

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

namespace {

constexpr auto kTitle = escape::kind_of("OV_Article", "title");
constexpr auto kClassName = escape::kind_of("OV_Article", "ClassName");

}  // namespace

std::string article_title_box(const Variant& connection, DownLoad_Cls& kernel, const ArticleTitleBox& box) {
    const Links links(kernel);
    std::string html;
    ignore_errors([&] {
        // box.tail must begin with a space and supply the columns, table, condition and order;
        // box.count becomes the row limit, e.g. count 10 gives "select Top 10 id,...".
        auto rs = open_keyset(connection, kernel, "select Top " + std::to_string(box.count) + box.tail);
        for (; !rs->eof(); rs->MoveNext()) {
            const long classid = long_field(*rs, "classid");
            const std::string title = text_field(*rs, "Title"), class_name = text_field(*rs, "ClassName");
            const Variant time = raw_field(*rs, "InfoTime");
            const std::string hits = text_field(*rs, "Hits");
            // The row template is filled once per record: the title link replaces box.link_mark,
            // then the class link, the dates and the hits go in; titles are cut by gotTopic to
            // box.length and escaped.
            std::string r = host::replace_all(
                box.row, box.link_mark,
                "<A HREF='" + links.article(classid, long_field(*rs, "id")) + "' title='文章标题：" +
                    escape::attr(kTitle, title) + "<BR>更新时间：" + text_field(*rs, "InfoTime") + "<BR>浏览次数：" +
                    hits + "' class='TableLink'" + (box.new_window ? " target=_blank>" : ">") +
                    escape::text(kTitle, kernel.gotTopic(Variant(title), box.length)) + "</A>");
            r = host::replace_all(r, "{$ClassName}",
                                  "<A HREF='" + links.listing(classid) + "' title='" +
                                      escape::attr(kClassName, class_name) + "'>" +
                                      escape::text(kClassName, class_name) + "</A>");
            r = host::replace_all(r, "{$InfoTime}", date_mark(time, month_day(time)));
            r = host::replace_all(r, "{$ArticleHits}", hits);
            html += host::replace_all(r, "{$InfoDate}", date_mark(time, short_date(time)));
        }
    });
    // The empty text is used only when no row added anything.
    return html.empty() ? box.empty : html;
}

std::string article_picture(const Variant& connection, DownLoad_Cls& kernel, const std::string& kind,
                            const std::string& width, const std::string& height, const std::string& placeholder) {
    // Only the exact kind "Hits" sorts by hits; any other kind sorts by time, so the kind string
    // never reaches the SQL text.
    const std::string column = kind == "Hits" ? "Hits" : "InfoTime";
    const Links links(kernel);
    std::string html;
    ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              "select Top 1 id,classid,title,images from OV_Article where isLock = 0 And images <>'' "
                              "order by " + column + " desc, id desc");
        if (rs->eof()) return;
        const std::string image = escape::url(text_field(*rs, "images"));
        // An address that escape::url rejects comes back empty, and then the placeholder is
        // returned.
        if (image.empty()) return;
        html = "<A HREF='" + links.article(long_field(*rs, "classid"), long_field(*rs, "id")) + "' title='" +
               escape::attr(kTitle, text_field(*rs, "title")) + "' target=_blank><img src='" + image + "' width='" +
               width + "' height='" + height + "' border='0'></A>";
    });
    return html.empty() ? placeholder : html;
}

std::string no_picture(const DownLoad_Cls& kernel, const std::string& size) {
    // size is inserted verbatim, so it must begin with a space when it is not empty.
    return "<img src=\"" + kernel.SetupDir + "images/NoPic.jpg\"" + size + " border=0>";
}

}  // namespace orvane::publish
