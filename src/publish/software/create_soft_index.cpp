// Create_SoftIndex: set-up, the generator page, the public page, the page
// itself and the friend links. The blocks are in create_soft_index_blocks.cpp.
#include "publish/software/create_soft_index.h"

#include <functional>
#include <utility>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/content_cache.h"
#include "publish/file_generator.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::text_field;

Create_SoftIndex::Create_SoftIndex(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Create_SoftIndex>& Create_SoftIndex::members() {
    using Self = Create_SoftIndex;
    using Args = std::span<Variant>;
    // Built once, on the first call, as a function-local static. Each entry maps a name the script
    // host can call to a call on the instance, and the arguments are ignored. FriendLink returns
    // its HTML as a Variant. The other two write to the response themselves and return an empty
    // Variant.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_IndexHtml", [](Self& s, Args) { s.Init_IndexHtml(); return Variant(); })
            .method("IndexHtml", [](Self& s, Args) { s.IndexHtml(); return Variant(); })
            .method("FriendLink", [](Self& s, Args) { return Variant(s.FriendLink()); });
        return m;
    }();
    return table;
}

// These three readers differ only in which kernel table they read (Setting, mainset or TempSet).
// Each goes through publish::slot, and the other members take their numbered slots from them.
std::string Create_SoftIndex::setting(std::int16_t i) const {
    return publish::slot([&] { return kernel->Setting(i); });
}
std::string Create_SoftIndex::main_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->mainset(i); });
}
std::string Create_SoftIndex::temp_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->TempSet(i); });
}

// Opens a keyset recordset on Conn with no error guard of its own. Every caller in this class
// wraps it in ignore_errors, so a failing statement leaves that caller's block empty.
std::shared_ptr<host::Recordset> Create_SoftIndex::query(const std::string& sql) {
    return publish::open_keyset(Conn, *kernel, sql);
}

// ---- generator page and public page ----------------------------------------

void Create_SoftIndex::Init_IndexHtml() {
    // The generator's directory is everything up to and including the last '/'. For SetupDir
    // "/down/" and setting 6 "soft/index.html" that is "/down/soft/". With no '/' at all, npos + 1
    // wraps to 0 and the directory is empty.
    const std::string file = kernel->SetupDir + setting(6);
    publish::run_file_generator(*context(), *kernel, *check,
                                {publish::kSoftware.home_purview, file.substr(0, file.find_last_of('/') + 1), "生成下载首页成功!",
                                 "Create_Sorting.Asp"},
                                [&](publish::FileWrites& files) { files.write(file, HomePageHtml()); });
}

void Create_SoftIndex::IndexHtml() {
    // Buffer is set before either branch. Dynamic mode writes the page here, while static mode
    // sends the visitor to the file that Init_IndexHtml writes.
    Response().Buffer = true;
    if (!publish::static_mode(*kernel)) {
        Response().Write(HomePageHtml());
        return;
    }
    Response().Redirect(kernel->SetupDir + setting(6));
}

// ---- the page ------------------------------------------------------------------

std::string Create_SoftIndex::HomePageHtml() {
    // Errors from loading the "index" templates are swallowed, so building the page goes ahead
    // even if loading fails.
    ignore_errors([&] { kernel->LoadTemplates("index"); });
    publish::AdColumn ads(*kernel, Server(), kAdColumn);
    // Advertisements are filled after kept_page returns. They are therefore outside whatever
    // kept_page keeps and are applied on each call.
    return ads.fill(publish::kept_page(*kernel, "SoftHome_", [&] { return home_page(); }));
}

// The page without its advertisements.
std::string Create_SoftIndex::home_page() {
    std::string page = publish::fill_frame(publish::assemble_skeleton(*kernel, 4), *kernel);
    using Self = Create_SoftIndex;
    // In the order they are replaced; each block is built only when the
    // template asks for it.
    const std::pair<const char*, std::function<std::string(Self&)>> blocks[] = {
        {"{$NowStats}", [](Self&) { return std::string("首页"); }},
        {"{$Title}", [](Self&) { return std::string("首页"); }},
        {"{$NewArticle}", [](Self& s) { return s.NewArticleBox(); }},
        {"{$BestArticle}", [](Self& s) { return s.BestArticleBox(); }},
        {"{$DayNewSoft}", [](Self& s) { return s.DayNewSoftBox(); }},
        {"{$CommendSoft}", [](Self& s) { return s.CommendSoftBox(); }},
        {"{$Message}", [](Self& s) { return s.MessageBox(1); }},
        {"{$Statistic}", [](Self& s) { return s.StatisticBox(); }},
        {"{$SoftImage}", [](Self& s) { return s.ImageBox(); }},
        {"{$SoftType}", [](Self& s) { return s.SoftTypeBox(); }},
        {"{$FriendLink}", [](Self& s) { return s.FriendLink(); }},
    };
    // Skipping an absent placeholder means that block's queries never run. A block that throws is
    // replaced by an empty string, so its placeholder never shows. Since the check runs on the
    // page as filled so far, a later placeholder that appears inside an earlier block's output is
    // filled too.
    for (const auto& [name, build] : blocks) {
        if (page.find(name) == std::string::npos) continue;
        std::string value;
        ignore_errors([&] { value = build(*this); });
        page = host::replace_all(page, name, value);
    }
    return page;
}

// ---- friend links ------------------------------------------------------------

std::string Create_SoftIndex::FriendLink() {
    // Anything other than exactly "1" after trimming turns friend links off, and an empty setting
    // counts as off.
    if (host::trim(setting(17)) != "1") return {};
    const long per_row = positive_count(temp_set(11), 8);
    // A starting column within the first row would write cells before any
    // row is open; start a new row at once instead.
    long start = whole_number(temp_set(10)).value_or(per_row + 1);
    // For example, per_row 8 and TempSet 10 = "3" give start 9, so the first cell opens a row and
    // resets c to 1.
    if (start <= per_row) start = per_row + 1;

    std::string html = "<table align=center width=98% >";
    long c = start;
    // Each cell opens a row when c has passed per_row and closes the row after the per_row-th
    // cell. With per_row 3 and five cells, the output is <tr> with three cells and </tr>, then
    // <tr> with two cells.
    auto cell = [&](const std::string& content) {
        if (c > per_row) {
            html += "<tr><td width=\"13%\">";
            c = 1;
        } else {
            html += "<td width=\"13%\">";
        }
        html += content + "</td>";
        if (c == per_row) html += "</tr>";
        ++c;
    };
    // Names and descriptions are plain text; a link whose address may not
    // be linked shows its name alone, a logo that may not be shown the name.
    const auto name_kind = escape::kind_of("OV_Link", "Linkname"), readme_kind = escape::kind_of("OV_Link", "readme");
    ignore_errors([&] {
        // Text links come first, leaving out locked ones, in the order of orders and then linkid.
        auto rs = query("select Linkname,readme,lurl from OV_Link where islogo=0 and isLock=0 order by orders,linkid");
        for (; !rs->eof(); rs->MoveNext()) {
            const std::string name = escape::text(name_kind, text_field(*rs, "Linkname"));
            const std::string href = escape::url(text_field(*rs, "lurl"));
            cell(href.empty() ? name
                              : "<a href=\"" + href + "\" target=_blank title=\"" +
                                    escape::attr(readme_kind, text_field(*rs, "readme")) + "\">" + name + "</a>");
        }
    });
    // Resetting c makes the logo links begin on a row of their own rather than continuing the last
    // row of text links.
    c = start;
    ignore_errors([&] {
        auto rs =
            query("select Linkname,readme,lurl,logo from OV_Link where islogo=1 and isLock=0 order by orders,linkid");
        // The separator row is written only when there is at least one logo link, and it spans
        // eight columns.
        if (!rs->eof()) html += "<tr><td align=center colspan=8><hr align=center size=1 color=#CECECE></td></tr>";
        for (; !rs->eof(); rs->MoveNext()) {
            const std::string name = text_field(*rs, "Linkname");
            const std::string logo = escape::url(text_field(*rs, "logo"));
            // With no usable logo the escaped name is shown. Otherwise the alt text joins the name
            // and readme with a full-width colon, and the logo is drawn at 88 by 31.
            const std::string shown =
                logo.empty() ? escape::text(name_kind, name)
                             : "<img src=\"" + logo + "\" border=0 alt=\"" + escape::attr(name_kind, name) + "：" +
                                   escape::attr(readme_kind, text_field(*rs, "readme")) + "\" height=31 width=88>";
            const std::string href = escape::url(text_field(*rs, "lurl"));
            cell(href.empty() ? shown : "<a href=\"" + href + "\" target=_blank>" + shown + "</a>");
        }
    });
    // The table is closed even when both queries fail, so the result is never empty once setting
    // 17 is "1".
    return html + "</table>";
}

}  // namespace orvane
