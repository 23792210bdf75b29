#pragma once
// Options every site command takes, and the site they name (created on
// first use as `orvane serve` creates it).
#include <string>
#include <string_view>
#include <vector>

#include "server/first_run.h"

namespace orvane::cli {

struct SiteOptions {
    std::string site = "site";
    std::string db;              // --db: connection string for a new site
    std::string admin_password;  // --admin-password for a new site
};

// Takes --site, --db and --admin-password out of `args`; false (and says
// so) on a flag without its value.
bool take_site_options(std::vector<std::string>& args, SiteOptions& options);

// Creates the site when it is missing and prints what a newcomer needs to know.
server::SiteLayout open_site(const SiteOptions& options);

// Points an existing site's settings at another database (and the statement
// flavour that goes with its engine); false when it used that one already.
bool switch_site_database(const server::SiteLayout& layout, const std::string& connection);

// A connection string as it may be shown: any password replaced by "***".
std::string shown_connection(std::string_view connection);

}  // namespace orvane::cli
