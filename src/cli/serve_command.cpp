#include "cli/serve_command.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>

#include "admin/site/kept_backups.h"
#include "cli/backup_command.h"
#include "cli/flag_values.h"
#include "cli/generate_command.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "server/auto_publish.h"
#include "server/backup_schedule.h"
#include "server/http_server.h"

namespace orvane::cli {

namespace {
// The address a browser opens for a listen address and the port bound.
std::string base_address(const std::string& listen, unsigned short port) {
    std::string address = listen.substr(0, listen.rfind(':'));
    if (address.empty() || address == "0.0.0.0" || address == "[::]" || address == "::") address = "127.0.0.1";
    if (address.find(':') != std::string::npos && address.front() != '[') address = "[" + address + "]";
    return "http://" + address + ":" + std::to_string(port) + "/";
}

// A site in static mode opens on its generated home page: write the pages
// when the home page is not there yet (a new site, or one just filled).
void write_missing_pages(const server::SiteLayout& layout) {
    if (!server::static_home_missing(layout)) return;
    std::cerr << "writing the static pages of the site (its home page is not there yet)\n";
    if (generate_command({"all", "--site", layout.root.string()}) != 0)
        std::cerr << "some pages were not written; see above, then run `orvane generate all`\n";
}
}  // namespace

int serve_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    std::string listen;
    if (!take_site_options(args, site)) return 2;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] != "--listen") throw FlagError("unknown option " + args[i]);
            listen = listen_value("--listen", flag_value(args, i));
        }
    } catch (const FlagError& e) {
        return command_line_error("serve", e.what());
    }
    try {
        // A log rotation's SIGHUP before the server's handlers are in place
        // (while missing pages are written, say) must not end it.
        std::signal(SIGHUP, SIG_IGN);
        const auto layout = open_site(site);
        server::SiteHost host(layout);
        if (listen.empty()) listen = host.settings().listen;
        server::HttpServer http(host, listen);
        const std::string base = base_address(listen, http.port());
        if (server::adopt_site_address(layout, base)) std::cerr << "site address (网站地址) set to " << base << "\n";
        std::cout << "site:      " << base << "\n"
                  << "back end:  " << base << "admin/login.asp\n"
                  << "folder:    " << layout.root.string() << std::endl;
        write_missing_pages(layout);
        // In static mode back-end changes reach the pages by themselves.
        std::optional<server::AutoPublish> publishing;
        if (host.settings().auto_publish)
            publishing.emplace(host, std::chrono::seconds(std::max(host.settings().auto_publish_delay, 0)),
                               &http.metrics());
        // Backups: made by the back end on request, and every backup_every_hours by the server.
        host.application().shared<orvane::backups::SiteBackups>().set(
            layout.data() / "backups", static_cast<std::size_t>(std::max(host.settings().backup_keep, 1)),
            [layout](const std::filesystem::path& file) { make_backup(layout, file); });
        std::optional<server::BackupSchedule> backups;
        if (host.settings().backup_every_hours > 0)
            backups.emplace(host, std::chrono::hours(host.settings().backup_every_hours));
        std::cout << "stop with Ctrl+C" << std::endl;
        server::run_until_signal(http, [&publishing, &backups] {
            if (publishing) publishing->reopen_log();
            if (backups) backups->reopen_log();
        });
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
