// Create_SoftIndex: the blocks of the home page. Every list shown to
// visitors leaves out the recycle bin (isLock = 1), and so do the counters.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/home_boxes.h"
#include "publish/record_reader.h"
#include "publish/software/create_soft_index.h"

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
constexpr long kBoxRows = 10, kTitleLength = 24, kPictures = 6;

using escape::kind_of;
constexpr auto kName = kind_of("OV_SoftInfo", "SoftName");  // name and version alike
// In dynamic mode the sort links' titles escape the software name under kName instead of the sort
// name under this kind.
constexpr auto kSortName = kind_of("OV_SoftInfo", "SortName");
constexpr auto kArticleTitle = kind_of("OV_Article", "title");
constexpr auto kClassName = kind_of("OV_Article", "ClassName");

}  // namespace

// ---- software and article blocks --------------------------------------------

struct Create_SoftIndex::SoftBox {
    // Begins with a space and holds the column list, table, filter and order; the row count is
    // inserted in front of it.
    const char* tail;  // after "select Top n"
    // Returned when no row produced HTML, which also covers a failed query.
    const char* empty;
    // When set, a row whose isTop is 1 has its name link wrapped in red.
    bool top_in_red;
};

std::string Create_SoftIndex::soft_box(const SoftBox& box) {
    // Count, title length and row template come from mainset 22, 23 and 24. An empty 22 falls back
    // to kBoxRows, giving "select Top 10 softid,...". Each record fills its own copy of the row
    // template, and the copies are joined in query order.
    const long count = positive_count(main_set(22), kBoxRows);
    const long length = positive_count(main_set(23), kTitleLength);
    const std::string row = main_set(24);
    const publish::Links links(*kernel);
    std::string html;
    ignore_errors([&] {
        auto rs = query("select Top " + std::to_string(count) + box.tail);
        for (; !rs->eof(); rs->MoveNext()) {
            const long sortid = long_field(*rs, "sortid");
            const std::string name = text_field(*rs, "SoftName") + text_field(*rs, "SoftVer");
            const std::string sort_name = text_field(*rs, "SortName");
            const Variant time = raw_field(*rs, "SoftTime");
            std::string link = "<A HREF='" + links.soft(sortid, long_field(*rs, "softid")) + "' title='" +
                               escape::attr(kName, name) + "' class='TableLink'>" +
                               escape::text(kName, kernel->gotTopic(Variant(name), length)) + "</A>";
            if (box.top_in_red && long_field(*rs, "isTop") == 1) link = "<FONT color=red>" + link + "</Font>";
            std::string r = host::replace_all(row, "{$SoftName}", link);
            r = host::replace_all(r, "{$SortName}",
                                  "<A HREF='" + links.sorting(sortid) + "' title='" +
                                      (links.static_mode() ? escape::attr(kSortName, sort_name) : escape::attr(kName, name)) +
                                      "'>" + escape::text(kSortName, sort_name) + "</A>");
            // {$SoftTime} gets the month and day, and {$SoftDate} gets the short date. Both pass
            // through date_mark with the same time value.
            r = host::replace_all(r, "{$SoftTime}", date_mark(time, publish::month_day(time)));
            r = host::replace_all(r, "{$SoftHits}", text_field(*rs, "Hits"));
            r = host::replace_all(r, "{$SoftDate}", date_mark(time, publish::short_date(time)));
            html += r;
        }
    });
    // Rows filled before a failing MoveNext are kept, because ignore_errors only stops the loop.
    return html.empty() ? box.empty : html;
}

std::string Create_SoftIndex::DayNewSoftBox() {
    // Newest first, with softid breaking ties between equal times.
    static const SoftBox box{" softid,sortid,SoftName, SoftVer,SortName,SoftTime,Hits from OV_SoftInfo where isLock = 0 "
                             "order by SoftTime desc, softid desc",
                             "还没有更新软件!", false};
    return soft_box(box);
}

std::string Create_SoftIndex::CommendSoftBox() {
    // Only recommended software, pinned rows first, then newest. Only this box marks pinned rows
    // in red.
    static const SoftBox box{" softid,sortid,SoftName, SoftVer,SortName,SoftTime,Hits,isTop from OV_SoftInfo where "
                             "isLock = 0 And isCommend = 1 order by isTop desc, SoftTime desc, softid desc",
                             "还没有推荐软件!", true};
    return soft_box(box);
}

struct Create_SoftIndex::ArticleBox {
    const char* tail;
    const char* empty;
};

std::string Create_SoftIndex::article_box(const ArticleBox& box) {
    // Articles take their count, length and row template from mainset 19, 20 and 21, and their
    // title links open in a new window.
    const long count = positive_count(main_set(19), kBoxRows);
    const long length = positive_count(main_set(20), kTitleLength);
    const std::string row = main_set(21);
    const publish::Links links(*kernel);
    std::string html;
    ignore_errors([&] {
        auto rs = query("select Top " + std::to_string(count) + box.tail);
        for (; !rs->eof(); rs->MoveNext()) {
            const long classid = long_field(*rs, "classid");
            const std::string title = text_field(*rs, "Title"), class_name = text_field(*rs, "ClassName");
            const Variant time = raw_field(*rs, "InfoTime");
            std::string r = host::replace_all(
                row, "{$ArticleTitle}",
                "<A HREF='" + links.article(classid, long_field(*rs, "id")) + "' title='" +
                    escape::attr(kArticleTitle, title) + "' class='TableLink' target=_blank>" +
                    escape::text(kArticleTitle, kernel->gotTopic(Variant(title), length)) + "</A>");
            r = host::replace_all(r, "{$ClassName}",
                                  "<A HREF='" + links.listing(classid) + "' title='" + escape::attr(kClassName, class_name) +
                                      "'>" + escape::text(kClassName, class_name) + "</A>");
            r = host::replace_all(r, "{$InfoTime}", date_mark(time, publish::month_day(time)));
            r = host::replace_all(r, "{$ArticleHits}", text_field(*rs, "Hits"));
            r = host::replace_all(r, "{$InfoDate}", date_mark(time, publish::short_date(time)));
            html += r;
        }
    });
    return html.empty() ? box.empty : html;
}

std::string Create_SoftIndex::NewArticleBox() {
    static const ArticleBox box{" id,classid,Title, ClassName,InfoTime,Hits from OV_Article where isLock = 0 order by "
                                "InfoTime desc, id desc",
                                "还没有最新文章!"};
    return article_box(box);
}

std::string Create_SoftIndex::BestArticleBox() {
    // isTop is selected and ordered on, but article_box never marks it.
    static const ArticleBox box{" id,classid,Title, ClassName,InfoTime,Hits,isTop from OV_Article where isLock = 0 And "
                                "isCommend = 1 order by isTop desc, InfoTime desc, id desc",
                                "还没有推荐文章!"};
    return article_box(box);
}

// ---- announcements and pictures ---------------------------------------------

std::string Create_SoftIndex::MessageBox(long statid) {
    // Announcements for the given statid use mainset 25 and 26 for count and title length, with
    // the same defaults as the other boxes, and mainset 27 as their template.
    return publish::message_box(Conn, *kernel, statid, positive_count(main_set(25), kBoxRows),
                                positive_count(main_set(26), kTitleLength), main_set(27));
}

std::string Create_SoftIndex::ImageBox() {
    // TempSet 0 and 1 give the picture count and name length. TempSet 3 is the template for one
    // picture, TempSet 2 and 4 wrap the strip, and TempSet 13 and 14 give the size.
    const long count = positive_count(temp_set(0), kPictures);
    const long length = positive_count(temp_set(1), kTitleLength);
    // This closes the quote left open by "src='", so it must follow an image address directly,
    // both in each item and in the fallback.
    const std::string size = "' width='" + temp_set(13) + "' height='" + temp_set(14) + "' border='0'>";
    const std::string item = temp_set(3);
    const publish::Links links(*kernel);
    std::string html;
    ignore_errors([&] {
        auto rs = query("select Top " + std::to_string(count) +
                        " softid,sortid,SoftName,SoftVer,SoftImg from OV_SoftInfo where isLock = 0 And SoftImg <>'' "
                        "order by SoftTime desc, softid desc");
        for (; !rs->eof(); rs->MoveNext()) {
            // A picture whose address may not be linked is left out.
            const std::string image = escape::url(text_field(*rs, "SoftImg"));
            // Skipped rows still count toward Top n. If Top 6 returns two addresses that may not
            // be linked, only four pictures are shown.
            if (image.empty()) continue;
            const std::string name = text_field(*rs, "SoftName") + text_field(*rs, "SoftVer");
            const std::string open =
                "<A HREF='" + links.soft(long_field(*rs, "sortid"), long_field(*rs, "softid")) + "' title='" +
                escape::attr(kName, name) + "' target=_blank>";
            std::string r = host::replace_all(item, "{$SoftImage}", open + "<img src='" + image + size + "</A>");
            html += host::replace_all(r, "{$SoftName}",
                                      open + escape::text(kName, kernel->gotTopic(Variant(name), length)) + "</A>");
        }
    });
    // The fallback is the bare placeholder image, without the TempSet 2 and 4 wrapper.
    if (html.empty()) return "<img src='" + kernel->SetupDir + "images/NoPic.jpg" + size;
    return temp_set(2) + html + temp_set(4);
}

// ---- software-type blocks -----------------------------------------------------

std::string Create_SoftIndex::SoftTypeBox() {
    // TempSet 5 and 6 give rows and name length per type, and TempSet 7, 8 and 9 give each block's
    // head, row and foot.
    const long count = positive_count(temp_set(5), kBoxRows);
    const long length = positive_count(temp_set(6), kTitleLength);
    // Blocks per table row; an empty or broken slot means two.
    const long per_row = positive_count(temp_set(12), 2);
    const std::string head = temp_set(7), row = temp_set(8), foot = temp_set(9);
    const publish::Links links(*kernel);
    const std::string dir = kernel->SetupDir;

    // type_table lays out one block per type with per_row blocks per row, calling this builder
    // with each type and its number i.
    return publish::type_table(publish::soft_types(*kernel), per_row, [&](long i, const std::string& type) {
        // {$ListCount} alternates "2" for odd i and "1" for even i.
        std::string block = host::replace_all(head, "{$ListCount}", i % 2 ? "2" : "1");
        // In static mode the link points at Software/Latenew{i}.html, numbered by this same i. In
        // dynamic mode it passes the type name as ?type=.
        block = host::replace_all(block, "{$SoftTypeUrl}",
                                  links.static_mode() ? dir + "Software/Latenew" + std::to_string(i) + ".html"
                                                      : dir + "Latenew.Asp?type=" + type);
        block = host::replace_all(block, "{$TypeName}", type);
        block = host::replace_all(block, "{$Number}", std::to_string(i));
        std::string rows;
        ignore_errors([&] {
            // The type goes through checkStr before it is placed inside the quoted literal, and
            // the type's software is listed newest first.
            auto rs = query("SELECT top " + std::to_string(count) +
                            " SoftID,sortid,SoftName,SoftVer,SortName,SoftType,SoftTime,Hits FROM OV_SoftInfo where "
                            "isLock=0 and SoftType='" + kernel->checkStr(Variant(type)) +
                            "' order by SoftTime desc,SoftID desc");
            for (; !rs->eof(); rs->MoveNext()) {
                const long sortid = long_field(*rs, "sortid");
                const std::string name = text_field(*rs, "SoftName") + text_field(*rs, "SoftVer");
                const std::string sort_name = text_field(*rs, "SortName"), hits = text_field(*rs, "Hits");
                const Variant time = raw_field(*rs, "SoftTime");
                std::string r = host::replace_all(row, "{$SoftHits}", hits);
                r = host::replace_all(
                    r, "{$SoftName}",
                    "<A HREF='" + links.soft(sortid, long_field(*rs, "SoftID")) + "' title='软件名称:" +
                        (links.static_mode() ? " " : "") + escape::attr(kName, name) + "<BR>更新时间: " +
                        text_field(*rs, "SoftTime") + "<BR>下载次数: " + hits + "' class='TableLink' target=_blank>" +
                        escape::text(kName, kernel->gotTopic(Variant(name), length)) + "</A>");
                r = host::replace_all(r, "{$SortName}",
                                      "<A HREF='" + links.sorting(sortid) + "' title='" +
                                          (links.static_mode() ? escape::attr(kSortName, sort_name)
                                                               : escape::attr(kName, name)) +
                                          "'>" + escape::text(kSortName, sort_name) + "</A>");
                r = host::replace_all(r, "{$SoftTime}", date_mark(time, publish::month_day(time)));
                rows += host::replace_all(r, "{$SoftDate}", date_mark(time, publish::short_date(time)));
            }
        });
        // Each type gets its own block even when it has no software, showing a fixed notice
        // between head and foot.
        return block + (rows.empty() ? "<p align=center>还没有任何软件！</p>" : rows) + foot;
    });
}

// ---- counters ------------------------------------------------------------------

std::string Create_SoftIndex::StatisticBox() { return publish::statistic_box(Conn, *kernel, main_set(12)); }

}  // namespace orvane
