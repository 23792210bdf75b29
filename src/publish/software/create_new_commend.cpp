// Create_NewCommend: set-up, the generator pages, the page frame and the
// latest-software pages. The paged recommended and hot lists are in
// create_new_commend_pages.cpp.
#include "publish/software/create_new_commend.h"

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/file_generator.h"
#include "publish/generator_page.h"
#include "publish/list_navigation.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::raw_field;
using publish::text_field;

// Construction stops early when the base class reports it is not bound, so then neither the
// templates are loaded nor the ad filler `ads_` is set up.
Create_NewCommend::Create_NewCommend(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (!bound()) return;
    // Only the main template: these lists have no page template of their own.
    ignore_errors([&] { kernel->LoadTemplates(""); });
    ads_.emplace(*kernel, Server(), kAdColumn);
}

const host::Members<Create_NewCommend>& Create_NewCommend::members() {
    using Self = Create_NewCommend;
    using Args = std::span<Variant>;
    // The table is built once, on first use, and maps each name a script can call to a member;
    // every entry ignores its arguments and returns an empty Variant.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateLateNew", [](Self& s, Args) { s.Init_CreateLateNew(); return Variant(); })
            .method("Init_CreateCommend", [](Self& s, Args) { s.Init_CreateCommend(); return Variant(); })
            .method("Init_CreateHotSoft", [](Self& s, Args) { s.Init_CreateHotSoft(); return Variant(); })
            .method("LateNewSoft", [](Self& s, Args) { s.LateNewSoft(); return Variant(); })
            .method("CommendSoft", [](Self& s, Args) { s.CommendSoft(); return Variant(); })
            .method("HotSoftList", [](Self& s, Args) { s.HotSoftList(); return Variant(); });
        return m;
    }();
    return table;
}

std::string Create_NewCommend::setting(std::int16_t i) const {
    // The setting is read through publish::slot rather than read from the kernel directly.
    return publish::slot([&] { return kernel->Setting(i); });
}

// ---- generator pages -------------------------------------------------------

// The common generator page around `generate`; the run moves on to the
// category generator.
void Create_NewCommend::run_generator(const char* purview, const std::string& message,
                                      const std::function<void(publish::FileWrites&)>& generate) {
    // Every file `generate` writes goes below SetupDir + "Software/"; when the run ends, it goes
    // on to Create_Sorting.Asp.
    publish::run_file_generator(*context(), *kernel, *check,
                                {purview, kernel->SetupDir + "Software/", message, "Create_Sorting.Asp"}, generate);
}

void Create_NewCommend::Init_CreateLateNew() {
    run_generator(publish::kSoftware.latest_purview, "生成最近更新软件的HTML页完成!", [&](publish::FileWrites& files) {
        // File numbers follow the position of each type in soft_types, the same index the type
        // menu of LateNewHtml links to in static mode.
        const auto types = publish::soft_types(*kernel);
        for (std::size_t i = 0; i < types.size(); ++i)
            files.write(kernel->SetupDir + "Software/Latenew" + std::to_string(i) + ".html", LateNewHtml(types[i]));
        // Latenew.html is the list of all types together (type "").
        files.write(kernel->SetupDir + "Software/Latenew.html", LateNewHtml(""));
        // remove_pages_from is given the first index past the current types; for example, with
        // three types it starts at Latenew3.html, the first number no longer written.
        publish::remove_pages_from(*kernel, static_cast<long>(types.size()), [&](long i) {
            return kernel->SetupDir + "Software/Latenew" + std::to_string(i) + ".html";
        });
    });
}

// ---- page frame ------------------------------------------------------------

std::string Create_NewCommend::framed(const std::string& list, const std::string& title) {
    // The page is the site head, the list and the main template's footer (mainhtml(4)).
    std::string page = publish::site_head(*kernel) + list + publish::slot([&] { return kernel->mainhtml(4); });
    page = publish::fill_frame(std::move(page), *kernel);
    // The title goes in after fill_frame, so it also replaces these placeholders in any text the
    // frame fill added.
    page = host::replace_all(page, "{$NowStats}", title);
    page = host::replace_all(page, "{$Title}", title);
    // A type menu item that is not the selected one keeps no marker.
    page = host::replace_all(page, "{$Selected}", "");
    // The ad slots are filled last, once everything else is in the page.
    return ads_->fill(std::move(page));
}

// ---- latest software ---------------------------------------------------------

void Create_NewCommend::LateNewSoft() {
    if (publish::static_mode(*kernel)) {
        // In static mode every request goes to the all-types file, whatever type it names.
        Response().Redirect(kernel->SetupDir + "Software/Latenew.html");
        return;
    }
    // Only a configured type selects a list; anything else shows all types.
    const std::string requested = host::trim(Request()("type").text());
    std::string type;
    // Empty type names are skipped, so an empty or unknown request leaves `type` empty and shows
    // all types.
    for (const auto& t : publish::soft_types(*kernel))
        if (!t.empty() && t == requested) type = t;
    Response().Write(LateNewHtml(type));
}

// The latest software of one type ("" for all types), with the type menu.
std::string Create_NewCommend::LateNewHtml(const std::string& type) {
    const bool is_static = publish::static_mode(*kernel);
    // The row limit comes from main setting 29, and positive_count uses 50 as its fallback.
    const long count = positive_count(publish::slot([&] { return kernel->mainset(29); }), 50);
    const std::string title = type.empty() ? "最近更新软件" : type;
    // Only records with isLock=0 are listed.
    std::string sql = "select top " + std::to_string(count) + " * from OV_softinfo where isLock=0 ";
    // The type reaches the statement only through checkStr.
    if (!type.empty()) sql += "and SoftType='" + kernel->checkStr(Variant(type)) + "' ";
    // Ties in time are ordered by the newer id first, so the order stays the same between runs.
    sql += "order by softTime desc,SoftID desc";

    std::string list = publish::slot([&] { return kernel->mainhtml(6); });
    // {$NewAllName} links to the all-types page in the mode in use.
    list = host::replace_all(list, "{$NewAllName}", is_static ? "Latenew.html" : "Latenew.Asp");
    list = publish::type_menu(
        std::move(list), publish::slot([&] { return kernel->mainhtml(7); }), publish::soft_types(*kernel), type,
        "{$SoftTypeName}", [](const std::string& t) { return t; },
        [&](std::size_t i, const std::string& t) {
            // The static link uses the same index as the file names Init_CreateLateNew writes; the
            // dynamic link passes the type name itself.
            return is_static ? "Latenew" + std::to_string(i) + ".html" : "?type=" + t;
        });

    list += publish::slot([&] { return kernel->mainhtml(8); });
    std::shared_ptr<host::Recordset> rs;
    ignore_errors([&] { rs = publish::open_keyset(Conn, *kernel, sql); });
    // A failed query and an empty result both give the single "no software" row.
    if (!rs || !rs->is_open() || rs->eof()) {
        list += "<tr><td colspan=5 class=Border2>还没有找到任何软件！</td></tr>";
    } else {
        const publish::Links links(*kernel);
        // Every record fills a copy of the row template mainhtml(9).
        const std::string row = publish::slot([&] { return kernel->mainhtml(9); });
        for (; !rs->eof(); rs->MoveNext()) {
            const long sortid = long_field(*rs, "sortid");
            const Variant time = raw_field(*rs, "SoftTime");
            std::string r = host::replace_all(row, "{$Grades}", text_field(*rs, "Grades"));
            r = host::replace_all(r, "{$SoftSize}", kernel->ReadSoftsize(raw_field(*rs, "SoftSize")));
            // The name and the version are joined before they are escaped as a SoftName.
            r = host::replace_all(r, "{$SoftName}",
                                  "<a href='" + links.soft(sortid, long_field(*rs, "softid")) + "'>" +
                                      escape::text(escape::kind_of("OV_SoftInfo", "SoftName"),
                                                   text_field(*rs, "SoftName") + text_field(*rs, "SoftVer")) +
                                      "</A>");
            // today_mark takes the raw time and its short-date text.
            r = host::replace_all(r, "{$SoftTime}", publish::today_mark(time, publish::short_date(time)));
            r = host::replace_all(r, "{$SortName}",
                                  "<a href='" + links.sorting(sortid) + "'>" +
                                      escape::text(escape::kind_of("OV_SoftInfo", "SortName"),
                                                   text_field(*rs, "SortName")) +
                                      "</a>");
            list += r;
        }
    }
    // mainhtml(10) closes the list that mainhtml(8) opened.
    list += publish::slot([&] { return kernel->mainhtml(10); });
    return framed(list, title);
}

}  // namespace orvane
