#pragma once
// The site settings (System_set of the configuration row) as stored, for the
// host and the commands, which read or set one without running a page.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/database.h"
#include "server/site_settings.h"
#include "site/changed_plan.h"

namespace server {

// The stored settings; empty when the site has no configuration row yet.
std::vector<std::string> stored_settings(host::DbSession& db);
// Sets one setting and keeps the others.
void store_setting(host::DbSession& db, std::size_t index, const std::string& value);

// Setting 5: "0" writes static pages, anything else runs the pages live.
constexpr std::size_t kPageModeSetting = 5;
bool is_static_page_mode(std::string_view setting);

// Where the generators of `layout`'s site write its pages (its web root, the
// installation's folder and home page file as configured).
site::PlanSite plan_site(host::DbSession& db, const SiteLayout& layout);

}  // namespace server
