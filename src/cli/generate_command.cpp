// Runs a page generator from the terminal: the same generator page the back
// end runs, requested slice after slice through the in-memory host as the
// browser would follow its refresh, with a progress display.
#include "cli/generate_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>

#include "cli/site_options.h"
#include "host/com_error.h"
#include "host/memory_host.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "server/site_settings.h"
#include "site/site_registry.h"

namespace orvane::cli {

namespace {

constexpr const char* kUsage =
    "usage: orvane generate softinfo (--all | --update | --new N | --date YYYY-MM-DD | --ids A-B) [--site DIR]\n"
    "  writes the software detail pages in slices, as the back end's generator page does\n";

// Counts the items of a run from the generator's flushed progress display.
class ProgressSink : public host::ResponseSink {
public:
    explicit ProgressSink(std::function<void()> on_item) : on_item_(std::move(on_item)) {}
    void send(host::Response&, std::string_view chunk) override { take(chunk); }
    void finish(host::Response&, std::string_view chunk) override { take(chunk); }

    long total = -1;
    long written = 0;
    std::vector<std::string> failed;
    std::string text;  // the whole page, for the refresh address and refusals

private:
    void take(std::string_view chunk) {
        text.append(chunk);
        static const std::regex total_re("共有软件 <B><font color=RED>(\\d+)</font></B>");
        static const std::regex failed_re("软件 \\[(.*?)\\] 没有生成页面");
        std::cmatch m;
        if (total < 0 && std::regex_search(chunk.begin(), chunk.end(), m, total_re)) total = std::stol(m[1].str());
        if (chunk.find("] 完成。") != std::string_view::npos) {
            ++written;
            on_item_();
        } else if (std::regex_search(chunk.begin(), chunk.end(), m, failed_re)) {
            failed.push_back(m[1].str());
            on_item_();
        }
    }
    std::function<void()> on_item_;
};

// The start query of a selection, or "" for bad options.
std::string start_query(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    const std::string& sel = args[0];
    if (sel == "--all" && args.size() == 1) return "action=Create&type=all";
    if (sel == "--update" && args.size() == 1) return "action=Create&type=update";
    static const std::regex number("\\d{1,5}"), date("(\\d{4})-(\\d{1,2})-(\\d{1,2})"), ids("(\\d{1,9})-(\\d{1,9})");
    std::smatch m;
    if (args.size() != 2) return {};
    if (sel == "--new" && std::regex_match(args[1], number)) return "action=Create&type=new&newnum=" + args[1];
    if (sel == "--date" && std::regex_match(args[1], m, date))
        return "action=Create&type=date&datYear=" + m[1].str() + "&datMonth=" + m[2].str() + "&datDay=" + m[3].str();
    if (sel == "--ids" && std::regex_match(args[1], m, ids))
        return "action=Create&type=seid&StartID=" + m[1].str() + "&EndID=" + m[2].str();
    return {};
}

// Page text without tags, for messages (an alert's text when there is one).
std::string plain_text(const std::string& html) {
    std::smatch alert;
    if (std::regex_search(html, alert, std::regex("alert\\('([^']*)'\\)"))) return alert[1].str();
    std::string s = std::regex_replace(html, std::regex("<script[^]*?</script>", std::regex::icase), " ");
    s = std::regex_replace(s, std::regex("<[^>]*>"), " ");
    s = std::regex_replace(s, std::regex("\\s+"), " ");
    return host::trim(s);
}

class ProgressBar {
public:
    ProgressBar() : tty_(isatty(STDERR_FILENO)), started_(std::chrono::steady_clock::now()) {}
    void update(long done, long total, bool force = false) {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - shown_ < std::chrono::milliseconds(tty_ ? 100 : 2000)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        char line[160];
        if (total > 0) {
            const int width = 30, filled = static_cast<int>(width * std::min(1.0, double(done) / total));
            const long left = rate > 0 ? static_cast<long>((total - done) / rate) : 0;
            std::snprintf(line, sizeof line, "[%s%s] %ld/%ld  %.0f pages/s  %ld:%02ld left",
                          std::string(static_cast<std::size_t>(filled), '#').c_str(),
                          std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), done, total, rate,
                          left / 60, left % 60);
        } else {
            std::snprintf(line, sizeof line, "%ld pages  %.0f pages/s", done, rate);
        }
        std::cerr << (tty_ ? "\r" : "") << line << (tty_ ? "" : "\n") << std::flush;
    }
    void done() const {
        if (tty_) std::cerr << "\n";
    }
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

private:
    bool tty_;
    std::chrono::steady_clock::time_point started_, shown_{};
};

}  // namespace

int generate_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    if (!take_site_options(args, site) || args.empty() || args[0] != "softinfo") {
        std::cerr << kUsage;
        return 2;
    }
    const std::string query = start_query({args.begin() + 1, args.end()});
    if (query.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const auto layout = open_site(site);
        host::MemoryHost memory(layout.www(), site::full_registry());
        server::apply_settings(layout, server::SiteSettings::load(layout), memory.application());
        // The run acts as a super administrator of the site.
        const std::string key = server::installation_key_of_site(layout);
        auto session = std::make_shared<host::Session>("generate");
        session->set(key + "AdminName", host::Variant("orvane generate"));
        session->set(key + "Flag", host::Variant(1));

        ProgressBar bar;
        long done = 0, total = -1, written = 0;
        std::vector<std::string> failed;
        std::string next = query;
        static const std::regex refresh("http-equiv=\"refresh\" content=\"\\d+;url=\\?([^\"]*)\"", std::regex::icase);
        for (;;) {
            auto sink = std::make_shared<ProgressSink>([&] { bar.update(++done, total); });
            host::RawRequest raw;
            raw.path = "/admin/Create_SoftInfo.asp";
            raw.query = next;
            auto ctx = memory.context(raw, session, sink);
            host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_SoftInfo")->call("Init_CreateSoftInfo"); });
            if (sink->total >= 0 && total < 0) total = sink->total;
            written += sink->written;
            failed.insert(failed.end(), sink->failed.begin(), sink->failed.end());

            std::smatch m;
            if (!std::regex_search(sink->text, m, refresh)) {
                bar.done();
                std::cerr << "the generator stopped: " << plain_text(sink->text).substr(0, 400) << "\n";
                return 1;
            }
            next = host::replace_all(m[1].str(), "&amp;", "&");
            if (next.rfind("type=ok", 0) == 0) break;
        }
        bar.update(done, total, true);
        bar.done();
        std::cout << written << " pages written in " << bar.seconds() << " s";
        if (!failed.empty()) std::cout << "; " << failed.size() << " records got no page (in the recycle bin or unreadable)";
        std::cout << "\n";
        for (const auto& f : failed) std::cerr << "no page: " << host::trim(f) << "\n";
        return failed.empty() ? 0 : 1;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
