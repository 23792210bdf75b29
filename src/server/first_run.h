#pragma once
// First run: turns an empty or missing folder into a working site (web root
// with the static files, settings, database with schema, configuration row,
// default skin, generator folders and an administrator).
#include <filesystem>
#include <iosfwd>
#include <string>

#include "server/site_settings.h"

namespace server {

struct FirstRunOptions {
    std::string connection;      // empty: the embedded SQLite database of the site
    std::string admin_password;  // empty: taken from ORVANE_ADMIN_PASSWORD, else generated
    std::filesystem::path webroot;  // the static files to copy; empty: the built-in default
};

struct FirstRunResult {
    bool created = false;          // the site was made now
    bool admin_created = false;    // the administrator was added now
    std::string admin_password;    // set when a password was generated (shown once)
};

// Creates what is missing; an existing site is left as it is.
FirstRunResult ensure_site(const SiteLayout& layout, const FirstRunOptions& options, std::ostream& log);

// A site whose address (网站地址) is still the one first run wrote takes
// `address` ("http://HOST:PORT/"), where it is now served; true when changed.
bool adopt_site_address(const SiteLayout& layout, const std::string& address);

// Whether the site writes static pages and its home page file is not there
// (a new site, before its pages were first written).
bool static_home_missing(const SiteLayout& layout);

// The settings a new site starts with (site settings joined by "|||").
std::string default_settings_text();

// The static files folder of this build (ORVANE_WEBROOT overrides it).
std::filesystem::path default_webroot();

}  // namespace server
