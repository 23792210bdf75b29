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

server::SiteLayout open_site(const SiteOptions& options) {
    server::SiteLayout layout{std::filesystem::absolute(options.site)};
    if (!options.db.empty() && std::filesystem::exists(layout.settings_file())) {
        // An existing site moves to the database named: the next start finds it there.
        auto settings = server::SiteSettings::load(layout);
        if (settings.connection != options.db) {
            settings.connection = options.db;
            settings.sql_flavour = host::engine_of(options.db) == host::DbEngine::Postgres ? 1 : 0;
            settings.save(layout);
            std::cerr << "site database is now " << options.db << "\n";
        }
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
