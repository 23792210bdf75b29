// Static files over HTTP: types, validators, ranges, HEAD, letter case,
// folders and the refusal of anything outside www/ or private.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/text.h"
#include "server/file_cache.h"
#include "server/raw_client.h"
#include "server/content_types.h"
#include "server/router.h"
#include "server/server_harness.h"

namespace testing_server {
namespace {

// Each test gets its own ServerHarness: a fresh temporary site, a server thread and a port, all
// ended with the fixture.
class StaticFilesTest : public ::testing::Test {
protected:
    ServerHarness site;
    unsigned short port() const { return site.port(); }
};

TEST_F(StaticFilesTest, FilesCarryTheirContentType) {
    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"hello.html", "text/html; charset=gb2312"},
        {"style.css", "text/css; charset=gb2312"},
        {"menu.js", "application/javascript; charset=gb2312"},
        {"logo.PNG", "image/png"},
        {"photo.jpg", "image/jpeg"},
        {"setup.zip", "application/octet-stream"},
        {"notes.unknown", "application/octet-stream"},
    };
    // Each file is written under www/ and then fetched. Text types carry charset gb2312. Binary
    // and unknown extensions get application/octet-stream. The extension's case does not matter
    // (logo.PNG), and every reply carries nosniff.
    for (const auto& c : cases) {
        site.write(c.file, std::string("content of ") + c.file);
        const HttpReply reply = fetch(port(), std::string("/") + c.file);
        EXPECT_EQ(reply.status, 200) << c.file;
        EXPECT_EQ(reply.header("Content-Type"), c.type) << c.file;
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff") << c.file;
        EXPECT_EQ(reply.body, std::string("content of ") + c.file);
    }
}

TEST_F(StaticFilesTest, ValidatorsAnswerNotModified) {
    site.write("hello.html", "<p>hello</p>");
    const HttpReply first = fetch(port(), "/hello.html");
    const std::string etag = first.header("ETag"), modified = first.header("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    // The validators come from the first reply, and every 304 must have an empty body. A weak W/
    // form of the tag still matches. A date older than the file's gives the full 200 reply.
    const struct {
        std::string headers;
        int status;
    } cases[] = {
        {"If-None-Match: " + etag + "\r\n", 304},
        {"If-None-Match: \"other\", W/" + etag + "\r\n", 304},
        {"If-None-Match: \"other\"\r\n", 200},
        {"If-Modified-Since: " + modified + "\r\n", 304},
        {"If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 200},
        // If-None-Match decides when both are sent.
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
    };
    for (const auto& c : cases) {
        const HttpReply reply = fetch(port(), "/hello.html", c.headers);
        EXPECT_EQ(reply.status, c.status) << c.headers;
        EXPECT_EQ(reply.body, c.status == 304 ? "" : "<p>hello</p>") << c.headers;
    }
}

TEST_F(StaticFilesTest, ByteRanges) {
    site.write("digits.txt", "0123456789");
    const struct {
        const char* range;
        int status;
        const char* body;
        const char* content_range;
    } cases[] = {
        {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, nullptr, "bytes */10"},
        {"bytes=0-1,4-5", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        const HttpReply reply = fetch(port(), "/digits.txt", std::string("Range: ") + c.range + "\r\n");
        EXPECT_EQ(reply.status, c.status) << c.range;
        // A null body marks the 416 case, whose error page is not compared.
        if (c.body) {
            EXPECT_EQ(reply.body, c.body) << c.range;
        }
        EXPECT_EQ(reply.header("Content-Range"), c.content_range) << c.range;
    }
}

TEST_F(StaticFilesTest, LargeFilesComeFromDiskWithRanges) {
    // 3u << 19 is 1572864 bytes (1.5 MiB).
    std::string big(3u << 19, '\0');  // beyond what the cache keeps
    // A repeating alphabet makes any misplaced offset show up as a wrong byte.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    site.write("big.exe", big);
    EXPECT_EQ(fetch(port(), "/big.exe").body, big);
    // The inclusive range 1048570-1048580 is 11 bytes and spans offset 1048576, read from disk
    // rather than from the cache.
    const HttpReply part = fetch(port(), "/big.exe", "Range: bytes=1048570-1048580\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, big.substr(1048570, 11));
}

TEST_F(StaticFilesTest, TextGoesCompressedToClientsThatTakeGzip) {
    std::string page;
    // Three hundred near-identical rows, repetitive enough that gzip must shrink them below a
    // quarter of their size.
    for (int i = 0; i < 300; ++i) page += "<tr><td>软件 " + std::to_string(i) + "</td></tr>\n";
    site.write("list.html", page);
    site.write("tiny.txt", "ab");
    // The same text under an image name: the type, not the content, decides whether the body is
    // compressed.
    site.write("logo.png", page);  // not text: never compressed
    const HttpReply plain = fetch(port(), "/list.html");
    // br is listed first but only gzip is expected, so br is never the answer here.
    const HttpReply packed = fetch(port(), "/list.html", "Accept-Encoding: br, gzip;q=0.8\r\n");
    EXPECT_EQ(plain.header("Content-Encoding"), "");
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    for (const auto* r : {&plain, &packed}) EXPECT_EQ(r->header("Vary"), "Accept-Encoding");
    EXPECT_EQ(gunzip(packed.body), page);
    EXPECT_LT(packed.body.size(), page.size() / 4);
    // One family of tags: the compressed form's own, which a 304 answers.
    const std::string tag = packed.header("ETag");
    // The compressed form's tag is the plain tag with its closing quote cut and -gz" appended, so
    // "abc" becomes "abc-gz".
    EXPECT_EQ(tag, plain.header("ETag").substr(0, plain.header("ETag").size() - 1) + "-gz\"");
    EXPECT_EQ(fetch(port(), "/list.html", "Accept-Encoding: gzip\r\nIf-None-Match: " + tag + "\r\n").status, 304);
    // Without Accept-Encoding the plain form is chosen, whose tag differs from the gzip one, so
    // the same If-None-Match gives a full 200.
    EXPECT_EQ(fetch(port(), "/list.html", "If-None-Match: " + tag + "\r\n").status, 200);
    // Ranges are of the file itself; gzip refused or not worth it leaves the file as it is.
    const struct {
        const char* path;
        const char* headers;
        int status;
        const char* encoding;
    } cases[] = {
        {"/list.html", "Accept-Encoding: gzip\r\nRange: bytes=0-3\r\n", 206, ""},
        {"/list.html", "Accept-Encoding: gzip;q=0, identity\r\n", 200, ""},
        {"/list.html", "Accept-Encoding: *\r\n", 200, "gzip"},
        {"/tiny.txt", "Accept-Encoding: gzip\r\n", 200, ""},
        {"/logo.png", "Accept-Encoding: gzip\r\n", 200, ""},
    };
    for (const auto& c : cases) {
        const HttpReply r = fetch(port(), c.path, c.headers);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.headers;
        EXPECT_EQ(r.header("Content-Encoding"), c.encoding) << c.path << " " << c.headers;
    }
    // The bytes of a range are taken from the file itself, not from its gzip form.
    EXPECT_EQ(fetch(port(), "/list.html", "Accept-Encoding: gzip\r\nRange: bytes=0-3\r\n").body, page.substr(0, 4));
    // A rewritten file is compressed again.
    site.write("list.html", page + "<p>new</p>");
    EXPECT_EQ(gunzip(fetch(port(), "/list.html", "Accept-Encoding: gzip\r\n").body), page + "<p>new</p>");
}

TEST_F(StaticFilesTest, HeadSendsTheHeadOnly) {
    site.write("hello.html", "<p>hello</p>");
    RawClient client(port());
    client.send(request("HEAD", "/hello.html"));
    // read_reply(true) reads the head only. Content-Length is the 12 bytes a GET would send.
    const HttpReply head = client.read_reply(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), "12");
    // Nothing followed the head: the next response on the connection parses.
    client.send(request("GET", "/hello.html"));
    EXPECT_EQ(client.read_reply().body, "<p>hello</p>");
}

TEST_F(StaticFilesTest, ChangedFilesAreServedAnew) {
    site.write("news.html", "old");
    EXPECT_EQ(fetch(port(), "/news.html").body, "old");
    site.write("news.html", "newer text");
    EXPECT_EQ(fetch(port(), "/news.html").body, "newer text");
}

// Every path segment is matched without case. A folder path with a trailing slash finds
// Index.html.
TEST_F(StaticFilesTest, NamesAreFoundWithoutRegardToCase) {
    site.write("Software/Catalog3/Index.html", "catalog");
    for (const char* target : {"/Software/Catalog3/Index.html", "/software/catalog3/index.html",
                               "/SOFTWARE/Catalog3/INDEX.HTML", "/software/catalog3/"}) {
        const HttpReply reply = fetch(port(), target);
        EXPECT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.body, "catalog") << target;
    }
    // A folder that does not exist gives 404 even though its sibling does.
    EXPECT_EQ(fetch(port(), "/software/catalog4/index.html").status, 404);
}

TEST_F(StaticFilesTest, NothingOutsideTheWebRootIsServed) {
    // Both links lie inside www/ but point at data/, outside the web root.
    std::filesystem::create_directory_symlink(site.root() / "data", site.www() / "link");
    std::filesystem::create_symlink(site.root() / "data" / "site.conf", site.www() / "conf.html");
    for (const char* target : {"/../data/site.conf", "/%2e%2e/data/site.conf", "/..%2fdata/site.conf",
                               "/%2e%2e%2fdata%2fsite.conf", "/x/..%5c..%5cdata/site.conf", "/link/site.conf",
                               "/conf.html", "/hello.html%00.txt"}) {
        const HttpReply reply = fetch(port(), target);
        // 400 and 404 are both accepted. The body must not echo the SQLite settings of site.conf.
        EXPECT_TRUE(reply.status == 404 || reply.status == 400) << target << " " << reply.status;
        EXPECT_EQ(reply.body.find("sqlite"), std::string::npos) << target;
    }
}

TEST_F(StaticFilesTest, TemporaryFilesOfPageWritesAreNotServed) {
    site.write("Software/.Latenew.html.0123456789abcdef.tmp", "half a page");
    // Only a page-write temporary name, a dot, the page name, 16 hex digits and .tmp, is hidden,
    // also through a link and in any case. Other hidden .tmp files are served.
    site.write("Software/.notes.tmp", "an ordinary hidden file");
    std::filesystem::create_symlink(site.www() / "Software" / ".Latenew.html.0123456789abcdef.tmp",
                                    site.www() / "alias.html");
    for (const char* target : {"/Software/.Latenew.html.0123456789abcdef.tmp",
                               "/software/.LATENEW.HTML.0123456789ABCDEF.TMP", "/alias.html"}) {
        const HttpReply reply = fetch(port(), target);
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_EQ(reply.body.find("half a page"), std::string::npos) << target;
    }
    EXPECT_EQ(fetch(port(), "/Software/.notes.tmp").body, "an ordinary hidden file");
}

// What a path was found to be is kept for a moment: a file swapped for a link
// to outside the web root in that moment is still not followed, and a file
// that was missing is served as soon as it is written.
TEST_F(StaticFilesTest, KeptPathsFollowChangesOnDisk) {
    site.write("page.html", "inside");
    ASSERT_EQ(fetch(port(), "/page.html").body, "inside");
    std::filesystem::remove(site.www() / "page.html");
    // The file is swapped for a link while its earlier lookup may still be kept, and the link must
    // still be refused.
    std::filesystem::create_symlink(site.root() / "data" / "site.conf", site.www() / "page.html");
    const HttpReply swapped = fetch(port(), "/page.html");
    EXPECT_EQ(swapped.status, 404);
    // No text of site.conf may come through.
    EXPECT_EQ(swapped.body.find("connection"), std::string::npos);

    // A miss is not kept: the file is served as soon as it is written, and it gives 404 again once
    // removed.
    EXPECT_EQ(fetch(port(), "/later.html").status, 404);
    site.write("later.html", "written now");
    EXPECT_EQ(fetch(port(), "/later.html").body, "written now");
    std::filesystem::remove(site.www() / "later.html");
    EXPECT_EQ(fetch(port(), "/later.html").status, 404);
}

TEST_F(StaticFilesTest, LinksInsideTheWebRootAreFollowed) {
    site.write("hello.html", "<p>hello</p>");
    // A link whose target lies inside www/ is served like its target.
    std::filesystem::create_symlink(site.www() / "hello.html", site.www() / "alias.html");
    EXPECT_EQ(fetch(port(), "/alias.html").body, "<p>hello</p>");
}

// Databases in the web root are for pages to read from disk: a request for
// one, however it asks, gets just what a missing file gets, and the files
// beside it are served as usual.
TEST_F(StaticFilesTest, DatabaseFilesAreNeverServed) {
    // Database extensions in any case, the -wal, -shm and -journal side files, and a bare ".db".
    for (const char* name : {"skin/OV_Skin.db", "skin/old.DB", "skin/OV_Skin.db-wal", "skin/OV_Skin.db-shm",
                             "skin/OV_Skin.db-journal", "data.Sqlite", "data.sqlite3", ".db"})
        site.write(name, "SQLite format 3");
    site.write("skin/style.css", "body{}");
    // A .css name that links to a database is refused too, so the target decides, not the name
    // asked for.
    std::filesystem::create_symlink(site.www() / "skin" / "OV_Skin.db", site.www() / "skin" / "skin.css");
    // The reply for a truly missing file. Every refusal must equal it byte for byte, so nothing
    // hints that the file exists.
    const HttpReply missing = fetch(port(), "/skin/nothing.css");
    ASSERT_EQ(missing.status, 404);

    const struct {
        const char* target;
        const char* headers;
    } cases[] = {
        {"/skin/OV_Skin.db", ""},
        {"/SKIN/ov_skin.DB", ""},
        {"/skin/old.DB", ""},
        {"/skin/OV_Skin.db-wal", ""},
        {"/skin/OV_Skin.db-shm", ""},
        {"/skin/OV_Skin.db-journal", ""},
        {"/data.Sqlite", ""},
        {"/DATA.SQLITE3", ""},
        {"/.db", ""},
        {"/skin/skin.css", ""},  // a link to one
        {"/skin/OV_Skin.db", "Range: bytes=0-5\r\n"},
        {"/skin/OV_Skin.db", "If-None-Match: *\r\n"},
        {"/skin/OV_Skin.db", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = fetch(port(), c.target, c.headers);
        EXPECT_EQ(reply.status, 404) << c.target << " " << c.headers;
        EXPECT_EQ(reply.body, missing.body) << c.target << " " << c.headers;
        // Neither Range nor a condition header turns a refusal into 206 or 304, and no ETag is
        // sent.
        EXPECT_EQ(reply.header("ETag"), "") << c.target << " " << c.headers;
    }
    RawClient client(port());
    client.send(request("HEAD", "/skin/OV_Skin.db"));
    const HttpReply head = client.read_reply(true);
    EXPECT_EQ(head.status, 404);
    // HEAD too must report the length of the missing-file page.
    EXPECT_EQ(head.header("Content-Length"), std::to_string(missing.body.size()));
    EXPECT_EQ(fetch(port(), "/skin/style.css").body, "body{}");
}

// Whatever lies below a private folder is missing, the folder itself too (no
// redirect to its slash form gives it away); a folder of a similar name is not.
TEST(PrivateFoldersTest, FilesBelowThemAreNeverServed) {
    // Two private folders are given, one written with leading and trailing slashes and in another
    // case.
    ServerHarness site("private_folders = skin/export, /Backup/\n");
    site.write("skin/export/list.html", "secret");
    site.write("skin/export/index.html", "secret");
    site.write("backup/2024/site.zip", "secret");
    site.write("skin/exports/list.html", "public");
    site.write("skin/style.css", "public");
    // A link to a private folder from a public name is refused as well.
    std::filesystem::create_directory_symlink(site.www() / "backup", site.www() / "alias");
    const HttpReply missing = fetch(site.port(), "/nothing/here.html");

    // Case variants, "." segments, doubled slashes and the folder without its slash all give the
    // missing-file page, not a 301.
    for (const char* target : {"/skin/export/list.html", "/SKIN/Export/LIST.HTML", "/skin/export/", "/skin/export",
                               "/skin/./export/list.html", "//skin//export/list.html", "/backup/2024/site.zip",
                               "/Backup/2024/", "/backup", "/alias/2024/site.zip"}) {
        const HttpReply reply = fetch(site.port(), target);
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_EQ(reply.body, missing.body) << target;
    }
    EXPECT_EQ(fetch(site.port(), "/skin/export/list.html", "Range: bytes=0-2\r\n").status, 404);
    // "exports" only shares a prefix with "export" and is served.
    for (const char* target : {"/skin/exports/list.html", "/skin/style.css"})
        EXPECT_EQ(fetch(site.port(), target).body, "public") << target;
}

TEST(FileCacheTest, PrivateFilesAreNeverHandedOut) {
    testing_support::TempDir dir;
    // weakly_canonical resolves links in the temporary path, even though www does not exist yet.
    const auto www = std::filesystem::weakly_canonical(dir.path()) / "www";
    server::FileCache cache(server::PrivateFiles(www, "backup"));
    const struct {
        const char* file;
        bool handed_out;
    } cases[] = {{"style.css", true}, {"skin/OV_Skin.DB", false}, {"backup/notes.txt", false}};
    for (const auto& c : cases) {
        std::filesystem::create_directories((www / c.file).parent_path());
        std::ofstream(www / c.file) << "12345";
        // Each file holds five bytes and is asked for with the same stamp. Only style.css is
        // handed out.
        EXPECT_EQ(cache.get(www / c.file, server::FileStamp{5, 0, 0}) != nullptr, c.handed_out) << c.file;
    }
}

TEST_F(StaticFilesTest, FoldersServeTheirIndex) {
    site.write("index.htm", "home");
    site.write("docs/index.html", "docs home");
    site.write("docs/index.htm", "not this one");
    EXPECT_EQ(fetch(port(), "/").body, "home");
    // docs/ has both names and serves index.html. The root has only index.htm and serves that.
    EXPECT_EQ(fetch(port(), "/docs/").body, "docs home");

    const HttpReply moved = fetch(port(), "/docs?x=1");
    // A folder named without its slash moves to its slash form, keeping the query string.
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.header("Location"), "/docs/?x=1");
    // The back end has no folder in www/, only pages.
    EXPECT_EQ(fetch(port(), "/admin").header("Location"), "/admin/");
    site.write("empty/readme.txt", "x");
    // A folder without an index file gives 404, and no listing.
    EXPECT_EQ(fetch(port(), "/empty/").status, 404);
}

TEST_F(StaticFilesTest, FilesTakeOnlyGetAndHead) {
    site.write("hello.html", "<p>hello</p>");
    RawClient client(port());
    client.send("POST /hello.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\na=1");
    const HttpReply reply = client.read_reply();
    EXPECT_EQ(reply.status, 405);
    // A POST to a file gives 405, with Allow naming the two methods that work.
    EXPECT_EQ(reply.header("Allow"), "GET, HEAD");
}

// Each error is a GB2312 page of the site. Titles are GBK-encoded before the search because the
// body is in that charset. A declared Content-Length of 999999999 gets 413.
TEST_F(StaticFilesTest, ErrorsAreChinesePagesOfTheSite) {
    site.write("hello.html", "<p>hello</p>");
    const struct {
        std::string bytes;
        int status;
        const char* title;
    } cases[] = {
        {request("GET", "/missing.html"), 404, "页面不存在"},
        {"POST /hello.html HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", 405, "不能这样访问"},
        {request("GET", "/hello.html", "Range: bytes=50-60\r\n"), 416, "请求的范围无效"},
        {"THIS IS NOT HTTP\r\n\r\n", 400, "请求有误"},
        {request("GET", "/showerr.asp?do=fail"), 500, "服务器出错"},
        {"POST /showerr.asp?do=echo HTTP/1.1\r\nHost: a\r\nContent-Length: 999999999\r\n\r\n", 413,
         "提交的内容过大"},
    };
    for (const auto& c : cases) {
        RawClient client(port());
        client.send(c.bytes);
        const HttpReply reply = client.read_reply();
        EXPECT_EQ(reply.status, c.status) << c.bytes;
        EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=gb2312") << c.bytes;
        EXPECT_NE(reply.body.find(host::gbk_encode(c.title)), std::string::npos) << c.bytes << "\n" << reply.body;
        EXPECT_NE(reply.body.find("charset=gb2312"), std::string::npos) << c.bytes;
        EXPECT_NE(reply.body.find("class=tableBorder1"), std::string::npos) << c.bytes;
    }
    // What went wrong inside a page is escaped, never markup.
    const HttpReply failed = fetch(port(), "/showerr.asp?do=fail");
    // The page's failure text is escaped, so its "<page>" shows up as entities.
    EXPECT_NE(failed.body.find("broken &lt;page&gt;"), std::string::npos) << failed.body;
}

TEST_F(StaticFilesTest, TheFolderIndexFollowsThePageMode) {
    site.write("index.html", "written home");
    bool static_pages = true;
    // The lambda captures static_pages by reference, so flipping the bool switches modes between
    // route calls on the same router.
    server::Router router(site.www(), [&] { return static_pages; });
    host::RawRequest home;
    home.method = "GET";
    home.path = "/";
    const auto written = router.route(home);
    EXPECT_FALSE(written.page);
    EXPECT_EQ(written.reply.status, 200u);
    static_pages = false;
    const auto live = router.route(home);
    ASSERT_TRUE(live.page);
    // In dynamic mode the root goes to the index.asp page even though index.html exists.
    EXPECT_STREQ(live.page->name, "index.asp");
    // A folder without an index page keeps its index file in either mode.
    site.write("docs/index.html", "docs");
    home.path = "/docs/";
    // docs has no page of its own, so its index file is served in both modes.
    EXPECT_FALSE(router.route(home).page);
    EXPECT_EQ(router.route(home).reply.status, 200u);
}

TEST_F(StaticFilesTest, WrittenFeedsStandForTheirPagesInStaticModeOnly) {
    site.write("rss.xml", "<rss/>");
    site.write("Software/rss.xml", "<rss/>");
    bool static_pages = true;
    server::Router router(site.www(), [&] { return static_pages; });
    host::RawRequest request;
    request.method = "GET";
    const struct {
        const char* path;
        bool written_static, written_dynamic;  // a file answers
    } cases[] = {
        {"/rss.xml", true, false},  // a leftover file would be stale in dynamic mode
        {"/sitemap.xml", false, false},
        {"/robots.txt", false, false},
    };
    for (const auto& c : cases) {
        request.path = c.path;
        static_pages = true;
        EXPECT_EQ(!router.route(request).page, c.written_static) << c.path;
        static_pages = false;
        EXPECT_EQ(!router.route(request).page, c.written_dynamic) << c.path;
    }
    // A section's feed lives in its folder, where no page can: without the
    // file it moves to the page that answers for it.
    static_pages = true;
    // In static mode the section feed file is found without regard to case.
    request.path = "/software/RSS.xml";
    EXPECT_EQ(router.route(request).reply.status, 200u);
    static_pages = false;
    const auto moved = router.route(request);
    EXPECT_EQ(moved.reply.status, 301u);
    // In dynamic mode the Location header is the last one, pointing at the site feed with the
    // section in its query.
    EXPECT_EQ(moved.reply.headers.back(), (server::Headers::value_type{"Location", "/rss.xml?section=soft"}));
    request.path = "/Article/rss.xml";
    EXPECT_EQ(router.route(request).reply.headers.back().second, "/rss.xml?section=article");
    // robots.txt on disk is served in either mode (an administrator may have written it).
    site.write("robots.txt", "User-agent: *");
    request.path = "/robots.txt";
    EXPECT_FALSE(router.route(request).page);
    // sitemap.xml maps to application/xml, which the crawl's "xml" test on Content-Type relies on.
    EXPECT_EQ(server::content_type_for("sitemap.xml"), "application/xml");
}

}  // namespace
}  // namespace testing_server
