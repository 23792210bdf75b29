#include "cli/site_options.h"

#include <filesystem>
#include <iostream>

#include "host/database.h"

namespace orvane::cli {

bool take_site_options(std::vector<std::string>& args, SiteOptions& options) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string* target = args[i] == "--site" ? &options.site
                              : args[i] == "--db" ? &options.db
                              : args[i] == "--admin-password" ? &options.admin_password
                                                               : nullptr;
        if (!target) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            std::cerr << "orvane: " << args[i] << " needs a value\n";
            return false;
        }
        *target = args[++i];
    }
    args = rest;
    return true;
}

bool switch_site_database(const server::SiteLayout& layout, const std::string& connection) {
    auto settings = server::SiteSettings::load(layout);
    if (settings.connection == connection) return false;
    settings.connection = connection;
    settings.sql_flavour = host::engine_of(connection) == host::DbEngine::Postgres ? 1 : 0;
    settings.save(layout);
    return true;
}

std::string shown_connection(std::string_view connection) {
    std::string shown(connection);
    // postgresql://user:PASSWORD@host/...
    const auto scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const auto start = scheme + 3;
        const auto at = shown.find('@', start);
        const auto end_of_authority = shown.find_first_of("/?", start);
        if (at != std::string::npos && (end_of_authority == std::string::npos || at < end_of_authority)) {
            const auto colon = shown.find(':', start);
            if (colon != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ...?password=PASSWORD&...
    for (auto at = shown.find("password="); at != std::string::npos; at = shown.find("password=", at + 1)) {
        if (at == 0 || (shown[at - 1] != '?' && shown[at - 1] != '&')) continue;
        const auto value = at + 9;
        const auto end = shown.find('&', value);
        shown.replace(value, (end == std::string::npos ? shown.size() : end) - value, "***");
    }
    return shown;
}

server::SiteLayout open_site(const SiteOptions& options) {
    server::SiteLayout layout{std::filesystem::absolute(options.site)};
    if (!options.db.empty() && std::filesystem::exists(layout.settings_file())) {
        // An existing site moves to the database named: the next start finds it there.
        if (switch_site_database(layout, options.db))
            std::cerr << "site database is now " << shown_connection(options.db) << "\n";
    }
    server::FirstRunOptions first;
    first.connection = options.db;
    first.admin_password = options.admin_password;
    const auto result = server::ensure_site(layout, first, std::cerr);
    if (!result.admin_password.empty())
        std::cerr << "administrator: admin\npassword:      " << result.admin_password
                  << "\n(shown only now; change it in the back end or with `orvane passwd admin`)\n";
    if (!options.admin_password.empty() && !result.admin_created)
        std::cerr << "--admin-password is ignored: the site already has its administrators; "
                     "set a password with `orvane passwd NAME`\n";
    return layout;
}

}  // namespace orvane::cli
