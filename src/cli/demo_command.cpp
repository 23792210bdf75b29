/*
 * Runs the demo command: takes the site options, parses the size, seed and --force flags, and
 * opens the site's database. It refuses a site already holding software or articles unless forced,
 * fills the demo data, writes the local download file and prints the counts with the elapsed time.
 * It returns 2 for rejected site options, command_line_error's result for a bad flag, 1 for a
 * refused site or any error, and 0 on success.
 */
#include "cli/demo_command.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/demo_data.h"
#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"

namespace orvane::cli {

namespace {

// The demo records' local download: an empty zip archive in the upload
// folder of a new site.
void write_demo_download(const server::SiteLayout& layout) {
    // The folder is created before the write below; an existing file is kept, so a repeated run
    // leaves it as it is.
    const auto folder = layout.www() / "UploadFile";
    std::filesystem::create_directories(folder);
    const auto file = folder / std::string(kDemoDownload).substr(1);
    if (std::filesystem::exists(file)) return;
    // The bytes after the four given are zero by aggregate initialization, and all 22 are written.
    static const char kEmptyZip[22] = {'P', 'K', 5, 6};
    std::ofstream(file, std::ios::binary).write(kEmptyZip, sizeof kEmptyZip);
}

}  // namespace

int demo_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    DemoSize size;
    bool force = false;
    if (!take_site_options(args, site)) return 2;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& flag = args[i];
            // Flags are read left to right, and a repeated flag keeps its last value. The seed's
            // bound is the largest std::uint32_t, so a value within it survives the cast
            // unchanged. Any unknown word ends parsing with a FlagError.
            if (flag == "--software") size.software = count_value(flag, flag_value(args, i));
            else if (flag == "--articles") size.articles = count_value(flag, flag_value(args, i));
            else if (flag == "--force")
                force = true;
            else if (flag == "--seed")
                size.seed = static_cast<std::uint32_t>(count_value(flag, flag_value(args, i), 4294967295LL));
            else throw FlagError("unknown option " + flag);
        }
    } catch (const FlagError& e) {
        return command_line_error("demo", e.what());
    }
    try {
        const auto layout = open_site(site);
        const auto settings = server::SiteSettings::load(layout);
        auto db = host::open_session(settings.connection, layout.root.string());
        // Demo records among a site's own would be hard to tell apart.
        if (const auto held = held_records(*db); held.any() && !force) {
            std::cerr << "error: the site already holds " << held.software << " software records and " << held.articles
                      << " articles; the demo data is meant for a new site (--force adds it anyway)\n";
            return 1;
        }
        // The timing covers the data fill and the file write, not opening the site.
        const auto started = std::chrono::steady_clock::now();
        const auto counts = fill_demo_data(*db, size);
        write_demo_download(layout);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "added " << counts.software << " software records (" << counts.comments << " comments), "
                  << counts.articles << " articles (" << counts.article_comments << " comments), " << counts.soft_categories << " software and "
                  << counts.article_categories << " article categories in " << seconds << " s\n"
                  << "write the site's pages with `orvane generate all`\n";
        return 0;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
