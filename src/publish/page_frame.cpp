#include "publish/page_frame.h"

#include <cmath>
#include <cstdio>
#include <cstdint>

#include "host/recordset.h"
#include "host/server.h"
#include "host/text.h"
#include "publish/list_navigation.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

std::string slot(const std::function<std::string()>& read) {
    std::string text;
    ignore_errors([&] { text = read(); });
    return text;
}

bool static_mode(const DownLoad_Cls& kernel) {
    const auto mode = whole_number(slot([&] { return kernel.Setting(5); }));
    return mode && *mode == 0;
}

std::string site_head(const DownLoad_Cls& kernel) {
    std::string head;
    for (std::int16_t i = 0; i <= 3; ++i) head += slot([&] { return kernel.mainhtml(i); });
    return head;
}

std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body) {
    return assemble_skeleton(kernel, last_body, last_body + 1);
}

std::string assemble_skeleton(const DownLoad_Cls& kernel, int last_body, int foot_slot) {
    std::string page = slot([&] { return kernel.temphtml(0); });
    if (host::char_count(page) < 50) page = site_head(kernel);
    for (int i = 1; i <= last_body; ++i) page += slot([&] { return kernel.temphtml(static_cast<std::int16_t>(i)); });
    std::string foot = slot([&] { return kernel.temphtml(static_cast<std::int16_t>(foot_slot)); });
    if (foot.empty()) foot = slot([&] { return kernel.mainhtml(4); });
    return page + foot;
}

std::string style_css(const DownLoad_Cls& kernel) {
    return host::replace_all(host::replace_all(kernel.Style_CSS.text(), "{$SetupDir}", kernel.SetupDir), "{$PicUrl}",
                             kernel.TempDir);
}

std::string skin_pictures(const DownLoad_Cls& kernel) {
    const std::string& dir = kernel.TempDir;
    const std::string lower = host::lower(dir);
    const bool own_address = dir.starts_with('/') || lower.starts_with("http:") || lower.starts_with("https:");
    return own_address ? dir : kernel.SetupDir + dir;
}

std::string fill_frame(std::string page, const DownLoad_Cls& kernel) {
    const bool is_static = static_mode(kernel);
    const std::pair<const char*, std::function<std::string()>> values[] = {
        {"{$NavMenu}", [&] { return kernel.SortingMenu.text(); }},
        {"{$Width}", [&] { return kernel.mainset(0); }},
        {"{$Style_CSS}", [&] { return style_css(kernel); }},
        {"{$TopMeun}", [&] { return kernel.mainset(is_static ? 9 : 10); }},
        {"{$FootMeun}", [&] { return kernel.mainset(11); }},
    };
    for (const auto& [name, value] : values)
        if (page.find(name) != std::string::npos) page = host::replace_all(page, name, slot(value));
    return page;
}

// ---- links -------------------------------------------------------------------

Links::Links(const DownLoad_Cls& kernel) : dir_(kernel.SetupDir), static_(publish::static_mode(kernel)) {}

std::string Links::record(const Section& section, long category, long id) const {
    if (static_) return dir_ + record_file(section, category, id);
    return dir_ + section.record_page + std::to_string(id);
}

std::string Links::list(const Section& section, long category) const {
    if (static_) return dir_ + list_file(section, category, "Indate", 1);
    return dir_ + section.list_page + std::to_string(category);
}

// ---- advertisements --------------------------------------------------------

AdColumn::AdColumn(host::Server& server, int column) : column_(column) {
    // Without the advertisement class the ads are simply left empty.
    ignore_errors([&] { object_ = Variant(server.CreateObject("OrvaneAsp.Admin_Adcolumn")); });
}

std::string AdColumn::markup(int n) {
    if (n < 0 || n > 6 || !object_.is_object()) return {};
    if (cache_[n]) return *cache_[n];
    // Placeholder number -> member and the kind it shows.
    struct Placement {
        const char* member;
        int kind;  // 0: the member takes the column only
    };
    static constexpr Placement placements[7] = {{"RunScriptAds", 0}, {"BannerAds", 0},      {"AdsColumn", 2},
                                                {"AdsColumn", 3},    {"ScriptFloatAds", 0}, {"ScriptFixedAds", 0},
                                                {"AdsColumn", 7}};
    const Placement& p = placements[n];
    std::string html;
    ignore_errors([&] {
        std::vector<Variant> args{Variant(column_)};
        if (p.kind) args.emplace_back(p.kind);
        html = object_.object()->call(p.member, std::move(args)).text();
    });
    return *(cache_[n] = html);
}

std::string AdColumn::fill(std::string page) {
    for (int n : {0, 1, 2, 3, 6, 4, 5}) {
        const std::string name = "{$Adcolumn(" + std::to_string(n) + ")}";
        if (page.find(name) != std::string::npos) page = host::replace_all(page, name, markup(n));
    }
    return page;
}

// ---- category scopes -------------------------------------------------------

std::string scope_ids(DownLoad_Cls& kernel, const std::string& table, const std::string& id_column, long id) {
    const std::string self = std::to_string(id);
    std::string list;
    ignore_errors([&] {
        auto rs = kernel.Execute("select " + id_column + ",strParent from " + table + " where strParent like '%" +
                                 self + "%'");
        for (; !rs->eof(); rs->MoveNext()) {
            bool descendant = false;
            for (const auto& part : host::split(rs->field(Variant("strParent")).text(), ","))
                if (whole_number(part) == id) descendant = true;
            if (!descendant) continue;
            if (const auto child = whole_value(rs->field(Variant(id_column)))) list += std::to_string(*child) + ",";
        }
    });
    return list + self;
}

std::string id_list(const std::string& list) {
    std::string out;
    for (const auto& item : host::split(list, ",")) {
        const auto n = whole_number(item);
        if (!n) return {};
        out += (out.empty() ? "" : ",") + std::to_string(*n);
    }
    return out;
}

std::string fixed_decimals(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

double seconds_since(double start) {
    double elapsed = seconds_since_midnight() - start;
    if (elapsed < 0) elapsed += 86400;
    return elapsed;
}

// ---- dates -------------------------------------------------------------------

bool is_today(const Variant& time) {
    bool today = false;
    ignore_errors([&] { today = time.to_date().serial >= std::floor(host::Date::now().serial); });
    return today;
}

std::string short_date(const Variant& time) {
    std::string text;
    ignore_errors([&] {
        const auto p = time.to_date().parts();
        text = std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day);
    });
    return text;
}

std::string month_day(const Variant& time) {
    std::string text;
    ignore_errors([&] {
        const auto p = time.to_date().parts();
        text = std::to_string(p.month) + "/" + std::to_string(p.day);
    });
    return text;
}

std::string date_mark(const Variant& time, const std::string& text) {
    return (is_today(time) ? "<FONT color=red>" : "<FONT color=#999999>") + text + "</FONT >";
}

std::string today_mark(const Variant& time, const std::string& text) {
    return is_today(time) ? "<FONT color=red>" + text + "</FONT >" : text;
}

}  // namespace orvane::publish

namespace orvane::publish {

std::vector<std::string> soft_types(const DownLoad_Cls& kernel) {
    return setting_types(kernel, 35);
}

}  // namespace orvane::publish
