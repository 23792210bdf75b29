/*
 * Reads and writes the settings packed into System_set of OV_Config as one text, with fields
 * separated by "|||", and derives from them the page mode and where generated pages go.
 * store_setting rewrites the whole text, so each call reads the row first.
 */
#include "server/site_config_row.h"

#include "host/text.h"

namespace server {

std::vector<std::string> stored_settings(host::DbSession& db) {
    const auto result = db.execute("select System_set from OV_Config", {});
    if (result.rows.empty()) return {};
    return host::split(result.rows[0][0].text(), "|||");
}

void store_setting(host::DbSession& db, std::size_t index, const std::string& value) {
    auto settings = stored_settings(db);
    // An index past the end pads the list with empty fields: index 5 with two stored settings
    // gives six fields, three of them empty before the new value.
    if (settings.size() <= index) settings.resize(index + 1);
    settings[index] = value;
    std::string joined;
    for (std::size_t i = 0; i < settings.size(); ++i) joined += (i ? "|||" : "") + settings[i];
    const host::Variant values[] = {host::Variant(joined)};
    db.execute("update OV_Config set System_set = ?", values);
}

bool is_static_page_mode(std::string_view setting) {
    const std::string mode = host::trim(setting);
    // Only a text made of zeros counts as static: "0" and "00" do, while "" and "10" do not.
    return !mode.empty() && mode.find_first_not_of('0') == std::string::npos;
}

site::PlanSite plan_site(host::DbSession& db, const SiteLayout& layout) {
    site::PlanSite site;
    site.www = layout.www();
    const auto settings = stored_settings(db);
    if (settings.size() > 6) site.home_file = host::trim(settings[6]);
    const auto dir = db.execute("select SetupDir from OV_Config", {});
    // A blank SetupDir leaves PlanSite's own setup_dir in place.
    if (!dir.rows.empty() && !host::trim(dir.rows[0][0].text()).empty()) site.setup_dir = host::trim(dir.rows[0][0].text());
    return site;
}

}  // namespace server
