#include "cli/demo_command.h"

#include <chrono>
#include <iostream>

#include "cli/demo_data.h"
#include "cli/site_options.h"
#include "host/com_error.h"

namespace orvane::cli {

int demo_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    DemoSize size;
    bool ok = take_site_options(args, site);
    for (std::size_t i = 0; ok && i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        try {
            if (args[i] == "--software" && has_value) size.software = std::stol(args[++i]);
            else if (args[i] == "--articles" && has_value) size.articles = std::stol(args[++i]);
            else if (args[i] == "--seed" && has_value) size.seed = static_cast<std::uint32_t>(std::stoul(args[++i]));
            else ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok || size.software < 0 || size.articles < 0) {
        std::cerr << "usage: orvane demo [--software N] [--articles N] [--seed S] [--site DIR]\n"
                     "  adds category trees, download servers, N software records (two download addresses and\n"
                     "  comments each), N articles and a few advertisements to the site\n";
        return 2;
    }
    try {
        const auto layout = open_site(site);
        const auto settings = server::SiteSettings::load(layout);
        auto db = host::open_session(settings.connection, layout.root.string());
        const auto started = std::chrono::steady_clock::now();
        const auto counts = fill_demo_data(*db, size);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "added " << counts.software << " software records (" << counts.comments << " comments), "
                  << counts.articles << " articles, " << counts.soft_categories << " software and "
                  << counts.article_categories << " article categories in " << seconds << " s\n";
        return 0;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
