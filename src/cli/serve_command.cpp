#include "cli/serve_command.h"

#include <iostream>

#include "cli/site_options.h"
#include "host/com_error.h"
#include "server/http_server.h"

namespace orvane::cli {

int serve_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    std::string listen;
    bool ok = take_site_options(args, site);
    for (std::size_t i = 0; ok && i < args.size(); ++i) {
        if (args[i] == "--listen" && i + 1 < args.size()) listen = args[++i];
        else ok = false;
    }
    if (!ok) {
        std::cerr << "usage: orvane serve [--site DIR] [--listen ADDR:PORT] [--db CONNECTION] [--admin-password P]\n"
                     "  DIR defaults to ./site and is created on first run (www/ web root, data/ database and settings);\n"
                     "  ADDR:PORT defaults to the site's setting (127.0.0.1:8080);\n"
                     "  CONNECTION is sqlite:PATH or postgresql://... (default: the site's embedded SQLite database)\n";
        return 2;
    }
    try {
        const auto layout = open_site(site);
        server::SiteHost host(layout);
        server::HttpServer http(host, listen.empty() ? host.settings().listen : listen);
        std::string address = listen.empty() ? host.settings().listen : listen;
        address = address.substr(0, address.rfind(':'));
        if (address.empty()) address = "127.0.0.1";
        const std::string base = "http://" + address + ":" + std::to_string(http.port()) + "/";
        std::cout << "site:      " << base << "\n"
                  << "back end:  " << base << "admin/\n"
                  << "folder:    " << layout.root.string() << "\n"
                  << "stop with Ctrl+C" << std::endl;
        server::run_until_signal(http);
        std::cout << "stopped" << std::endl;
        return 0;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
