// A demo site crawled through `orvane serve` as a visitor would: every local
// address a page, a script or a generated file links to must answer.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/database.h"
#include "host/text.h"
#include "raw_client.h"
#include "serve_process.h"
#include "support/test_host.h"

using testing_server::fetch;
using testing_server::HttpReply;
using testing_server::run_orvane;
using testing_server::ServeProcess;

namespace {

// The addresses a page links to: href, src and the values of the options
// that page bars and type menus open, as written (entities decoded).
std::vector<std::string> links_in(const std::string& page) {
    const std::string lower = host::lower(page);
    std::vector<std::string> out;
    for (const std::string attr : {"href=", "src=", "<option value="}) {
        for (std::size_t at = lower.find(attr); at != std::string::npos; at = lower.find(attr, at + 1)) {
            std::size_t i = at + attr.size();
            if (i < page.size() && page[i] == '\\') ++i;  // inside a script string
            if (i >= page.size()) break;
            std::string value;
            if (page[i] == '\'' || page[i] == '"') {
                const std::size_t end = page.find(page[i], i + 1);
                if (end == std::string::npos) continue;
                value = page.substr(i + 1, end - i - 1);
                if (!value.empty() && value.back() == '\\') value.pop_back();
            } else {
                const std::size_t end = page.find_first_of(" \t\r\n>\"'", i);
                value = page.substr(i, end == std::string::npos ? std::string::npos : end - i);
                if (value.rfind("this.", 0) == 0) continue;  // an address a script takes from a form field
            }
            out.push_back(host::replace_all(value, "&amp;", "&"));
        }
    }
    return out;
}

// The paths a sitemap or feed names (<loc> and <link>), whatever host its
// addresses name: the site writes them with its address setting.
std::vector<std::string> paths_in_xml(const std::string& xml) {
    std::vector<std::string> out;
    for (const std::string tag : {"<loc>", "<link>"})
        for (auto at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
            const auto from = at + tag.size();
            std::string address = host::replace_all(xml.substr(from, xml.find('<', from) - from), "&amp;", "&");
            const auto host_end = address.find('/', address.find("://") + 3);
            if (address.find("://") != std::string::npos && host_end != std::string::npos)
                out.push_back(address.substr(host_end));
        }
    return out;
}

// `link` as a path on this site seen from `base`, or "" for an address
// elsewhere (another host, a script, mail).
std::string resolve(const std::string& base, std::string link) {
    link = link.substr(0, link.find('#'));
    const std::string lower = host::lower(link);
    if (link.empty() || lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 ||
        lower.rfind("javascript:", 0) == 0 || lower.rfind("mailto:", 0) == 0 || lower.rfind("//", 0) == 0)
        return {};
    const std::string base_path = base.substr(0, base.find('?'));
    std::string path;
    if (link[0] == '/') path = link;
    else if (link[0] == '?') path = base_path + link;
    else path = base_path.substr(0, base_path.rfind('/') + 1) + link;
    // Fold "./" and "../" in the path part.
    const std::string query = path.find('?') == std::string::npos ? "" : path.substr(path.find('?'));
    std::vector<std::string> parts;
    for (const auto& part : host::split(path.substr(0, path.size() - query.size()), "/")) {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !part.empty()) {
            parts.push_back(part);
        }
    }
    std::string folded;
    for (const auto& p : parts) folded += "/" + p;
    if (folded.empty() || path.back() == '/') folded += "/";
    return folded + query;
}

struct Crawl {
    std::map<std::string, std::string> broken;  // address -> "status, linked from"
    std::size_t pages = 0, addresses = 0;
};

// Follows every local link from "/" and every address of the sitemap
// (pages, scripts and XML are read, back-end pages only answered); stops
// reading pages after `max_pages`.
Crawl crawl(unsigned short port, std::size_t max_pages) {
    Crawl result;
    std::deque<std::pair<std::string, std::string>> queue = {
        {"/", "(start)"}, {"/sitemap.xml", "(start)"}, {"/robots.txt", "(start)"}};
    std::set<std::string> seen = {"/", "/sitemap.xml", "/robots.txt"};
    while (!queue.empty()) {
        const auto [address, from] = queue.front();
        queue.pop_front();
        ++result.addresses;
        const HttpReply reply = fetch(port, address);
        if (reply.status >= 400 || reply.status == 0) {
            result.broken[address] = std::to_string(reply.status) + ", linked from " + from;
            continue;
        }
        std::vector<std::string> next;
        if (reply.status == 301 || reply.status == 302) {
            next.push_back(reply.header("Location"));
        } else {
            const std::string path = host::lower(address.substr(0, address.find('?')));
            if (reply.header("Content-Type").find("xml") != std::string::npos) {
                for (const auto& p : paths_in_xml(reply.body))
                    if (seen.insert(p).second) queue.emplace_back(p, address);
                continue;
            }
            const bool readable = reply.header("Content-Type").find("html") != std::string::npos ||
                                  path.ends_with(".js");
            if (!readable || path.find("/admin/") != std::string::npos || result.pages >= max_pages) continue;
            ++result.pages;
            next = links_in(reply.body);
        }
        for (const auto& link : next) {
            std::string target = resolve(address, link);
            const std::string here = "http://127.0.0.1:" + std::to_string(port);
            if (link.rfind(here, 0) == 0) target = link.substr(here.size());
            if (!target.empty() && seen.insert(target).second) queue.emplace_back(target, address);
        }
    }
    return result;
}

// The broken addresses, grouped by their shape (digits folded), with one
// example of each and where it was linked from.
std::string report(const Crawl& c) {
    std::map<std::string, std::pair<std::size_t, std::string>> shapes;
    for (const auto& [address, why] : c.broken) {
        std::string shape;
        for (char ch : address)
            if (!(ch >= '0' && ch <= '9')) shape += ch;
            else if (shape.empty() || shape.back() != '#') shape += '#';
        auto& [count, example] = shapes[shape];
        if (count++ == 0) example = address + " (" + why + ")";
    }
    std::string text = std::to_string(c.broken.size()) + " broken of " + std::to_string(c.addresses) + ":\n";
    for (const auto& [shape, seen] : shapes)
        text += "  " + std::to_string(seen.first) + " x " + shape + ", e.g. " + seen.second + "\n";
    return text;
}

// A demo site with both sections.
class SiteCrawl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_orvane("demo --software 60 --articles 60 --site " + site.string()), 0);
    }
    // Turns the site to dynamic mode (setting 5 = 1) before it is served.
    void dynamic_mode() {
        auto db = host::open_session("sqlite:data/site.db", site.string());
        auto settings = host::split(db->execute("select System_set from OV_Config", {}).rows.at(0).at(0).text(), "|||");
        settings.at(5) = "1";
        std::string joined;
        for (std::size_t i = 0; i < settings.size(); ++i) joined += (i ? "|||" : "") + settings[i];
        const host::Variant value[] = {host::Variant(joined)};
        db->execute("update OV_Config set System_set = ?", value);
    }
    testing_support::TempDir dir;
    std::filesystem::path site = dir.path() / "site";
};

TEST_F(SiteCrawl, TheGeneratedSiteHasNoBrokenLocalLink) {
    ASSERT_EQ(run_orvane("generate all --site " + site.string()), 0);
    ServeProcess serve(site);
    const Crawl c = crawl(serve.port(), 5000);
    EXPECT_TRUE(c.broken.empty()) << report(c);
    EXPECT_GT(c.pages, 200u);  // both sections were reached
}

TEST_F(SiteCrawl, TheDynamicSiteHasNoBrokenLocalLink) {
    dynamic_mode();
    // The top-list scripts are files in either mode.
    ASSERT_EQ(run_orvane("generate topjs --site " + site.string()), 0);
    ServeProcess serve(site);
    const Crawl c = crawl(serve.port(), 600);
    EXPECT_TRUE(c.broken.empty()) << report(c);
    for (const char* page : {"/Article_Index.asp", "/NewArticle.asp", "/HotArticle.asp", "/Listing.asp", "/index.asp"})
        EXPECT_EQ(fetch(serve.port(), page).status, 200) << page;
}

}  // namespace
