// Create_ArticleIndex: the boxes of the article home page. No list shown to
// visitors holds an article in the recycle bin (isLock = 1), the type blocks
// included, and the counters leave it out too.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/article_boxes.h"
#include "publish/article/create_article_index.h"
#include "publish/home_boxes.h"
#include "publish/list_navigation.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::date_mark;
using publish::long_field;
using publish::raw_field;
using publish::text_field;

namespace {

// Counts and lengths the template gives, with a default for a slot that
// holds no positive whole number.
constexpr long kBoxRows = 10, kTitleLength = 24, kPictures = 6, kBlocksPerRow = 2;

constexpr auto kTitle = escape::kind_of("OV_Article", "title");
constexpr auto kClassName = escape::kind_of("OV_Article", "ClassName");
// The types come from a setting and are shown as plain text.
constexpr auto kType = escape::kind_of("OV_Article", "ArticleType");

}  // namespace

// ---- boxes of linked titles ------------------------------------------------------

std::string Create_ArticleIndex::NewArticleBox() {
    // Newest articles: the count, the title length and the row template come from main slots,
    // defaulting to 10 rows and 24 units when a slot holds no positive number; the tail starts
    // with a space so that it follows "select Top n".
    return publish::article_title_box(Conn, *kernel, {positive_count(main_set(19), kBoxRows), positive_count(main_set(20), kTitleLength), main_set(21),
                      "{$ArticleTitle}",
                      " id,classid,Title, ClassName,InfoTime,Hits from OV_Article where isLock = 0 order by InfoTime "
                      "desc, id desc",
                      "还没有最新文章!", false});
}

std::string Create_ArticleIndex::HomeBestBox() {
    // Recommended articles only (isCommend = 1), pinned ones (isTop) first, then the newest; the
    // row template's {$BestTopic} takes the link.
    return publish::article_title_box(Conn, *kernel, {positive_count(temp_set(14), kBoxRows), positive_count(temp_set(15), kTitleLength), temp_set(16),
                      "{$BestTopic}",
                      " id,classid,Title, ClassName,InfoTime,Hits,isTop from OV_Article where isLock = 0 And isCommend "
                      "= 1 order by isTop desc, InfoTime desc, id desc",
                      "还没有推荐文章!", false});
}

std::string Create_ArticleIndex::HomePicBox() {
    // Picture articles (isImg = 1), newest first, with {$Topic} as the link marker.
    return publish::article_title_box(Conn, *kernel, {positive_count(temp_set(17), kBoxRows), positive_count(temp_set(18), kTitleLength), temp_set(19),
                      "{$Topic}",
                      " id,classid,Title, ClassName,InfoTime,Hits from OV_Article where isLock = 0 And isImg = 1 order "
                      "by InfoTime desc, id desc",
                      "还没有图文信息!", false});
}

// ---- announcements and counters ----------------------------------------------

std::string Create_ArticleIndex::MessageBox(long statid) {
    // statid picks the announcements; the first three template slots give the count, the title
    // length and the row.
    return publish::message_box(Conn, *kernel, statid, positive_count(temp_set(0), kBoxRows),
                                positive_count(temp_set(1), kTitleLength), temp_set(2));
}

// The counters' row template comes from a main slot; the counting is done in statistic_box.
std::string Create_ArticleIndex::StatisticBox() { return publish::statistic_box(Conn, *kernel, main_set(12)); }

// ---- article-type blocks -------------------------------------------------------

std::string Create_ArticleIndex::ArticleTypeBox() {
    // Each type block has its own count, title length, blocks per row and head, row and foot
    // templates, all taken from template slots.
    const long count = positive_count(temp_set(3), kBoxRows);
    const long length = positive_count(temp_set(4), kTitleLength);
    const long per_row = positive_count(temp_set(5), kBlocksPerRow);
    const std::string head = temp_set(6), row = temp_set(7), foot = temp_set(8);
    const publish::Links links(*kernel);
    const std::string dir = kernel->SetupDir;

    // setting_types reads the type list from the kernel's settings; type_table lays the blocks out
    // per_row to a row and calls back with each type's index i and name.
    return publish::type_table(publish::setting_types(*kernel, 36), per_row, [&](long i, const std::string& type) {
        // {$ListCount} follows the index parity: odd i gives "2" and even i gives "1", so i = 3
        // gives "2".
        std::string block = host::replace_all(head, "{$ListCount}", i % 2 ? "2" : "1");
        block = host::replace_all(block, "{$TypeName}", escape::text(kType, type));
        // In static mode the link uses the index (type 3 → Article/NewArticle3.html); in dynamic
        // mode it carries the url-encoded type name.
        block = host::replace_all(block, "{$ArticleTypeUrl}",
                                  links.static_mode() ? dir + "Article/NewArticle" + std::to_string(i) + ".html"
                                                      : dir + "NewArticle.Asp?type=" + host::url_encode(type));
        block = host::replace_all(block, "{$Number}", std::to_string(i));
        std::string rows;
        ignore_errors([&] {
            auto rs = publish::open_keyset(Conn, *kernel,
                                           "SELECT top " + std::to_string(count) +
                                               " ID,Classid,Title,ClassName,ArticleType,InfoTime,Hits FROM OV_Article "
                                               "where isLock=0 and ArticleType='" + kernel->checkStr(Variant(type)) +
                                               "' order by InfoTime desc,ID desc");
            // A query that fails before its first row leaves rows empty, so the block shows the
            // no-articles notice.
            for (; !rs->eof(); rs->MoveNext()) {
                const long classid = long_field(*rs, "Classid");
                const std::string title = text_field(*rs, "Title"), class_name = text_field(*rs, "ClassName");
                const Variant time = raw_field(*rs, "InfoTime");
                // Each row's title link carries a tooltip with the full escaped title, the time
                // and the hits; in static mode a space follows the title label.
                std::string r = host::replace_all(
                    row, "{$Topic}",
                    "<A HREF='" + links.article(classid, long_field(*rs, "ID")) + "' title='文章标题:" +
                        (links.static_mode() ? " " : "") + escape::attr(kTitle, title) + "<BR>更新时间: " +
                        text_field(*rs, "InfoTime") + "<BR>浏览次数: " + text_field(*rs, "Hits") +
                        "' class='TableLink' target=_blank>" +
                        escape::text(kTitle, kernel->gotTopic(Variant(title), length)) + "</A>");
                r = host::replace_all(r, "{$ClassName}",
                                      "<A HREF='" + links.listing(classid) + "' title='" +
                                          escape::attr(kClassName, class_name) + "'>" +
                                          escape::text(kClassName, class_name) + "</A>");
                r = host::replace_all(r, "{$InfoTime}", date_mark(time, publish::month_day(time)));
                rows += host::replace_all(r, "{$InfoDate}", date_mark(time, publish::short_date(time)));
            }
        });
        // A type with no rows still gets its head and foot, with the notice between them.
        return block + (rows.empty() ? "<p align=center>还没有任何文章！</p>" : rows) + foot;
    });
}

// ---- pictures ----------------------------------------------------------------------

// The newest ("InfoTime") or the most read ("Hits") picture; the placeholder
// picture when there is none, or when its address may not be linked.
std::string Create_ArticleIndex::HomePicture(const std::string& kind) {
    // Width and height come from the same two template slots that ImageBox uses; this placeholder
    // has no size attributes.
    return publish::article_picture(Conn, *kernel, kind, temp_set(20), temp_set(21), publish::no_picture(*kernel, ""));
}

std::string Create_ArticleIndex::ImageBox() {
    // Picture strip: the count defaults to 6 and the title length to 24.
    const long count = positive_count(temp_set(9), kPictures);
    const long length = positive_count(temp_set(10), kTitleLength);
    // The size tail closes the img tag's src quote, so it is appended directly after the escaped
    // address.
    const std::string size = "' width='" + temp_set(20) + "' height='" + temp_set(21) + "' border='0'>";
    const std::string item = temp_set(12);
    const publish::Links links(*kernel);
    std::string html;
    ignore_errors([&] {
        auto rs = publish::open_keyset(Conn, *kernel,
                                       "select Top " + std::to_string(count) +
                                           " id,ClassID,title,images from OV_Article where isLock = 0 And images <>'' "
                                           "order by InfoTime desc, id desc");
        for (; !rs->eof(); rs->MoveNext()) {
            // A picture whose address may not be linked is left out.
            const std::string image = escape::url(text_field(*rs, "images"));
            // Skipped rows still count toward the Top n limit, so fewer than count pictures may be
            // shown.
            if (image.empty()) continue;
            const std::string title = text_field(*rs, "title");
            const std::string open = "<A HREF='" + links.article(long_field(*rs, "ClassID"), long_field(*rs, "id")) +
                                     "' title='" + escape::attr(kTitle, title) + "' target=_blank>";
            // Both the picture and the cut title link to the article, each with its own closing
            // tag.
            std::string r = host::replace_all(item, "{$Images}", open + "<img src='" + image + size + "</A>");
            html += host::replace_all(r, "{$Topic}",
                                      open + escape::text(kTitle, kernel->gotTopic(Variant(title), length)) + "</A>");
        }
    });
    // With no usable picture, the head and foot slots are dropped and a single sized placeholder
    // image is returned.
    if (html.empty()) return "<img src=\"" + kernel->SetupDir + "images/NoPic.jpg\" width='" + temp_set(20) +
                             "' height='" + temp_set(21) + "' border=0>";
    // Otherwise the rows are wrapped in the head and foot template slots.
    return temp_set(11) + html + temp_set(13);
}

}  // namespace orvane
