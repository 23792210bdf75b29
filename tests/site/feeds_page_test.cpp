// The feeds, the sitemap and robots.txt: written by their generator in
// static mode, answered per request in dynamic mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "host/file_io.h"
#include "host/text.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// The sitemap protocol's schemas: a file of addresses and the index of files.
// Addresses must be absolute http(s) addresses.
constexpr const char* kSchemaHead =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"
  targetNamespace="http://www.sitemaps.org/schemas/sitemap/0.9" elementFormDefault="qualified">
<xsd:simpleType name="tLoc"><xsd:restriction base="xsd:anyURI"><xsd:minLength value="12"/>
  <xsd:maxLength value="2048"/><xsd:pattern value="https?://[^/]+/.*"/></xsd:restriction></xsd:simpleType>
<xsd:simpleType name="tLastmod"><xsd:union memberTypes="xsd:date xsd:dateTime"/></xsd:simpleType>
)";
// Appended after kSchemaHead, which leaves the schema element open; this tail closes it and allows
// any number of url entries, each a loc with an optional lastmod.
constexpr const char* kUrlsetSchema = R"(<xsd:element name="urlset"><xsd:complexType><xsd:sequence>
  <xsd:element name="url" minOccurs="0" maxOccurs="unbounded"><xsd:complexType><xsd:sequence>
    <xsd:element name="loc" type="tLoc"/><xsd:element name="lastmod" type="tLastmod" minOccurs="0"/>
  </xsd:sequence></xsd:complexType></xsd:element>
</xsd:sequence></xsd:complexType></xsd:element>
</xsd:schema>
)";
// The index tail closes the same head but demands between 1 and 50000 sitemap entries, so an empty
// index or one over the limit fails validation.
constexpr const char* kIndexSchema = R"(<xsd:element name="sitemapindex"><xsd:complexType><xsd:sequence>
  <xsd:element name="sitemap" minOccurs="1" maxOccurs="50000"><xsd:complexType><xsd:sequence>
    <xsd:element name="loc" type="tLoc"/><xsd:element name="lastmod" type="tLastmod" minOccurs="0"/>
  </xsd:sequence></xsd:complexType></xsd:element>
</xsd:sequence></xsd:complexType></xsd:element>
</xsd:schema>
)";

// Counts occurrences by restarting the search one character past each hit, so overlapping matches
// count: "aaa" holds "aa" twice. An empty piece matches at every position, giving text.size() + 1.
std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Each test seeds a site with one software category (1) and one article class (4). It then runs
// the generator or a dynamic-mode entry and inspects the written files or the answered text.
class Feeds : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // When the base fixture has skipped the test, no settings or SQL are touched.
        if (IsSkipped()) return;
        // Setting 1 is the address every absolute link below must start with; setting 5 at "0" is
        // static mode, switched to "1" for dynamic answers later.
        set_settings({{0, "测试站"}, {1, "http://www.example.com/"}, {5, "0"}});
        // Each set_settings call in these tests is followed by this clear.
        clear_cache();
        // The section feeds are read from these folders afterwards, so they exist before the
        // generator runs.
        for (const char* folder : {"Software", "Article"}) std::filesystem::create_directories(host.www() / folder);
        // The stored name already holds entities; the feed must emit it as stored (&lt;b&gt;工具),
        // not escape it again.
        sql("insert into OV_SoftSort (sortid, sortname, rootid, depth) values (1, '&lt;b&gt;工具', 1, 0)");
        // Class 4 yields the Catalog4 paths the assertions expect.
        sql("insert into OV_Class (classid, ClassName, rootid, depth) values (4, '技巧', 4, 0)");
    }
    void software(long id, const std::string& title, const std::string& time, int locked = 0,
                  const std::string& content = "说明") {
        // Values are spliced into the SQL text as they stand, so titles and content here must not
        // contain a single quote. A nonzero locked marks a record the feeds and sitemap must leave
        // out.
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid, SoftTime, isLock, content) values (" +
            std::to_string(id) + ", '" + title + "', '1.0', 1, '" + time + "', " + std::to_string(locked) + ", '" +
            content + "')");
    }
    void article(long id, const std::string& title, const std::string& time) {
        // Every article lands in class 4 with the same fixed body.
        sql("insert into OV_Article (ID, classid, title, InfoTime, content) values (" + std::to_string(id) + ", 4, '" +
            title + "', '" + time + "', '<p>正文</p>')");
    }
    // Runs the generator (static mode) as a super administrator.
    std::string generate() {
        // The returned output is not used by the tests; they read the files the generator wrote.
        return run_page("OrvaneSite.CreateFeeds", RequestBuilder("/admin/Create_Feeds.asp"), admin_session("ed", 1));
    }
    std::string file(const std::string& name) { return host::read_file(host.www() / name); }
    // The page a dynamic-mode request of `path` answers.
    std::string page(const std::string& entry, const std::string& path, const std::string& query = "") {
        // ctx is replaced so later assertions on the response (its content type) see this request.
        ctx = host.context(RequestBuilder(path).query(query));
        // entry names the method to call on the page object, such as "Rss" or "Robots".
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneSite.Feeds")->call(entry); });
        return host.output().text;
    }
    // Whether xmllint finds the file well formed, or valid against `schema`.
    bool xmllint(const std::string& name, const char* schema = nullptr) {
        // --noout stops xmllint echoing the document, so only its exit status reports the result.
        std::string command = "xmllint --noout ";
        if (schema) {
            // The schema is written beside the web root, overwriting the file from any earlier
            // call.
            const auto path = host.www().parent_path() / "schema.xsd";
            std::ofstream(path) << kSchemaHead << schema;
            command += "--schema " + path.string() + " ";
        }
        // All output is discarded; any nonzero exit, including xmllint being absent, counts as a
        // failure.
        return std::system((command + (host.www() / name).string() + " >/dev/null 2>&1").c_str()) == 0;
    }
};

TEST_P(Feeds, FeedsHoldTheNewestPublishedRecordsAsEscapedTextWithAbsoluteLinks) {
    // The content mixes tags, &nbsp; and CRLF, which the description below expects reduced to
    // plain words separated by single spaces.
    software(1, "A&amp;B &lt;i&gt;", "2024-03-01 10:00:00", 0, "<p>第一段&nbsp;说明</p>\r\n<p>第二段 <b>加粗</b></p>");
    // The newest record is locked, so it must not head the feed or appear at all.
    software(2, "回收站里的", "2024-05-01 10:00:00", 1);
    article(7, "新文章", "2024-04-01 09:30:00");
    generate();
    const std::string both = file("rss.xml");
    for (const char* name : {"rss.xml", "Software/rss.xml", "Article/rss.xml"}) EXPECT_TRUE(xmllint(name)) << name;
    // The article (April) is newer than software 1 (March), so it must come first in the combined
    // feed. The software title gains its version, " 1.0".
    EXPECT_LT(both.find("<title>新文章</title>"), both.find("<title>A&amp;B &lt;i&gt; 1.0</title>")) << both;
    EXPECT_TRUE(has(both, "<link>http://www.example.com/Software/Catalog1/1.html</link>")) << both;
    EXPECT_TRUE(has(both, "<guid isPermaLink=\"true\">http://www.example.com/Article/Catalog4/7.html</guid>"));
    EXPECT_TRUE(has(both, "<description>第一段 说明 第二段 加粗</description>")) << both;
    EXPECT_TRUE(has(both, "<category>&lt;b&gt;工具</category>")) << both;
    EXPECT_FALSE(has(both, "回收站"));
    // An RFC 822 style date with a numeric zone offset.
    const std::regex date(
        "<pubDate>(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}</pubDate>");
    // Exactly two dated items: the article and software 1, with the locked record excluded.
    EXPECT_EQ(std::distance(std::sregex_iterator(both.begin(), both.end(), date), std::sregex_iterator()), 2) << both;
    EXPECT_FALSE(has(file("Software/rss.xml"), "新文章"));
    EXPECT_FALSE(has(file("Article/rss.xml"), "A&amp;B"));

    // At most the 50 newest; in dynamic mode the feed is answered per request
    // and links the dynamic pages.
    for (long id = 100; id < 160; ++id) {
        // minute runs 0 to 59 and is zero-padded, so id 100 gets 10:00 and id 159 gets 10:59.
        // Higher ids are newer.
        const long minute = id - 100;
        software(id, "批量" + std::to_string(id),
                 "2025-01-01 10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00");
    }
    set_settings({{1, "http://www.example.com/"}, {5, "1"}});
    clear_cache();
    // section=soft restricts the answer to software records.
    const std::string live = page("Rss", "/rss.xml", "section=soft");
    // There are 61 software records (record 1 plus ids 100 to 159); capped at 50 newest, they are
    // 159 down to 110.
    EXPECT_EQ(count_of(live, "<item>"), 50u) << live;
    EXPECT_TRUE(has(live, "<link>http://www.example.com/Software.asp?id=159</link>")) << live;
    // The trailing '<' pins the title end, so only the item titled exactly 批量109 would match; it
    // is the 51st newest.
    EXPECT_FALSE(has(live, "批量109<")) << live;
    // The assertions from here on read the response of the dynamic Rss request held in ctx.
    EXPECT_EQ(ctx->response().content_type, "application/rss+xml");
}

TEST_P(Feeds, TheSitemapListsEveryPublishedPageInFilesOf50000) {
    // 50,001 records and a recycled one: with the home pages and the
    // categories, two files.
    sql(GetParam() == host::DbEngine::Sqlite
            ? "insert into OV_SoftInfo (softid, SoftName, sortid, SoftTime) with recursive n(i) as (select 1 union all "
              "select i + 1 from n where i < 50001) select i, 'r', 1, '2024-06-0' || (1 + i % 9) || ' 10:00:00' from n"
            : "insert into OV_SoftInfo (softid, SoftName, sortid, SoftTime) select i, 'r', 1, "
              "timestamp '2024-06-01 10:00:00' + (i % 9) * interval '1 day' from generate_series(1, 50001) i");
    // The locked record is left out, which the "/60000.html" check below confirms.
    software(60000, "回收", "2024-06-01 10:00:00", 1);
    article(7, "文章", "2024-04-01 09:30:00");
    generate();
    // The index must pass the index schema and each part the urlset schema, both with absolute
    // http(s) locs.
    EXPECT_TRUE(xmllint("sitemap.xml", kIndexSchema));
    EXPECT_TRUE(xmllint("sitemap_1.xml", kUrlsetSchema));
    EXPECT_TRUE(xmllint("sitemap_2.xml", kUrlsetSchema));
    const std::string index = file("sitemap.xml"), first = file("sitemap_1.xml"), second = file("sitemap_2.xml");
    EXPECT_TRUE(has(index, "<loc>http://www.example.com/sitemap_2.xml</loc>")) << index;
    // There are 2 home pages, 2 category lists and 50,002 pages, 50,006 entries in all, split as
    // 50,000 in the first file and 6 in the second.
    EXPECT_EQ(count_of(first, "<url>"), 50000u);
    // 2 home pages + 2 category lists + 50,002 pages.
    EXPECT_EQ(count_of(second, "<url>"), 6u) << second;
    EXPECT_TRUE(has(first, "<url><loc>http://www.example.com/</loc></url>"));
    EXPECT_TRUE(has(first, "<loc>http://www.example.com/Sorting/Catalog1/Sorting_Indate_Desc_1.html</loc>"));
    EXPECT_TRUE(has(second, "<loc>http://www.example.com/Listing/Catalog4/Listing_Indate_Desc_1.html</loc>"));
    // Record 1 gets a date of 2024-06-02 on both engines: i % 9 is 1, and SQLite builds
    // '2024-06-0' || 2 while the other engine adds one day to June 1. The lastmod carries only
    // that date.
    EXPECT_TRUE(
        has(first, "<url><loc>http://www.example.com/Software/Catalog1/1.html</loc><lastmod>2024-06-02</lastmod>"))
        << first.substr(0, 1000);
    EXPECT_TRUE(has(second, "<loc>http://www.example.com/Article/Catalog4/7.html</loc>"));
    EXPECT_FALSE(has(second, "/60000.html"));

    // A shorter sitemap leaves no file of the longer one behind.
    sql("delete from OV_SoftInfo where softid > 10");
    generate();
    // With 10 records one file is enough; the second file from the earlier run must be removed,
    // not left stale.
    EXPECT_FALSE(std::filesystem::exists(host.www() / "sitemap_2.xml"));
    EXPECT_EQ(count_of(file("sitemap.xml"), "<sitemap>"), 1u);
}

TEST_P(Feeds, RobotsIsTheSitesUntilAnAdministratorChangesIt) {
    generate();
    // The file is written GBK-encoded, so it is decoded before comparison with UTF-8 text.
    const std::string robots = host::gbk_decode(file("robots.txt"));
    EXPECT_TRUE(has(robots, "User-agent: *\nDisallow: /admin/\n")) << robots;
    EXPECT_TRUE(has(robots, "Sitemap: http://www.example.com/sitemap.xml")) << robots;
    // The site's own file follows a new address.
    set_settings({{1, "https://soft.example.org/"}, {5, "0"}});
    clear_cache();
    generate();
    // This line is ASCII, so it is compared without decoding.
    EXPECT_TRUE(has(file("robots.txt"), "Sitemap: https://soft.example.org/sitemap.xml"));
    // One an administrator edited stays as it is.
    const std::string edited = host::gbk_encode(robots + "Disallow: /UploadFile/\n");
    std::ofstream(host.www() / "robots.txt", std::ios::binary) << edited;
    generate();
    EXPECT_EQ(file("robots.txt"), edited);
    // In dynamic mode the page answers what the site would write.
    EXPECT_TRUE(has(page("Robots", "/robots.txt"), "Sitemap: https://soft.example.org/sitemap.xml"));
}

// Instantiates every TEST_P above for both database engines; GetParam picks the SQL dialect in the
// sitemap test.
ORVANE_ON_BOTH_ENGINES(Feeds);

}  // namespace
