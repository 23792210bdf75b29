// Create_Listing: the pieces of a listing page (frame, category path, boxes,
// list rows, page bars) and the writing of one category's static pages.
#include <algorithm>
#include <functional>
#include <utility>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/article_boxes.h"
#include "publish/article/create_listing.h"
#include "publish/category_box.h"
#include "publish/category_scope.h"
#include "publish/content_cache.h"
#include "publish/list_navigation.h"
#include "publish/listing_writer.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::nonzero;
using publish::raw_field;
using publish::text_field;

namespace {

constexpr auto kTitle = escape::kind_of("OV_Article", "title");
constexpr auto kClassName = escape::kind_of("OV_Class", "ClassName");
// The unit of the article count in the page bars: static and dynamic pages.
constexpr const char* kStaticUnit = "个";
constexpr const char* kDynamicUnit = "篇";
constexpr const char* kNoArticle = "<p align=center>还没有找到任何文章！</p>";

// The columns a list row shows.
constexpr const char* kListColumns = "ID,classid,Title,InfoTime,Hits,isTop,isCommend";

}  // namespace

const Create_Listing::ListSlots& Create_Listing::list_slots() {
    if (!list_slots_) list_slots_ = ListSlots{temp_set(12), temp_set(13), temp_set(14), temp_set(15), temp_set(16)};
    return *list_slots_;
}

// Built at the first page of the object's run and kept for every page after
// (and, on the public page, for the requests after while the content stays
// as it was: they show hits and today marks, so only briefly).
const Create_Listing::RunBoxes& Create_Listing::run_boxes() {
    if (!run_boxes_)
        run_boxes_ = publish::kept<RunBoxes>(*kernel, "ListingBoxes_" + kernel->skinid.text(),
                                             [&] { return make_run_boxes(); }, publish::Keep::Briefly);
    return *run_boxes_;
}

Create_Listing::RunBoxes Create_Listing::make_run_boxes() {
    auto count = [&](std::int16_t i) { return positive_count(temp_set(i), kDefaultBoxRows); };
    auto length = [&](std::int16_t i) { return positive_count(temp_set(i), kDefaultTitleLength); };
    const std::string width = temp_set(18), height = temp_set(19);
    const std::string no_picture = publish::no_picture(*kernel, " width='" + width + "' height='" + height + "'");
    return RunBoxes{
        publish::article_title_box(Conn, *kernel,
                                   {count(4), length(5), temp_set(6), "{$BestTopic}",
                                    " id,classid,Title, ClassName,InfoTime,Hits,isTop from OV_Article where isLock = 0 "
                                    "And isCommend = 1 order by isTop desc, InfoTime desc, id desc",
                                    "还没有推荐文章!", true}),
        publish::article_title_box(Conn, *kernel,
                                   {count(7), length(8), temp_set(9), "{$Topic}",
                                    " id,classid,Title, ClassName,InfoTime,Hits from OV_Article where isLock = 0 And "
                                    "isImg = 1 order by InfoTime desc, id desc",
                                    "还没有图文信息!", true}),
        publish::article_picture(Conn, *kernel, "InfoTime", width, height, no_picture),
        publish::article_picture(Conn, *kernel, "Hits", width, height, no_picture),
    };
}

// The page around the list; "{$ArticleList}" and the advertisements are left
// for the caller. The dynamic page links home to the dynamic home page and
// has the dynamic top menu whatever the page mode.
std::string Create_Listing::frame(const Category* category, bool dynamic_page) {
    const std::string home = "<A HREF='" + kernel->SetupDir +
                             (dynamic_page ? "Article_Index.Asp'>" : "Article/Index.html'>") + temp_set(10) + "</A>→";
    const std::string caption = category ? escape::text(kClassName, category->name) : temp_set(11);
    std::string page = host::replace_all(publish::assemble_skeleton(*kernel, 3), "{$NavMenu}",
                                         publish::slot([&] { return kernel->ClassMenu.text(); }));
    if (dynamic_page) page = host::replace_all(page, "{$TopMeun}", publish::slot([&] { return kernel->mainset(10); }));
    page = publish::fill_frame(std::move(page), *kernel);
    using Self = Create_Listing;
    // In the order they are replaced; each piece is built only when the
    // template asks for it.
    const std::pair<const char*, std::function<std::string(Self&)>> pieces[] = {
        {"{$NowStats}", [&](Self& s) { return home + (category ? s.ListPathLinks(*category) : caption); }},
        {"{$Title}", [&](Self&) { return caption; }},
        {"{$ClassID}", [&](Self&) { return category ? std::to_string(category->id) : std::string(); }},
        {"{$ArticleClass}", [&](Self& s) { return s.ClassBox(category); }},
        {"{$BestArticle}", [](Self& s) { return s.run_boxes().best; }},
        {"{$PicNews}", [](Self& s) { return s.run_boxes().pictures; }},
        {"{$NewPic}", [](Self& s) { return s.run_boxes().newest; }},
        {"{$HotPic}", [](Self& s) { return s.run_boxes().hottest; }},
    };
    for (const auto& [name, build] : pieces)
        if (page.find(name) != std::string::npos) page = host::replace_all(page, name, build(*this));
    return page;
}

// One article row; `sequence` is its place in the whole list. The title
// links to the article page in the folder of the article's own category.
std::string Create_Listing::list_row(const host::Recordset& rs, const publish::Links& links, long sequence) {
    const ListSlots& slots = list_slots();
    const std::string dir = kernel->SetupDir;
    const Variant time = raw_field(rs, "InfoTime");
    const std::pair<const char*, std::string> values[] = {
        {"{$Title}", "<A HREF='" + links.article(long_field(rs, "classid"), long_field(rs, "ID")) + "'>" +
                         escape::text(kTitle, host::trim(text_field(rs, "Title"))) + "</a> "},
        {"{$InfoTime}", publish::today_mark(time, publish::short_date(time))},
        {"{$Hits}", std::to_string(long_field(rs, "Hits"))},
        {"{$Commend}", nonzero(raw_field(rs, "isCommend")) ? slots.commend : std::string()},
        {"{$Icon}", nonzero(raw_field(rs, "isTop")) ? "<img src='" + dir + "images/isTop.gif' align='absmiddle'>"
                                                    : "<img src='" + publish::skin_pictures(*kernel) + "icon2.gif' align='absmiddle'>"},
        {"{$Sequence}", std::to_string(sequence)},
    };
    std::string row = slots.row;
    for (const auto& [placeholder, value] : values)
        if (row.find(placeholder) != std::string::npos) row = host::replace_all(row, placeholder, value);
    return row;
}

// The category path links to the first page of each category's date order
// on the static pages, to the same page of the other category on the dynamic one.
std::string Create_Listing::ListPathLinks(const Category& category) {
    const publish::Links links(*kernel);
    return publish::category_path(Conn, *kernel, publish::kArticles, category, [&](long id) {
        return links.static_mode() ? links.listing(id) : "?classid=" + std::to_string(id);
    });
}

std::string Create_Listing::ClassBox(const Category* category) {
    const publish::Links links(*kernel);
    return publish::category_box(Conn, *kernel, publish::kArticles, category, {temp_set(1), temp_set(2), temp_set(3)},
                                 [&](long id) {
                                     return links.static_mode() ? links.listing(id) : "?classid=" + std::to_string(id);
                                 });
}

// One page of the dynamic listing, read directly at its position.
std::string Create_Listing::ArticleListHtml(const Category* category, const Order& order, long page) {
    const ListSlots& slots = list_slots();
    const auto scope = publish::counted_scope(Conn, *kernel, publish::kArticles, category);
    const long count = scope.count;
    const long n = publish::page_count(count, per_page_);
    const long p = std::clamp(page, 1L, std::max(n, 1L));
    std::string list;
    if (count == 0) {
        list = kNoArticle;
    } else {
        list = host::replace_all(static_mode() ? slots.head_static : slots.head_dynamic, "{$ClassID}", page_classid_);
        const publish::Links links(*kernel);
        ignore_errors([&] {
            auto rs = publish::open_keyset(Conn, *kernel,
                                           std::string("select ") + kListColumns + " from OV_Article " +
                                               scope.condition + " order by isTop Desc, " + order.column +
                                               " Desc, ID Desc limit " + std::to_string(per_page_) + " offset " +
                                               std::to_string((p - 1) * per_page_));
            long sequence = (p - 1) * per_page_ + 1;
            for (; !rs->eof(); rs->MoveNext()) list += list_row(*rs, links, sequence++);
        });
        const std::string caption = category ? escape::text(kClassName, category->name) : temp_set(11);
        list += host::replace_all(slots.foot, "{$ShowPage}",
                                  publish::dynamic_category_bar("classid=" + page_classid_ + "&order=" + order.keyword,
                                                                caption, kDynamicUnit, p, n, count) +
                                      "\r\n");
    }
    return list;
}

// ---- static pages ----------------------------------------------------------

publish::ListOutcome Create_Listing::CreateClassListing(long classid, std::span<const Order> orders,
                                                        publish::RunReport& report, const std::set<long>* stale_rows) {
    const auto category = publish::read_category(Conn, *kernel, publish::kArticles, classid);
    if (!category) return publish::ListOutcome::Missing;
    CreateListFolder(classid);
    // The frame is the same in every order.
    const std::string page = ads_->fill(frame(&*category, false));
    bool written = true;
    for (const Order& order : orders) written = write_order_pages(*category, page, order, report, stale_rows) && written;
    return written ? publish::ListOutcome::Written : publish::ListOutcome::NotWritten;
}

bool Create_Listing::write_order_pages(const Category& category, const std::string& frame_page, const Order& order,
                                       publish::RunReport& report, const std::set<long>* stale_rows) {
    const publish::SplitText page(frame_page, "{$ArticleList}");
    std::string rest;
    if (ignore_errors([&] {
            rest = " from OV_Article " + publish::scope_condition(Conn, *kernel, publish::kArticles, &category) +
                   " order by isTop Desc, " + order.column + " Desc, ID Desc";
        }) != 0)
        return false;

    const ListSlots& slots = list_slots();
    const publish::Links links(*kernel);
    const std::string head = host::replace_all(slots.head_static, "{$ClassID}", std::to_string(category.id));
    const publish::SplitText foot(slots.foot, "{$ShowPage}");
    std::optional<publish::StaticCategoryBar> bar;
    // A row's number is its place in the whole list (pages may be passed over).
    return publish::write_listing(
        *kernel, {publish::kArticles, category.id, order.keyword, per_page_, stale_rows},
        [&](const std::string& sql) {
            std::shared_ptr<host::Recordset> rs;
            ignore_errors([&] { rs = publish::open_keyset(Conn, *kernel, sql); });
            return rs;
        },
        {kListColumns, rest},
        [&](const host::Recordset& row, long position) { return list_row(row, links, position); },
        [&](long p, long count, const std::string& rows) {
            if (count == 0) return page.with(kNoArticle);
            if (!bar)
                bar.emplace(publish::kArticles, escape::text(kClassName, category.name), kStaticUnit, order.keyword,
                            count, per_page_);
            return page.with(head + rows + foot.with(bar->html(p)));
        },
        &report);
}

// The category's folder, cleared of what an interrupted write left there.
void Create_Listing::CreateListFolder(long classid) {
    if (!static_mode()) return;
    const std::string folder = kernel->SetupDir + publish::list_folder(publish::kArticles, classid);
    kernel->CreateNewFolder(folder);
    kernel->remove_stale_temp_files(folder + "/");
}

}  // namespace orvane
