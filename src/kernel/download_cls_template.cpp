// DownLoad_Cls: templates (skins) and their numbered slots.
#include <cctype>

#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {
// Splits one "@@@" part on "|||", e.g. "a|||b" becomes a two-item array of "a" and "b".
Variant slot_array(std::string_view part) {
    std::vector<Variant> items;
    for (auto& s : host::split(part, "|||")) items.emplace_back(std::move(s));
    return Variant(host::SafeArray::make(std::move(items)));
}

// The "@@@" parts of a template as slot arrays (Empty for a missing part).
Variant slot_parts(const std::vector<std::string>& parts) {
    std::vector<Variant> items;
    // Always gives three entries: parts beyond the third are dropped, and missing ones become
    // Empty.
    for (std::size_t i = 0; i < 3; ++i) items.push_back(i < parts.size() ? slot_array(parts[i]) : Variant());
    return Variant(host::SafeArray::make(std::move(items)));
}

// A page template must have all three parts.
Variant page_slot_parts(const std::string& text) {
    const auto parts = host::split(text, "@@@");
    // A text with fewer than two "@@@" separators raises before any slot array is built.
    if (parts.size() < 3) host::err::raise(host::err::SubscriptOutOfRange, "page template without three parts");
    return slot_parts(parts);
}

// A slot that is not there raises the subscript error to the caller.
std::string slot(const Variant& array, std::int16_t i) {
    // An Empty part, as slot_parts makes for a missing one, raises here too.
    if (!array.is_array()) host::err::raise(host::err::SubscriptOutOfRange);
    return array.array()[i].text();
}
}  // namespace

// main_* comes from the skin's Main_Style column, and temp_* from a page column or ByValue.
std::string DownLoad_Cls::mainhtml(std::int16_t i) const { return slot(main_html, i); }
std::string DownLoad_Cls::mainset(std::int16_t i) const { return slot(main_set, i); }
std::string DownLoad_Cls::mainpic(std::int16_t i) const { return slot(main_pic, i); }
std::string DownLoad_Cls::temphtml(std::int16_t i) const { return slot(temp_html, i); }
std::string DownLoad_Cls::TempSet(std::int16_t i) const { return slot(temp_set, i); }
std::string DownLoad_Cls::TempPic(std::int16_t i) const { return slot(temp_pic, i); }

// The site-wide placeholders, in their fixed order; each replacement runs on
// the text the previous one left, so a setting holding a later placeholder
// gets it filled too. Page templates also get the page width.
std::string DownLoad_Cls::fill_site_placeholders(std::string text, bool with_width) const {
    // A setting that cannot be read fills its placeholder with an empty string.
    auto setting = [&](std::int16_t i) {
        std::string v;
        ignore_errors([&] { v = Setting(i); });
        return v;
    };
    text = host::replace_all(text, "{$SetupDir}", SetupDir);
    text = host::replace_all(text, "{$PicUrl}", TempDir);
    // {$Version} is always removed.
    text = host::replace_all(text, "{$Version}", "");
    text = host::replace_all(text, "{$WebName}", setting(0));
    text = host::replace_all(text, "{$WebUrl}", setting(1));
    text = host::replace_all(text, "{$E-mail}", setting(2));
    text = host::replace_all(text, "{$Keyword}", setting(3));
    text = host::replace_all(text, "{$Copyright}", setting(4));
    if (with_width) {
        std::string width;
        // Slot 0 of main_set supplies the page width; if it is missing, {$Width} is removed.
        ignore_errors([&] { width = mainset(0); });
        text = host::replace_all(text, "{$Width}", width);
    }
    return host::replace_all(text, "{$IndexPage}", setting(6));
}

// The order is needed. skinid comes first because every cache name below ends in it. TempDir
// precedes Style_CSS and Main_Style because they fill {$PicUrl} with it. The main slots precede
// the menus because build_menu reads mainset. Each step swallows its own errors, so later steps
// still run.
void DownLoad_Cls::LoadTemplates(const std::string& Temp_Fields) {
    ignore_errors([&] {
        SkinCookie = Request().Cookies("skin", "skinid");
        const Variant cookie(SkinCookie);
        // A non-empty numeric cookie picks the skin; anything else falls back to tempid. The value
        // is then made a whole number so names like "TempName3" match.
        skinid = !SkinCookie.empty() && cookie.is_numeric() ? cookie : tempid;
        skinid = Variant(skinid.to_long());
    });
    // TemplatesToCache leaves the column's text in Values.
    ignore_errors([&] { TemplatesToCache("TempName"); TempName = Values.text(); });
    ignore_errors([&] { TemplatesToCache("TempDir"); TempDir = Values.text(); });
    ignore_errors([&] {
        Style_CSS = cached_slots("Style_CSS", [&](const std::string& text) {
            const std::string css = host::replace_all(text, "{$SetupDir}", SetupDir);
            return Variant(host::replace_all(css, "{$PicUrl}", TempDir));
        });
    });
    ignore_errors([&] {
        const Variant parts = cached_slots("Main_Style", [&](const std::string& text) {
            return slot_parts(host::split(fill_site_placeholders(text, false), "@@@"));
        });
        const auto& p = parts.array();
        main_html = p[0];
        // When Main_Style lacks a second or third part, main_set and main_pic keep whatever they
        // held before.
        if (!p[1].is_empty()) main_set = p[1];
        if (!p[2].is_empty()) main_pic = p[2];
    });
    ignore_errors([&] { SortingMenuToCache(); SortingMenu = Values; });
    ignore_errors([&] { ClassMenuToCache(); ClassMenu = Values; });
    // Unlike main_*, temp_* are overwritten even with Empty, so TempSet then raises for a missing
    // part.
    if (!Temp_Fields.empty()) ignore_errors([&] {
            const Variant parts = cached_slots("temp_" + Temp_Fields, [&](const std::string& text) {
                return slot_parts(host::split(fill_site_placeholders(text, true), "@@@"));
            });
            const auto& p = parts.array();
            temp_html = p[0];
            temp_set = p[1];
            temp_pic = p[2];
        });
}

// A template column as the pages use it (its placeholders filled, split into
// slots), kept in the application cache next to the column itself.
Variant DownLoad_Cls::cached_slots(const std::string& column, const std::function<Variant(const std::string&)>& make) {
    // E.g. column Main_Style and skin 3 give "Slots_Main_Style3". The raw column sits beside it as
    // "Main_Style3".
    const std::string name = "Slots_" + column + std::to_string(skinid.to_long());
    set_Name(Variant(name));
    if (!ObjIsEmpty()) return Value();
    // TemplatesToCache selects another cache item, so the name is set again before storing.
    TemplatesToCache(column);
    Variant made = make(Values.text());
    set_Name(Variant(name));
    set_Value(made);
    return made;
}

// E.g. "Main_Style" passes, while "a b" or "x;y" raises InvalidCall before any query.
void DownLoad_Cls::TemplatesToCache(const std::string& Temp_Fields) {
    // A column name goes into the statement as it is: only plain names pass.
    for (char c : Temp_Fields)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            host::err::raise(host::err::InvalidCall, "template column " + Temp_Fields);
    // Each column of each template is kept in the application cache under
    // column & id; the pages that change templates drop those items.
    const long id = skinid.to_long();
    set_Name(Variant(Temp_Fields + std::to_string(id)));
    if (!ObjIsEmpty()) {
        Values = Value();
        return;
    }
    // A hit and a fresh read both leave the column text in Values.
    auto rs = Execute("Select " + Temp_Fields + " from [OV_Template] where id = " + std::to_string(id));
    if (rs->is_open() && !rs->eof()) {
        Values = Variant(rs->field(Variant(0)).text());
        set_Value(Values);
        return;
    }
    // When no row exists and the missing skin is the default tempid, ResetTemplateId runs. Either
    // way the client is redirected to reset its skin to 0, and Values is left as it was.
    bool default_missing = false;
    ignore_errors([&] { default_missing = tempid.to_long() == id; });
    if (default_missing) ResetTemplateId();
    Response().Redirect(SetupDir + "cookies.asp?action=stylemod&skinid=0");
}

void DownLoad_Cls::ForgetTemplates(const std::vector<long>& ids) {
    DelCahe("Templateslist");
    // The query returns no rows and serves only to list the table's columns. The loop below starts
    // at the second column.
    auto rs = Execute("select * from [OV_Template] where 1 = 0");
    for (std::size_t i = 1; i < rs->field_count(); ++i)
        for (long id : ids) {
            // Both the raw column item and its processed Slots_ item are dropped for each id.
            DelCahe(rs->field_name(i) + std::to_string(id));
            DelCahe("Slots_" + rs->field_name(i) + std::to_string(id));
        }
    for (long id : ids) {  // the menus are built from the skin's slots
        DelCahe("SortingMenu" + std::to_string(id));
        DelCahe("ClassMenu" + std::to_string(id));
    }
}

void DownLoad_Cls::ForgetAllTemplates() {
    std::vector<long> ids;
    // Collects every template ID so that each skin's items are dropped.
    for (auto rs = Execute("select ID from [OV_Template]"); !rs->eof(); rs->MoveNext())
        ids.push_back(rs->field(Variant(0)).to_long());
    ForgetTemplates(ids);
}

// Page placeholders, width included, are filled first. A text without three parts raises, leaving
// temp_* unchanged.
void DownLoad_Cls::set_ByValue(const std::string& text) {
    const Variant parts = page_slot_parts(fill_site_placeholders(text, true));
    temp_html = parts.array()[0];
    temp_set = parts.array()[1];
    temp_pic = parts.array()[2];
}

void DownLoad_Cls::ReloadTemplateslist() {
    // Fields are joined by "|||" and rows by "@@@", with the row separator after every row. The
    // substr drops the trailing one, so "1|||A@@@2|||B@@@" becomes "1|||A@@@2|||B".
    std::string list = Execute("select ID,TempName from [OV_Template]")->GetString(2, -1, "|||", "@@@", "");
    list = list.substr(0, list.size() >= 3 ? list.size() - 3 : 0);
    // Stored under whatever cache item was last named with set_Name.
    set_Value(Variant(list));
}

void DownLoad_Cls::add_template_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    // Turns a const slot accessor into a property whose first argument is the slot index,
    // converted to int16.
    auto slot_getter = [](std::string (Self::*get)(std::int16_t) const) {
        return [get](Self& s, Args a) { return Variant((s.*get)(host::arg(a, 0).to_int16())); };
    };
    // ByValue is write-only to script: reading it gives Empty.
    m.var("skinid", &Self::skinid)
        .var("TempName", &Self::TempName)
        .var("TempDir", &Self::TempDir)
        .var("Style_CSS", &Self::Style_CSS)
        .var("main_html", &Self::main_html)
        .var("main_set", &Self::main_set)
        .var("main_pic", &Self::main_pic)
        .var("temp_html", &Self::temp_html)
        .var("temp_set", &Self::temp_set)
        .var("temp_pic", &Self::temp_pic)
        .var("Values", &Self::Values)
        .var("SortingMenu", &Self::SortingMenu)
        .var("ClassMenu", &Self::ClassMenu)
        .property("mainhtml", slot_getter(&Self::mainhtml))
        .property("mainset", slot_getter(&Self::mainset))
        .property("mainpic", slot_getter(&Self::mainpic))
        .property("temphtml", slot_getter(&Self::temphtml))
        .property("TempSet", slot_getter(&Self::TempSet))
        .property("TempPic", slot_getter(&Self::TempPic))
        .method("LoadTemplates", [](Self& s, Args a) { s.LoadTemplates(host::arg(a, 0).text()); return Variant(); })
        .method("TemplatesToCache", [](Self& s, Args a) { s.TemplatesToCache(host::arg(a, 0).text()); return Variant(); })
        .property("ByValue", [](Self&, Args) { return Variant(); },
                  [](Self& s, Args, const Variant& v) { s.set_ByValue(v.text()); })
        .method("ReloadTemplateslist", [](Self& s, Args) { s.ReloadTemplateslist(); return Variant(); });
}

}  // namespace orvane
