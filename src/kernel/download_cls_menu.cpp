// DownLoad_Cls: the category menus of the pages and the jump lists of the
// back-end forms, for software categories and article categories.
#include "host/connection.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "kernel/escape.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {
// What differs between the two trees.
struct Tree {
    // Table read by both the menu and the jump list. Its rows carry depth, rootid, Readme, and the
    // id and name columns named below; the jump list also reads orders and RootID.
    const char* table;
    const char* id;
    const char* name;
    // Escape kinds passed to escape::text and escape::attr for the name column and the Readme
    // column of this table.
    escape::Kind name_kind, readme_kind;
    const char* page;     // dynamic list page
    const char* folder;   // static list folder
    // Indexes into mainset. head opens the menu, item is appended once per top-level row, tail
    // closes it, and per_line gives the number of items per line.
    std::int16_t per_line, head, item, tail;  // mainset slots
    // Text in the item slot that build_menu replaces with each row's link.
    const char* placeholder;
    const char* jump_item;  // cache item of the jump list
    const char* select;     // opening tag of the jump list
    // Written with the row's id and a closing brace into each non-root option tag, e.g.
    // {SortID=12}.
    const char* marker;     // "{SortID=" / "{ClassID="
};

// Software uses mainset slots 1, 3, 4 and 5; articles use 2, 6, 7 and 8.
const Tree kSoftware{"OV_SoftSort", "sortid", "SortName", escape::kind_of("OV_SoftSort", "sortname"),
                     escape::kind_of("OV_SoftSort", "Readme"), "Sorting.asp?sortid=", "Sorting/Catalog", 1, 3, 4, 5,
                     "{$SoftMeun}", "SortingJumpList", "<select name=\"sortid\" size=\"1\">", "{SortID="};
const Tree kArticles{"OV_Class", "classid", "ClassName", escape::kind_of("OV_Class", "ClassName"),
                     escape::kind_of("OV_Class", "Readme"), "Listing.asp?classid=", "Listing/Catalog", 2, 6, 7, 8,
                     "{$InfoMeun}", "ClassJumpList", "<select name=\"classid\" size=\"1\">", "{ClassID="};
const std::string kCrLf = "\r\n";
}  // namespace

// A read-only keyset recordset on the kernel's connection, counted.
static std::shared_ptr<host::Recordset> open_list(DownLoad_Cls& k, host::Variant& conn, const std::string& sql) {
    // Opens the kernel's connection lazily; callers pass Conn itself, so conn is ready by the time
    // Open runs.
    if (!conn.is_object()) k.ConnectionDatabase();
    auto rs = std::make_shared<host::Recordset>();
    rs->Open(sql, conn.as<host::Connection>(), host::Recordset::Keyset, host::Recordset::ReadOnly);
    // Every opened list counts as one query in SqlQueryNum.
    k.SqlQueryNum = host::Variant(k.SqlQueryNum.to_double() + 1);
    return rs;
}

// Starts with the head slot, then for each top-level row appends the item slot and replaces the
// placeholder everywhere in the menu text. Each item's placeholder is therefore filled before the
// next item arrives. Each step runs under ignore_errors, so a missing slot or an unreadable table
// gives a shorter menu rather than an error.
std::string DownLoad_Cls::build_menu(bool articles) {
    const Tree& t = articles ? kArticles : kSoftware;
    std::string menu;
    ignore_errors([&] { menu = mainset(t.head); });
    ignore_errors([&] {
        auto rs = open_list(*this, Conn,
                            std::string("select * from [") + t.table + "] where depth=0 order by rootid, " + t.id);
        if (!rs->is_open() || rs->eof()) return;
        bool dynamic = false;
        // A nonzero Setting(5) links to the dynamic page. Otherwise the link goes to the static
        // file, e.g. software id 12 gives SetupDir +
        // "Sorting/Catalog12/Sorting_Indate_Desc_1.html".
        ignore_errors([&] { dynamic = Variant(Setting(5)).to_int16() != 0; });
        // The row count lets the last item skip its line break.
        const long n = rs->RecordCount();
        for (long i = 1; !rs->eof(); ++i, rs->MoveNext()) {
            ignore_errors([&] { menu += mainset(t.item); });
            const std::string id = rs->field(Variant(t.id)).text();
            const std::string href = dynamic ? SetupDir + t.page + id
                                             : SetupDir + t.folder + id + "/" +
                                                   (articles ? "Listing" : "Sorting") + "_Indate_Desc_1.html";
            std::string link = "<a href='" + href + "' class=\"ToolBarLink\" title='" +
                               escape::attr(t.readme_kind, rs->field(Variant("Readme")).text()) + "'>" +
                               escape::text(t.name_kind, rs->field(Variant(t.name)).text()) + "</a>" + kCrLf;
            // An items-per-line slot that is no usable number breaks after every item.
            long per_line = 0;
            ignore_errors([&] { per_line = Variant(mainset(t.per_line)).to_int16(); });
            // With per_line 3 and 7 rows, breaks follow items 3 and 6; with 6 rows, only item 3
            // gets one, because item 6 is last.
            if (per_line == 0 || (i % per_line == 0 && i != n)) link += "<BR>";
            menu = host::replace_all(menu, t.placeholder, link);
        }
        // Reached only when the loop finished without an error; a failure inside leaves Close to
        // the recordset's release.
        rs->Close();
    });
    ignore_errors([&] { menu += mainset(t.tail); });
    // The placeholders are filled after tail, so any slot may use them.
    menu = host::replace_all(menu, "{$SetupDir}", SetupDir);
    std::string index_page;
    ignore_errors([&] { index_page = Setting(6); });
    return host::replace_all(menu, "{$IndexPage}", index_page);
}

// The menus of a skin are kept in the application cache as "SortingMenu" /
// "ClassMenu" & the skin's id; tree, template and settings changes drop them.
void DownLoad_Cls::SortingMenuToCache() { Values = Variant(cached_menu(false)); }
// Results go to Values, where LoadTemplates picks them up as ClassMenu or SortingMenu.
void DownLoad_Cls::ClassMenuToCache() { Values = Variant(cached_menu(true)); }

// The cache name ends in the skin id, e.g. skin 2's article menu is "ClassMenu2".
std::string DownLoad_Cls::cached_menu(bool articles) {
    return cached_text(std::string(articles ? "ClassMenu" : "SortingMenu") + std::to_string(skinid.to_long()),
                       [&] { return build_menu(articles); });
}

// set_Name selects the cache item and ObjIsEmpty tells a hit from a miss. On a hit the stored text
// is returned without calling build; on a miss the built text is stored under the same name.
std::string DownLoad_Cls::cached_text(const std::string& name, const std::function<std::string()>& build) {
    set_Name(Variant(name));
    if (!ObjIsEmpty()) return Value().text();
    std::string text = build();
    set_Name(Variant(name));  // `build` may have used the cache itself
    set_Value(Variant(text));
    return text;
}

// Advertisements: "Ads" & column & "_" & placement.
namespace {
std::string ad_cache_name(int column, int placement) {
    // Column 3, placement 2 gives "Ads3_2".
    return "Ads" + std::to_string(column) + "_" + std::to_string(placement);
}
// Placements run from 0 to 6.
constexpr int kAdPlacements = 7;
}  // namespace

std::string DownLoad_Cls::cached_ad(int column, int placement, const std::function<std::string()>& build) {
    return cached_text(ad_cache_name(column, placement), build);
}

// Gives kAdColumnCount times seven names, all placements of column 0 first.
std::vector<std::string> DownLoad_Cls::ad_cache_names() {
    std::vector<std::string> names;
    for (int column = 0; column < kAdColumnCount; ++column)
        for (int placement = 0; placement < kAdPlacements; ++placement)
            names.push_back(ad_cache_name(column, placement));
    return names;
}

void DownLoad_Cls::ForgetAds() {
    // Drops every ad item, whether or not it was ever built.
    for (const auto& name : ad_cache_names()) DelCahe(name);
}

// All rows are ordered by rootid, orders and id, so each child follows its root in tree order. A
// root row gets an empty value and no marker. A deeper row gets the value "RootID,id,name"
// followed by the marker, and its escaped name is used both there and as the option text.
std::string DownLoad_Cls::build_jump_list(bool articles) {
    const Tree& t = articles ? kArticles : kSoftware;
    std::string s = std::string(t.select) + kCrLf;
    auto rs = open_list(*this, Conn, std::string("select * from ") + t.table + " order by rootid,orders," + t.id);
    for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
        const long depth = rs->field(Variant("depth")).to_long();
        const std::string id = rs->field(Variant(t.id)).text();
        const std::string name = escape::attr(t.name_kind, rs->field(Variant(t.name)).text());
        if (depth == 0)
            s += "<option value=\"\" ";
        else
            s += "<option value=\"" + rs->field(Variant("RootID")).text() + "," + id + "," + name + "\" " + t.marker +
                 id + "}";
        s += ">";
        if (depth >= 1) {
            for (long d = 1; d < depth; ++d) s += "　";
            s += "　├ ";
        }
        s += name + "</option>" + kCrLf;
    }
    if (rs->is_open()) rs->Close();
    return s + "</select>";
}

// Unlike the menus, the jump list is cached under one name for all skins. It is read back from the
// cache after being stored, and the connection is opened before the cache is touched.
std::string DownLoad_Cls::SortingJumpList() {
    if (!Conn.is_object()) ConnectionDatabase();
    set_Name(Variant(kSoftware.jump_item));
    if (ObjIsEmpty()) set_Value(Variant(build_jump_list(false)));
    return Value().text();
}

std::string DownLoad_Cls::ClassJumpList() {
    if (!Conn.is_object()) ConnectionDatabase();
    set_Name(Variant(kArticles.jump_item));
    if (ObjIsEmpty()) set_Value(Variant(build_jump_list(true)));
    return Value().text();
}

void DownLoad_Cls::add_menu_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    // The two menu methods return Empty to script; their results are left in Values.
    m.method("SortingMenuToCache", [](Self& s, Args) { s.SortingMenuToCache(); return Variant(); })
        .method("ClassMenuToCache", [](Self& s, Args) { s.ClassMenuToCache(); return Variant(); })
        .method("SortingJumpList", [](Self& s, Args) { return Variant(s.SortingJumpList()); })
        .method("ClassJumpList", [](Self& s, Args) { return Variant(s.ClassJumpList()); });
}

}  // namespace orvane
