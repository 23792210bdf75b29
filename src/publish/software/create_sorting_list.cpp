// Create_Sorting: the pieces of a category list page (frame, breadcrumb,
// neighbouring categories, list rows, page bars) and the writing of one
// category's static pages.
#include <algorithm>
#include <map>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/category_box.h"
#include "publish/category_scope.h"
#include "publish/list_navigation.h"
#include "publish/listing_writer.h"
#include "publish/record_reader.h"
#include "publish/software/create_sorting.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::nonzero;
using publish::raw_field;
using publish::text_field;

namespace {

using escape::kind_of;
// The escape kind of the software table's name column; list_row escapes the joined "name version"
// text with it as one string.
constexpr auto kName = kind_of("OV_SoftInfo", "SoftName");  // name and version alike
// Used for the page title here and for the category name in both page bars.
constexpr auto kSortName = kind_of("OV_SoftSort", "sortname");
// The unit of the record count in the page bars.
constexpr const char* kUnit = "个";

// The columns a list row shows.
const char* const kListColumns =
    "softid,sortid,softname,softver,SoftTime,SoftSize,Hits,RunSystem,impower,Grades,softimg,content,isTop,isCommend";

}  // namespace

// Reads the template slots on the first call only and keeps them in row_slots_ for the life of the
// object, so every later call returns the same reference without touching the template again.
const Create_Sorting::RowSlots& Create_Sorting::row_slots() {
    if (!row_slots_) {
        auto temp = [&](std::int16_t i) { return publish::slot([&] { return kernel->TempSet(i); }); };
        auto main = [&](std::int16_t i) { return publish::slot([&] { return kernel->mainset(i); }); };
        // The field order is row (TempSet 10), static head (8), dynamic head (9), foot (11),
        // excerpt length (TempSet 7, or 0 when it holds no whole number), then thumbnail width and
        // height (mainset 41 and 42).
        row_slots_ = RowSlots{temp(10), temp(8), temp(9), temp(11),
                              whole_number(temp(7)).value_or(0), main(41), main(42)};
    }
    return *row_slots_;
}

// The page around the list; "{$SortingList}" and the advertisements are
// left for the caller.
std::string Create_Sorting::frame(const Category* category, const std::string& sortname, const std::string& breadcrumb) {
    // Skeleton 3 is assembled and filled first; the placeholders below are then replaced in the
    // finished text.
    std::string page = publish::fill_frame(publish::assemble_skeleton(*kernel, 3), *kernel);
    page = host::replace_all(page, "{$NowStats}", breadcrumb);
    page = host::replace_all(page, "{$Title}", escape::text(kSortName, sortname));
    // With no category, as on the dynamic page without a sortid, the placeholder becomes empty.
    page = host::replace_all(page, "{$SortID}", category ? std::to_string(category->id) : std::string());
    // The box is built only when the template asks for it, since SortBox reads the category tree
    // through Conn.
    if (page.find("{$Sorting}") != std::string::npos) page = host::replace_all(page, "{$Sorting}", SortBox(category));
    return page;
}

std::string Create_Sorting::list_row(const host::Recordset& rs, const publish::Links& links) {
    const RowSlots& slots = row_slots();
    const std::string dir = kernel->SetupDir;
    const std::string target = links.soft(long_field(rs, "sortid"), long_field(rs, "softid"));
    // A record with a nonzero isTop gets the isTop.gif icon; every other record gets arrow.gif.
    const std::string icon = nonzero(raw_field(rs, "isTop")) ? "isTop.gif" : "arrow.gif";
    const std::string name = "<img src='" + dir + "images/" + icon + "' align='absmiddle'> <A HREF='" + target +
                             "' class=SoftTopic>" +
                             escape::text(kName, host::trim(text_field(rs, "softname")) + " " +
                                                     host::trim(text_field(rs, "softver"))) +
                             "</a> " +
                             (nonzero(raw_field(rs, "isCommend")) ? "<font color=red>推荐</font>" : "");
    const Variant time = raw_field(rs, "SoftTime");
    // A picture whose address may not be linked counts as none.
    const std::string softimg = escape::url(text_field(rs, "softimg"));
    // The string stops at "border" so each branch below can finish the attribute its own way:
    // "='0'" for the linked picture, "=0" for the placeholder.
    const std::string size = "' width='" + slots.thumb_width + "' height='" + slots.thumb_height + "' border";
    // When the escaped address is blank after trimming, the NoPic.jpg placeholder is shown, with
    // no link.
    const std::string thumbnail =
        !host::trim(softimg).empty()
            ? "<A HREF='" + target + "'><img src='" + softimg + size + "='0'></a> "
            : "<img src='" + dir + "images/NoPic.jpg" + size + "=0>";
    // The excerpt is the description's text without its tags; character
    // references stay, whatever else looks like markup is escaped.
    const auto excerpt = [&] {
        std::string text;
        // Any error while cutting the description is swallowed, and the excerpt is then empty.
        ignore_errors([&] {
            text = escape::text(escape::Kind::Encoded, kernel->CutString(raw_field(rs, "content"), slots.excerpt));
        });
        return text;
    };
    // The position of each name is its case number in the switch below; index 8 falls to the
    // default and gives the thumbnail, so a new name needs its own case.
    static constexpr std::string_view names[] = {"{$SoftName}", "{$SoftReadme}", "{$SoftTime}",
                                                 "{$SoftSize}", "{$Hits}",       "{$RunSystem}",
                                                 "{$Impower}",  "{$Grades}",     "{$SoftImg}"};
    // One pass over the row template; a value is made only when its name is there.
    return publish::fill_names_in_order(slots.row, names, [&](std::size_t i) -> std::string {
        switch (i) {
            case 0: return name;
            case 1: return excerpt();
            case 2: return publish::today_mark(time, publish::short_date(time));
            case 3: return kernel->ReadSoftsize(raw_field(rs, "SoftSize"));
            case 4: return text_field(rs, "Hits");
            case 5: return escape::text(kind_of("OV_SoftInfo", "RunSystem"), text_field(rs, "RunSystem"));
            case 6: return escape::text(kind_of("OV_SoftInfo", "impower"), text_field(rs, "impower"));
            case 7: return text_field(rs, "Grades");
            default: return thumbnail;
        }
    });
}

// Breadcrumb links name the first page of the date order ("indate"), or the
// dynamic page of the category.
std::string Create_Sorting::SortPathLinks(const Category& category) {
    // The mode is read once, outside the link callback that category_path may call for each level.
    const bool is_static = static_mode();
    return publish::category_path(Conn, *kernel, publish::kSoftware, category, [&](long id) {
        // For example, category 7 in static mode links to SetupDir +
        // "Sorting/Catalog7/Sorting_indate_Desc_1.html", and in dynamic mode to "?sortid=7".
        return is_static ? kernel->SetupDir + "Sorting/Catalog" + std::to_string(id) + "/Sorting_indate_Desc_1.html"
                         : "?sortid=" + std::to_string(id);
    });
}

// The neighbouring categories, linked to the first page of the date order
// ("indate") or the dynamic page.
std::string Create_Sorting::SortBox(const Category* category) {
    // TempSet slots 1 to 3 are the three template pieces category_box fills.
    auto temp = [&](std::int16_t i) { return publish::slot([&] { return kernel->TempSet(i); }); };
    const bool is_static = static_mode();
    return publish::category_box(Conn, *kernel, publish::kSoftware, category, {temp(1), temp(2), temp(3)},
                                 [&](long id) {
                                     return is_static ? kernel->SetupDir + "Sorting/Catalog" + std::to_string(id) +
                                                            "/Sorting_indate_Desc_1.html"
                                                      : "?sortid=" + std::to_string(id);
                                 });
}

// One page of the dynamic list, read directly at its position.
std::string Create_Sorting::SoftListHtml(const Category* category, const std::string& sortname, const Order& order,
                                         long page) {
    const RowSlots& slots = row_slots();
    const auto scope = publish::counted_scope(Conn, *kernel, publish::kSoftware, category);
    const long count = scope.count;
    // The page number is clamped into 1..max(n, 1): with n = 3, a request for page 9 shows page 3,
    // and an empty category (n = 0) shows page 1.
    const long n = publish::page_count(count, per_page_);
    const long p = std::clamp(page, 1L, std::max(n, 1L));
    // The head gets the checked request value site_sortid_, not the category's id, so it is empty
    // when no sortid was given.
    std::string list = host::replace_all(slots.head_dynamic, "{$SortID}", site_sortid_);
    if (count == 0) {
        list += "<p align=center>还没有找到任何软件！</p>";
    } else {
        // The page's ids first (a narrow sort), then their rows.
        std::vector<long> ids;
        ignore_errors([&] {
            // isTop Desc comes first so marked records lead in every order, and softid Desc breaks
            // ties so pages do not overlap; with per_page_ 20, page 3 reads offset 40.
            auto rs = query("select softid from OV_SoftInfo " + scope.condition + " order by isTop Desc, " +
                            order.column + " Desc, softid Desc limit " + std::to_string(per_page_) + " offset " +
                            std::to_string((p - 1) * per_page_));
            for (; !rs->eof(); rs->MoveNext()) ids.push_back(rs->field(Variant(0)).to_long());
        });
        std::string in;
        // The ids become a comma list for the IN clause, e.g. "12,9,4".
        for (long id : ids) in += (in.empty() ? "" : ",") + std::to_string(id);
        const publish::Links links(*kernel);
        ignore_errors([&] {
            // No ids (an empty page or a failed first query) means no second query and no rows.
            if (in.empty()) return;
            auto rs = query(std::string("select ") + kListColumns + " from OV_SoftInfo where softid in (" + in + ")");
            std::map<long, std::string> rows;
            for (; !rs->eof(); rs->MoveNext()) {
                // Reading stops and the response ends as soon as the browser has gone.
                if (!Response().IsClientConnected()) Response().End();
                // The IN query returns rows in no set order, so each row is stored by its softid.
                rows[long_field(*rs, "softid")] = list_row(*rs, links);
            }
            // Rows are put back in the order of the first query; an id the second query did not
            // return adds an empty string.
            for (long id : ids) list += rows[id];
        });
    }
    return list + host::replace_all(slots.foot, "{$ShowPage}", SortPageBar(sortname, per_page_, p, count, order));
}

// The dynamic page's bar: links to the same page with the checked sortid and
// order, and a field for the page number.
std::string Create_Sorting::SortPageBar(const std::string& sortname, long per_page, long p, long count,
                                        const Order& order) {
    // Every link of the bar carries the checked sortid and the order keyword, so paging stays in
    // the same category and order.
    return publish::dynamic_category_bar("sortid=" + site_sortid_ + "&order=" + order.keyword,
                                         escape::text(kSortName, sortname), kUnit, p,
                                         publish::page_count(count, per_page), count);
}

// ---- static pages ----------------------------------------------------------

publish::ListOutcome Create_Sorting::CreateSortListing(long sortid, std::span<const Order> orders,
                                                      const std::set<long>* stale_rows) {
    const auto category = publish::read_category(Conn, *kernel, publish::kSoftware, sortid);
    // A category that cannot be read gives Missing before any folder is made.
    if (!category) return publish::ListOutcome::Missing;
    CreateSortFolder(sortid);
    // The frame is the same in every order.
    const std::string breadcrumb = SortPathLinks(*category);
    // ads_ must already hold its column when this runs; this line only fills it into the frame.
    const std::string page = ads_->fill(frame(&*category, category->name, breadcrumb));
    bool written = true;
    // The call comes before "&& written" so every order is written even after one fails; with the
    // operands swapped, the remaining orders would be skipped.
    for (const Order& order : orders) written = write_order_pages(*category, page, order, stale_rows) && written;
    return written ? publish::ListOutcome::Written : publish::ListOutcome::NotWritten;
}

bool Create_Sorting::write_order_pages(const Category& category, const std::string& frame_page, const Order& order,
                                       const std::set<long>* stale_rows) {
    const long sortid = category.id;
    // The frame is split once at "{$SortingList}" so each page only joins its rows between the two
    // halves.
    const publish::SplitText page(frame_page, "{$SortingList}");
    std::string rest;
    // If the scope condition cannot be built, no page of this order is written and the order
    // counts as not written.
    if (ignore_errors([&] {
            rest = " from OV_SoftInfo " + publish::scope_condition(Conn, *kernel, publish::kSoftware, &category) +
                   " order by isTop Desc, " + order.column + " Desc, softid Desc";
        }) != 0)
        return false;

    const RowSlots& slots = row_slots();
    const publish::Links links(*kernel);
    const std::string head = host::replace_all(slots.head_static, "{$SortID}", std::to_string(sortid));
    const publish::SplitText foot(slots.foot, "{$ShowPage}");
    // The bar is made on the first page that has records and reused for the rest, since count and
    // per page stay fixed within one order.
    std::optional<publish::StaticCategoryBar> bar;
    return publish::write_listing(
        *kernel, {publish::kSoftware, sortid, order.keyword, per_page_, stale_rows},
        [&](const std::string& sql) {
            std::shared_ptr<host::Recordset> rs;
            // A failed query leaves rs empty; the error is not raised here.
            ignore_errors([&] { rs = query(sql); });
            return rs;
        },
        {kListColumns, rest}, [&](const host::Recordset& row, long) { return list_row(row, links); },
        [&](long p, long count, const std::string& rows) {
            // An empty category gets only the message, with no head, rows or page bar.
            if (count == 0) return page.with("<p align=center>还没有找到任何软件！</p>");
            if (!bar)
                bar.emplace(publish::kSoftware, escape::text(kSortName, category.name), kUnit, order.keyword, count,
                            per_page_);
            return page.with(head + rows + foot.with(bar->html(p)));
        });
}

// The category's folder, cleared of what an interrupted write left there.
void Create_Sorting::CreateSortFolder(long sortid) {
    // Dynamic mode writes no files, so no folder is made.
    if (!static_mode()) return;
    const std::string folder = kernel->SetupDir + publish::list_folder(publish::kSoftware, sortid);
    kernel->CreateNewFolder(folder);
    // Leftover temporary files are removed after the folder is made sure to exist, before any page
    // is written.
    kernel->remove_stale_temp_files(folder + "/");
}

}  // namespace orvane
