#pragma once
// What the site tells feed readers and search engines, as UTF-8 XML: the
// RSS feeds of the newest published records (both sections, or one), the
// sitemap of every public page a visitor can reach (split into files of at
// most 50,000 addresses under an index), and robots.txt. Addresses are
// absolute, on the site address of setting 1, and name the pages of the
// site's page mode.
#include <string>
#include <vector>

#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

// The newest records a feed holds.
constexpr long kFeedItems = 50;
// The most addresses one sitemap file holds.
constexpr std::size_t kSitemapLimit = 50000;

// The feeds, as the files they are written to (below SetupDir) and the
// sections each shows.
struct Feed {
    const char* file;  // "rss.xml", "Software/rss.xml"
    std::vector<const Section*> sections;
    const char* title;  // after the site name
};
const std::vector<Feed>& feeds();
// The feed written to `file` (compared without regard to case); null for none.
const Feed* feed_named(std::string_view file);

// The RSS 2.0 document of `feed`.
std::string rss(DownLoad_Cls& kernel, const Feed& feed);

// Every address of the sitemap, in order: the home pages, the category
// lists, the published records.
struct SitemapEntry {
    std::string address;
    std::string lastmod;  // "YYYY-MM-DD", or empty
};
std::vector<SitemapEntry> sitemap_entries(DownLoad_Cls& kernel);
// One sitemap file of `entries`.
std::string sitemap_file(const std::vector<SitemapEntry>& entries);
// The sitemap index naming the addresses of the files.
std::string sitemap_index(const std::vector<std::string>& files);
// The address of sitemap file k (from 1): a written file in static mode,
// the index's own page with "?part=k" in dynamic mode.
std::string sitemap_part_address(DownLoad_Cls& kernel, std::size_t k);
// The file (below SetupDir) sitemap file k is written to.
std::string sitemap_part_file(std::size_t k);

// robots.txt: the back end closed to crawlers, and where the sitemap is
// (text; the file is GBK like the site's other text files).
std::string robots(DownLoad_Cls& kernel);
// Whether a robots.txt on disk is the one the site wrote (it carries the
// mark of its text); one an administrator changed is left alone.
bool robots_unchanged(std::string_view text);

// The site address's scheme and host ("http://example.com"), from setting
// 1; empty when it is not an http or https address.
std::string site_origin(DownLoad_Cls& kernel);

}  // namespace orvane::publish
