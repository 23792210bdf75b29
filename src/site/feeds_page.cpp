// The feeds, the sitemap and robots.txt. In static mode the generator
// (admin/Create_Feeds.asp, also run by `generate all` and by the
// changed-pages run when records change) writes them as files; in dynamic
// mode their addresses are answered per request: rss.xml (Software/rss.xml
// and Article/rss.xml move to rss.xml?section=soft|article), sitemap.xml
// (the index; "?part=k" for its files) and robots.txt (a file an
// administrator put there is served instead).
#include <string>

#include "host/file_io.h"
#include "host/server.h"
#include "host/text.h"
#include "kernel/request_number.h"
#include "publish/feeds.h"
#include "publish/file_generator.h"
#include "publish/generator_page.h"
#include "publish/page_frame.h"
#include "site/site_page.h"

namespace site {

namespace {

namespace publish = orvane::publish;

// The addresses of the sitemap, cut into files.
std::vector<std::vector<publish::SitemapEntry>> sitemap_parts(orvane::DownLoad_Cls& kernel) {
    // Fetches every sitemap entry and moves them, in order, into consecutive parts of at most
    // kSitemapLimit entries each. With a limit of 3 and 7 entries the parts hold 3, 3 and 1; no
    // entries give no parts.
    auto entries = publish::sitemap_entries(kernel);
    std::vector<std::vector<publish::SitemapEntry>> parts;
    for (std::size_t from = 0; from < entries.size(); from += publish::kSitemapLimit) {
        const auto to = std::min(entries.size(), from + publish::kSitemapLimit);
        parts.emplace_back(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(from)),
                           std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(to)));
    }
    return parts;
}

// Lists the addresses of parts 1 to `parts`, so the index must be built from the same count as the
// part files it points to.
std::string sitemap_index(orvane::DownLoad_Cls& kernel, std::size_t parts) {
    std::vector<std::string> files;
    for (std::size_t k = 1; k <= parts; ++k) files.push_back(publish::sitemap_part_address(kernel, k));
    return publish::sitemap_index(files);
}

}  // namespace

class CreateFeeds : public SitePage<CreateFeeds> {
public:
    explicit CreateFeeds(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "CreateFeeds"; }

    // run_file_generator is given the software home purview, the setup folder and the success
    // text, and calls write with the FileWrites it collects.
    void Run() {
        const std::string dir = kernel->SetupDir;
        publish::run_file_generator(*context(), *kernel, *check,
                                    {publish::kSoftware.home_purview, dir, "生成RSS订阅和网站地图成功!", ""},
                                    [&](publish::FileWrites& files) { write(files, dir); });
    }

private:
    // action=rss writes the feeds, action=sitemap the sitemap and robots.txt,
    // no action all of them.
    void write(publish::FileWrites& files, const std::string& dir) {
        // Any other action, empty included, is neither rss nor sitemap, so both halves run.
        const std::string action = host::trim(Request().QueryString("action").text());
        if (action != "sitemap")
            for (const auto& feed : publish::feeds()) files.write_bytes(dir + feed.file, publish::rss(*kernel, feed));
        if (action != "rss") write_sitemap(files, dir);
    }

    void write_sitemap(publish::FileWrites& files, const std::string& dir) {
        // Parts are written as files 1 to n. Part files from n+1 upward are then passed to
        // remove_pages_from, so parts left by an earlier, longer sitemap are its target. The index
        // goes last, naming exactly the n parts just written.
        const auto parts = sitemap_parts(*kernel);
        for (std::size_t k = 1; k <= parts.size(); ++k)
            files.write_bytes(dir + publish::sitemap_part_file(k), publish::sitemap_file(parts[k - 1]));
        publish::remove_pages_from(*kernel, static_cast<long>(parts.size()) + 1, [&](long k) {
            return dir + publish::sitemap_part_file(static_cast<std::size_t>(k));
        });
        files.write_bytes(dir + "sitemap.xml", sitemap_index(*kernel, parts.size()));
        // robots.txt is the site's until an administrator changes it.
        std::string robots;
        // ignore_errors yields 0 only when reading worked. A missing or unreadable file counts as
        // absent and is written anew; a present one is replaced only when robots_unchanged accepts
        // its text, which keeps an administrator's edits.
        const bool present = host::ignore_errors([&] {
                                 robots = host::gbk_decode(host::read_file(Server().MapPath(dir + "robots.txt")));
                             }) == 0;
        if (!present || publish::robots_unchanged(robots))
            files.write_bytes(dir + "robots.txt", host::gbk_encode(publish::robots(*kernel)));
    }
};

class Feeds : public SitePage<Feeds> {
public:
    explicit Feeds(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "Feeds"; }
    // Built once and shared. Each entry runs the page method of its name and, through the comma
    // operator, hands back an empty Variant.
    static const host::Members<Feeds>& members() {
        static const host::Members<Feeds> table = [] {
            host::Members<Feeds> m;
            m.method("Rss", [](Feeds& page, std::span<host::Variant>) { return page.Rss(), host::Variant(); });
            m.method("Sitemap", [](Feeds& page, std::span<host::Variant>) { return page.Sitemap(), host::Variant(); });
            m.method("Robots", [](Feeds& page, std::span<host::Variant>) { return page.Robots(), host::Variant(); });
            return m;
        }();
        return table;
    }

    // The feed of both sections, or (section=soft|article) of one.
    void Rss() {
        const std::string section = host::trim(Request().QueryString("section").text());
        // A single-section feed matches when `section` equals that section's search type; a feed
        // of several sections matches only an empty `section`. The first match is sent, and any
        // other value, such as section=foo, ends in a 404.
        for (const auto& feed : publish::feeds())
            if (feed.sections.size() == 1 ? section == feed.sections[0]->search.type : section.empty())
                return send("application/rss+xml", publish::rss(*kernel, feed));
        missing();
    }

    void Sitemap() {
        // Parts are cut again on every request, so the index and the part asked for come from the
        // same entries. part=abc parses to 0, and part=3 with two parts exceeds the count; both
        // answer 404.
        const auto parts = sitemap_parts(*kernel);
        const std::string part = host::trim(Request().QueryString("part").text());
        if (part.empty()) return send("application/xml", sitemap_index(*kernel, parts.size()));
        const long k = orvane::whole_value(host::Variant(part)).value_or(0);
        if (k < 1 || static_cast<std::size_t>(k) > parts.size()) return missing();
        send("application/xml", publish::sitemap_file(parts[static_cast<std::size_t>(k - 1)]));
    }

    void Robots() {
        // Unlike send, this neither clears the response nor gives it a UTF-8 charset.
        Response().content_type = "text/plain";  // GBK, as the file
        Response().Write(publish::robots(*kernel));
    }

private:
    // Drops anything already buffered so the body is only `text`, labelled UTF-8.
    void send(const char* type, const std::string& text) {
        auto& response = Response();
        response.Clear();
        response.content_type = type;
        response.charset = "utf-8";
        response.Write(text);
    }
    void missing() {
        Response().status = 404;
        send("text/plain", "Not Found\n");
    }
};

// Registers both pages under the names their classes report.
void add_feeds(host::Registry& registry) {
    add_page<CreateFeeds>(registry, "CreateFeeds");
    add_page<Feeds>(registry, "Feeds");
}

}  // namespace site
