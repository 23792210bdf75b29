// Create_NewCommend: the paged recommended and hot lists, as files (one per
// page, written while the rows are read once) or as one page per request,
// and their navigation bar.
#include <algorithm>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/generator_page.h"
#include "publish/list_navigation.h"
#include "publish/record_reader.h"
#include "publish/software/create_new_commend.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::raw_field;
using publish::text_field;
using escape::kind_of;

// What tells the two paged lists apart.
struct Create_NewCommend::PagedList {
    const char* title;                   // page title and bar caption
    std::int16_t head, row, foot;        // mainhtml slots
    std::int16_t total_slot, page_slot;  // mainset: rows taken in all, rows per page
    long total_default;
    const char* file_prefix;  // files below SetupDir: prefix & k & ".html"
    const char* link_prefix;  // the bar's links between those files
    const char* where;        // the selection after "select top n * from "
    bool recommended;
};

namespace {

constexpr long kPerPageDefault = 20;

const Create_NewCommend::PagedList kCommend = {
    "推荐软件", 11, 12, 13, 30, 31, 100, "Software/Commend_", "commend_",
    // Only records outside the recycle bin: recommended ones or any with a picture.
    "OV_softinfo where isLock=0 and (iscommend=1 or softimg<>'') order by softTime desc,SoftID desc", true};

const Create_NewCommend::PagedList kHot = {
    "热门软件", 14, 15, 16, 33, 34, 100, "Software/Hotsoft_", "Hotsoft_",
    "OV_SoftInfo where isLock=0 order by hits desc, SoftTime desc,SoftID desc", false};

}  // namespace

void Create_NewCommend::Init_CreateCommend() {
    run_generator("33", "生成推荐软件的HTML页完成!", [&](publish::FileWrites& files) { write_pages(kCommend, files); });
}

void Create_NewCommend::Init_CreateHotSoft() {
    Server().ScriptTimeout = 99999;
    run_generator(publish::kSoftware.hot_purview, "生成热门软件的HTML页完成!", [&](publish::FileWrites& files) { write_pages(kHot, files); });
}

void Create_NewCommend::CommendSoft() {
    if (publish::static_mode(*kernel)) {
        Response().Redirect(kernel->SetupDir + "Software/Commend_1.html");
        return;
    }
    Response().Write(render_page(kCommend, Request()("page")));
}

// Rendered in both page modes.
void Create_NewCommend::HotSoftList() {
    Response().Buffer = true;
    Response().Write(render_page(kHot, Request()("page")));
}

// One row of a list. The generated files and the dynamic page differ only
// in the spacing of the placeholder picture's attributes.
std::string Create_NewCommend::list_row(const PagedList& kind, const host::Recordset& rs, const publish::Links& links,
                                        bool dynamic_page) {
    const long sortid = long_field(rs, "sortid");
    constexpr auto kName = kind_of("OV_SoftInfo", "SoftName");  // name and version alike
    const std::string raw_name = text_field(rs, "SoftName") + text_field(rs, "SoftVer");
    const std::string name = escape::text(kName, raw_name);
    const std::string target = links.soft(sortid, long_field(rs, "softid"));
    const Variant time = raw_field(rs, "SoftTime");
    std::string row = publish::slot([&] { return kernel->mainhtml(kind.row); });
    auto put = [&](const char* placeholder, const std::string& value) {
        row = host::replace_all(row, placeholder, value);
    };
    put("{$Grades}", text_field(rs, "Grades"));
    put("{$SoftSize}", kernel->ReadSoftsize(raw_field(rs, "SoftSize")));
    if (kind.recommended) {
        put("{$SoftName}", "<a href='" + target + "'>" + name + "</A> ");
        put("{$SoftTime}", publish::today_mark(time, publish::short_date(time)));
        const long length = positive_count(publish::slot([&] { return kernel->mainset(32); }), 100);
        // The description's text without its tags: character references
        // stay, whatever else looks like markup is escaped.
        put("{$SoftReadme}", escape::text(escape::Kind::Encoded, kernel->CutString(raw_field(rs, "Content"), length)));
        // A picture whose address may not be linked counts as none.
        const std::string softimg = escape::url(text_field(rs, "softimg"));
        const bool has_pic = !softimg.empty();
        const std::string src = has_pic ? softimg : kernel->SetupDir + "images/NoPic.jpg";
        put("{$SoftPic}", "<img src=\"" + src + "\"" + (has_pic && !dynamic_page ? " " : "  ") + "width='" +
                              publish::slot([&] { return kernel->mainset(41); }) + "'  height='" +
                              publish::slot([&] { return kernel->mainset(42); }) + "' border=0>\r\n");
        put("{$Commend}", long_field(rs, "isCommend") == 1 ? "<font color=red>推荐</font>" : " ");
        put("{$Hits}", text_field(rs, "Hits"));
        put("{$RunSystem}", escape::text(kind_of("OV_SoftInfo", "RunSystem"), text_field(rs, "RunSystem")));
        put("{$Impower}", escape::text(kind_of("OV_SoftInfo", "impower"), text_field(rs, "impower")));
    } else {
        put("{$SoftName}", "<a href='" + target + "' title='" + escape::attr(kName, raw_name) + "'>" + name + "</A>");
        put("{$SoftTime}", publish::today_mark(time, publish::short_date(time)));
        put("{$SortName}", "<a href='" + links.sorting(sortid) + "'>" +
                               escape::text(kind_of("OV_SoftInfo", "SortName"), text_field(rs, "SortName")) + "</a>");
        put("{$Hits}", text_field(rs, "Hits"));
    }
    return row;
}

// One whole page: the list head (left out when there are no rows), the
// rows, the foot with the navigation, in the site frame.
std::string Create_NewCommend::page_of(const PagedList& kind, const std::string& rows, long per_page, long count,
                                       long k, bool dynamic_page) {
    const std::string prefix = kind.link_prefix;
    const auto link = [&](long m) {
        return dynamic_page ? "?page=" + std::to_string(m) : prefix + std::to_string(m) + ".html";
    };
    std::string list = rows.empty() ? "" : publish::slot([&] { return kernel->mainhtml(kind.head); }) + rows;
    list += host::replace_all(publish::slot([&] { return kernel->mainhtml(kind.foot); }), "{$ShowPage}",
                              publish::list_page_bar(kind.title, link, per_page, std::max(count, 0L), k));
    return framed(list, kind.title);
}

long Create_NewCommend::rows_per_page(const PagedList& kind) const {
    return positive_count(publish::slot([&] { return kernel->mainset(kind.page_slot); }), kPerPageDefault);
}

// The list's rows, as many as its slot takes in all (nothing when the
// statement fails).
std::shared_ptr<host::Recordset> Create_NewCommend::open_list(const PagedList& kind) {
    const long total =
        positive_count(publish::slot([&] { return kernel->mainset(kind.total_slot); }), kind.total_default);
    std::shared_ptr<host::Recordset> rs;
    ignore_errors([&] {
        rs = publish::open_keyset(Conn, *kernel, "select top " + std::to_string(total) + " * from " + kind.where);
    });
    return rs;
}

// Every page of a list as a file. The rows are read once and each page is
// written as soon as its rows are in; no rows, no file (and pages the list
// no longer has are removed).
void Create_NewCommend::write_pages(const PagedList& kind, publish::FileWrites& files) {
    const long per_page = rows_per_page(kind);
    const auto rs = open_list(kind);
    if (!rs || !rs->is_open()) return;
    const auto pages_gone = [&](long first) {
        publish::remove_pages_from(*kernel, first, [&](long k) {
            return kernel->SetupDir + kind.file_prefix + std::to_string(k) + ".html";
        });
    };
    if (rs->eof()) return pages_gone(1);
    const long count = rs->RecordCount();
    const publish::Links links(*kernel);
    long k = 1, on_page = 0;
    std::string rows;
    while (!rs->eof()) {
        if (!kind.recommended && !Response().IsClientConnected()) Response().End();
        rows += list_row(kind, *rs, links, false);
        rs->MoveNext();
        if (++on_page < per_page && !rs->eof()) continue;
        files.write(kernel->SetupDir + kind.file_prefix + std::to_string(k) + ".html",
                    page_of(kind, rows, per_page, count, k, false));
        ++k;
        on_page = 0;
        rows.clear();
    }
    pages_gone(k);
}

// The page the visitor asked for: a whole number, else the first; clamped
// to the pages there are.
std::string Create_NewCommend::render_page(const PagedList& kind, const Variant& requested) {
    const long per_page = rows_per_page(kind);
    const auto rs = open_list(kind);
    const long count = rs && rs->is_open() ? std::max(rs->RecordCount(), 0L) : 0;
    const long n = std::max(publish::page_count(count, per_page), 1L);
    const long k = std::clamp(whole_value(requested).value_or(1), 1L, n);
    const publish::Links links(*kernel);
    std::string rows;
    if (count > 0) {
        for (long skip = (k - 1) * per_page; skip > 0 && !rs->eof(); --skip) rs->MoveNext();
        for (long i = 0; i < per_page && !rs->eof(); ++i, rs->MoveNext()) {
            if (!Response().IsClientConnected()) Response().End();
            rows += list_row(kind, *rs, links, true);
        }
    }
    return page_of(kind, rows, per_page, count, k, true);
}

}  // namespace orvane
