// DownSysObject: copying remote images into the site (what counts as an
// image, the size limit, the address policy, names that never collide),
// and the small path and text helpers around it; then the record forms'
// "save remote pictures" box.
#include "upload/down_sys_object.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>

#include "host/file_io.h"
#include "host/http_test_server.h"
#include "kernel/download_cls.h"
#include "support/page_test_fixture.h"
#include "upload_fixtures.h"

using host::Variant;
using orvane::DownSysObject;
using testing_http::canned;
using testing_http::TestHttpServer;
using testing_support::RequestBuilder;
using namespace upload_test;
namespace fs = std::filesystem;

namespace {

// Small valid images from the upload fixtures; stored copies are compared with them byte for byte.
const std::string kGif = image(Format::Gif, 4, 4);
const std::string kPng = image(Format::Png, 5, 5);

// Every canned success claims image/gif, so text.gif can only be rejected by its bytes, not by its
// header.
std::string ok(const std::string& body) { return canned("200 OK", "Content-Type: image/gif\r\n", body); }

// An image of exactly `size` bytes: a GIF with bytes after its end.
std::string gif_of_size(std::size_t size) { return kGif + std::string(size - kGif.size(), '\0'); }

// The month is not zero-padded, so the third month gives "<year>-3", matching the folder names
// checked below. localtime_r is the POSIX reentrant form.
std::string month() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1);
}

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Two servers on 127.0.0.1, the second one's image reached by a redirect.
struct RemoteSite {
    // other is declared before server, so its URL is ready when server's redirect entry is built.
    // moved.gif leads to that second loopback server; inside.gif leads to a private address.
    TestHttpServer other{{{"/far/c.gif", ok(kGif)}}};
    TestHttpServer server{{
        {"/img/a.gif", ok(kGif)},
        {"/img/b.png", ok(kPng)},
        {"/img/missing.gif", canned("404 Not Found", "", kGif)},
        {"/img/text.gif", ok("<html>not a picture</html>")},
        {"/img/exact.gif", ok(gif_of_size(1024))},
        {"/img/over.gif", ok(gif_of_size(1025))},
        {"/img/moved.gif", canned("302 Found", "Location: " + other.url("/far/c.gif") + "\r\n", "")},
        {"/img/inside.gif", canned("302 Found", "Location: http://192.168.1.1/x.gif\r\n", "")},
        {"/page", canned("200 OK", "Content-Type: text/html\r\n", "\xc4\xe3\xba\xc3")},  // 你好 in GBK
    }};
    std::string url(const std::string& path) const { return server.url(path); }
};

class DownSysObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(site.www() / "admin/UpImages");
        // The page sits under /admin/, so relative image folders resolve against /admin/ (see
        // PathHelpers). The foreign Host header shows that stored paths are site-relative.
        ctx = site.context(RequestBuilder("/admin/page.asp").header("Host", "evil.example"));
        allow("127.0.0.1");
        object = std::make_shared<DownSysObject>(ctx);
    }
    // The allow list is an application variable read at call time: changing it mid-test changes
    // what the already created object does.
    void allow(const std::string& list) {
        site.host().application().set(orvane::installation_key(ctx->server()) + "OV_RemoteAllow", Variant(list));
    }
    std::vector<std::string> stored() const {
        std::vector<std::string> names;
        // Lists what actually landed in the upload folder, independent of what the returned text
        // claims.
        for (const auto& e : fs::directory_iterator(site.www() / "admin/UpImages")) names.push_back(e.path().filename());
        return names;
    }
    std::string stored_bytes(const std::string& local_path) const {
        // Local paths begin with "/", which is stripped before joining to the web root.
        return host::read_file(site.www() / local_path.substr(1));
    }

    testing_support::TestHost site;
    std::shared_ptr<host::Context> ctx;
    std::shared_ptr<DownSysObject> object;
    RemoteSite remote;
};

TEST_F(DownSysObjectTest, ReplaceRemoteUrlCopiesEachImageOnceAndPointsTheTextAtIt) {
    const std::string a = remote.url("/img/a.gif");
    std::string upper = a;
    // The whole URL is upper-cased, scheme and host included, to check that matching ignores case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string html = "<img src=\"" + a + "\" alt=\"\"> <p>" + upper + "</p> <img src=\"" +
                             remote.url("/img/b.png") + "\" /> <img src=\"http://pictures.example.info/x.gif\" />";

    const std::string out = object->ReplaceRemoteUrl(html);
    const auto names = stored();
    // Three loopback references but only two files: both spellings of a.gif share one copy.
    ASSERT_EQ(names.size(), 2u) << out;  // a.gif once for both spellings, and b.png
    for (const auto& name : names) EXPECT_TRUE(has(out, "/admin/UpImages/" + name)) << out;
    EXPECT_FALSE(has(out, "127.0.0.1")) << out;
    EXPECT_TRUE(has(out, "http://pictures.example.info/x.gif")) << "a .info host is not matched";

    // a.gif appears first in the text, so the first local path found is its copy.
    const auto at = out.find("/admin/UpImages/");
    const std::string first = out.substr(at, out.find('"', at) - at);
    EXPECT_EQ(stored_bytes(first), kGif);
    EXPECT_TRUE(has(out, "<p>" + first + "</p>")) << "the upper-case spelling points at the same copy: " << out;
}

TEST_F(DownSysObjectTest, OnlyA2xxImageWithinTheLimitFromAPermittedAddressIsStored) {
    // With a limit of 1024 bytes, exact.gif (1024) passes and over.gif (1025) does not.
    object->AllowImageSize = Variant(1);  // 1024 bytes
    struct Case {
        std::string path;
        bool stored;
    };
    for (const auto& c : std::vector<Case>{{"/img/exact.gif", true},
                                           {"/img/over.gif", false},
                                           {"/img/missing.gif", false},
                                           {"/img/text.gif", false},
                                           {"/img/moved.gif", true},
                                           {"/img/inside.gif", false}}) {
        const std::string html = "<img src=\"" + remote.url(c.path) + "\" />";
        const std::string out = object->ReplaceRemoteUrl(html);
        // The text changes exactly when an image was copied, since only then is its address
        // rewritten.
        EXPECT_EQ(out != html, c.stored) << c.path << ": " << out;
    }
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(DownSysObjectTest, LoopbackNeedsTheAllowSetting) {
    const std::string html = "<img src=\"" + remote.url("/img/a.gif") + "\" />";
    allow("");
    EXPECT_EQ(object->ReplaceRemoteUrl(html), html);
    EXPECT_FALSE(object->SaveRemoteFile("x.gif", remote.url("/img/a.gif")));
    allow("10.0.0.0/8");
    EXPECT_EQ(object->ReplaceRemoteUrl(html), html);
    EXPECT_TRUE(stored().empty());
    allow("127.0.0.0/8");
    EXPECT_NE(object->ReplaceRemoteUrl(html), html);

    // The HTTP client a page creates keeps to the same rule.
    const auto page_fetch = [&] {
        auto http = ctx->server().CreateObject("Microsoft.XMLHTTP");
        http->call("Open", {Variant("GET"), Variant(remote.url("/img/a.gif")), Variant(false)});
        return host::ignore_errors([&] { http->call("Send"); }) == 0;
    };
    EXPECT_TRUE(page_fetch());
    allow("");
    EXPECT_FALSE(page_fetch());
}

TEST_F(DownSysObjectTest, NoTimeLeftMeansNoDownload) {
    // A zero time budget stops both entry points before any request is made.
    object->set_time_budget(std::chrono::milliseconds(0));
    const std::string html = "<img src=\"" + remote.url("/img/a.gif") + "\" />";
    EXPECT_EQ(object->ReplaceRemoteUrl(html), html);
    EXPECT_FALSE(object->SaveRemoteFile("x.gif", remote.url("/img/a.gif")));
}

TEST_F(DownSysObjectTest, SaveRemoteFileCreatesNewFilesInItsFolderOnly) {
    const std::string url = remote.url("/img/a.gif");
    EXPECT_TRUE(object->SaveRemoteFile("one.gif", url));
    EXPECT_EQ(host::read_file(site.www() / "admin/UpImages/one.gif"), kGif);

    std::ofstream(site.www() / "admin/UpImages/kept.gif") << "mine";
    // Each name is refused: an existing file, paths that climb out of the folder, a script
    // extension, a leading dot, and an empty name. The kept file must keep its own content.
    for (const char* name : {"kept.gif", "../escape.gif", "sub/../../x.gif", "x.asp", ".hidden.gif", ""})
        EXPECT_FALSE(object->SaveRemoteFile(name, url)) << name;
    EXPECT_EQ(host::read_file(site.www() / "admin/UpImages/kept.gif"), "mine");
    EXPECT_FALSE(fs::exists(site.www() / "admin/escape.gif"));

    // An upload folder above the site or one that does not exist also refuses the save.
    object->UploadImageDir = Variant("../../../");  // above the site folder
    EXPECT_FALSE(object->SaveRemoteFile("up.gif", url));
    object->UploadImageDir = Variant("NoSuchFolder/");
    EXPECT_FALSE(object->SaveRemoteFile("none.gif", url));
}

TEST_F(DownSysObjectTest, PathHelpers) {
    struct Case {
        const char* url;
        const char* root_path;
    };
    // Relative paths resolve against the page's folder /admin/. "../../x/" stops at the root and
    // gives "/x/", and "./" is kept literally.
    for (const auto& c : std::vector<Case>{{"../UpImages/", "/UpImages/"},
                                           {"UpImages/", "/admin/UpImages/"},
                                           {"/abs/x.gif", "/abs/x.gif"},
                                           {"../../x/", "/x/"},
                                           {"./x/", "/admin/./x/"}})
        EXPECT_EQ(object->RelativePath2RootPath(c.url), c.root_path) << c.url;

    // The last extension is lower-cased; a name without a dot is returned whole.
    for (const auto& [name, ext] : std::vector<std::pair<std::string, std::string>>{
             {"Photo.JPG", "jpg"}, {"readme", "readme"}, {"a.tar.GZ", "gz"}})
        EXPECT_EQ(DownSysObject::GetFileExt(name), ext) << name;

    // The caller's variable gets the "/" form; the month folder is made once.
    fs::create_directories(site.www() / "admin/images/up");
    // Called through invoke so the argument is passed by reference. The backslashes in the
    // caller's variable are rewritten to slashes, and the return value is the new month folder.
    std::vector<Variant> args{Variant("images\\up\\")};
    const Variant made = object->invoke("CreateNowPath", host::Invoke::Method, args);
    EXPECT_EQ(args[0].text(), "images/up/");
    EXPECT_EQ(made.text(), month() + "/");
    EXPECT_TRUE(fs::is_directory(site.www() / "admin/images/up" / month()));
    std::string outside = "../../../";
    // A folder outside the site yields "" instead of a path.
    EXPECT_EQ(object->CreateNowPath(outside), "");

    const std::string name = object->GetRndFileName("png");
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_GE(name.size(), 4u + 6 + 3 + 4) << name;
}

TEST_F(DownSysObjectTest, TextHelpers) {
    // An empty "<>" is left alone, while real tags are removed together with their attributes.
    EXPECT_EQ(object->ChkHtmlCode("a<>b"), "a<>b");
    EXPECT_EQ(object->ChkHtmlCode("<b>bold</b> and <img src=x>"), "bold and ");
    // All regex matches are concatenated: "1" and "22" give "122"; no match gives "".
    EXPECT_EQ(object->ReHttpData("\\d+", "a1b22c"), "122");
    EXPECT_EQ(object->ReHttpData("X", "abc"), "");
    EXPECT_EQ(object->GetMidString("<title>你好</title>", "<title>", "</title>"), "你好");
    // An end marker found before the start marker gives a negative length, which raises ComError.
    EXPECT_THROW(object->GetMidString("abc", "b", "a"), host::ComError) << "a negative length raises";

    // The GBK response body comes back decoded as text; with the list emptied the fetch raises.
    EXPECT_EQ(object->GetHTTPPage(remote.url("/page")), "你好");
    allow("");
    EXPECT_THROW(object->GetHTTPPage(remote.url("/page")), host::ComError);

    EXPECT_TRUE(object->IsObjInstalled("Scripting.Dictionary"));
    EXPECT_FALSE(object->IsObjInstalled("No.Such.Object"));
}

TEST_F(DownSysObjectTest, FilesAndFoldersStayInTheSite) {
    object->CreateNewFolder("notes");
    object->CreateNewFiles("notes/a.txt", "你好");
    // The text is written in GBK with CRLF appended, relative to the page's folder /admin/.
    EXPECT_EQ(host::read_file(site.www() / "admin/notes/a.txt"), "\xc4\xe3\xba\xc3\r\n");
    // Missing intermediate folders are not created, and a path escaping the site raises.
    EXPECT_THROW(object->CreateNewFolder("missing/deeper"), host::ComError);
    EXPECT_THROW(object->CreateNewFiles("../../../outside.txt", "x"), host::ComError);
}

TEST_F(DownSysObjectTest, MembersByName) {
    // These calls go through the by-name interface that pages use, including creation by ProgID
    // through Server.CreateObject.
    host::Dispatch& d = *object;
    EXPECT_EQ(d.get("Version").text(), "1.03.0215");
    d.put("UploadImageDir", Variant("/admin/UpImages/"));
    d.put("AllowImageSize", Variant(500));
    EXPECT_TRUE(d.call("SaveRemoteFile", {Variant("n.gif"), Variant(remote.url("/img/a.gif"))}).to_bool());
    EXPECT_EQ(d.call("GetFileExt", {Variant("A.PNG")}).text(), "png");
    EXPECT_EQ(ctx->server().CreateObject("OrvaneAsp.DownSysObject")->get("Version").text(), "1.03.0215");
}

// ---- with a configured site ----

class RemotePictures : public testing_support::SitePageTest {
protected:
    // Setting 1 is the site address and setting 26 the upload folder, as the tests below show. The
    // two class rows are a parent and its child.
    void SetUp() override {
        SitePageTest::SetUp();
        add_template(1, "默认", "{$Style_CSS}");
        set_settings({{1, "https://soft.example.org:8443/"}, {5, "1"}, {19, "1"}, {22, "500"}, {26, "UploadPic/"},
                      {36, "原创,转载"}});
        fs::create_directories(host.www() / "UploadPic");
        sql("insert into OV_Class (classid, ClassName, rootid, depth, ParentID, orders, strParent, child) values "
            "(1, '新闻', 1, 0, 0, 0, '0', 1)");
        sql("insert into OV_Class (classid, ClassName, rootid, depth, ParentID, orders, strParent, child) values "
            "(2, '国内', 1, 1, 1, 1, '1', 0)");
        // The allow list is stored under the site's cache name so the article page's downloads may
        // reach the loopback server.
        host.host().application().set(cache_name() + "OV_RemoteAllow", Variant("127.0.0.1"));
    }
    std::string save_article(const std::string& content, bool box) {
        // classid carries "1,2,x" URL-encoded. The editor session has flag 0 and purview "21".
        // Ticking the box adds SaveRemotePic=yes.
        std::string body = "action=save&classid=1%2C2%2Cx&topic=t&ArticleType=" + host::url_encode("原创") +
                           "&isTop=0&isCommend=0&isImg=0&content1=" + host::url_encode(content);
        if (box) body += "&SaveRemotePic=yes";
        return admin_class_page("OrvaneAsp.Admin_Article", "Init_Article",
                                RequestBuilder("/admin/admin_article.asp").form(body),
                                admin_session("ed", 0, "21"));
    }
};

TEST_P(RemotePictures, ArticleFormCopiesPicturesWhenTheBoxIsTicked) {
    // This suite has no member server, so each test starts its own.
    RemoteSite remote;
    const std::string content = "<p><img src=\"" + remote.url("/img/a.gif") + "\" /></p>";

    const std::string form = admin_class_page("OrvaneAsp.Admin_Article", "Init_Article",
                                              RequestBuilder("/admin/admin_article.asp").query("action=add"),
                                              admin_session("ed", 0, "21"));
    EXPECT_TRUE(has(form, "<input type=checkbox name=SaveRemotePic value=\"yes\">保存远程图片")) << form;

    // The first save leaves the box unticked. The second row is read by max(ID), since both saves
    // insert a row.
    save_article(content, false);
    EXPECT_EQ(value("select content from OV_Article"), content) << "the box left alone keeps the text";

    save_article(content, true);
    const std::string stored = value("select content from OV_Article where ID = (select max(ID) from OV_Article)");
    const std::string prefix = "<p><img src=\"/UploadPic/" + month() + "/";
    ASSERT_TRUE(stored.starts_with(prefix)) << stored;
    // 13 is the length of `<p><img src="`, so the slice is the local path up to its closing quote.
    const std::string local = stored.substr(13, stored.find('"', 13) - 13);
    EXPECT_EQ(host::read_file(host.www() / local.substr(1)), kGif);
}

TEST_P(RemotePictures, FullAddressesUseTheConfiguredSiteAddress) {
    // Each call builds a new context with a foreign Host header. Only the configured address or,
    // without it, that header can supply the domain.
    const auto page = [&] {
        ctx = host.context(RequestBuilder("/admin/page.asp").header("Host", "evil.example"));
        return std::make_shared<DownSysObject>(ctx);
    };
    EXPECT_EQ(page()->RootPath2DomainPath("/UploadPic/a.gif"), "https://soft.example.org:8443/UploadPic/a.gif");
    // Loading a kernel caches the configuration; the result must not change.
    kernel(RequestBuilder());  // the configuration is cached now
    EXPECT_EQ(page()->RootPath2DomainPath("/x.gif"), "https://soft.example.org:8443/x.gif");

    set_settings({{1, ""}});
    clear_cache();
    EXPECT_EQ(page()->RootPath2DomainPath("/x.gif"), "HTTP://evil.example/x.gif") << "no site address: the request's";
}

// Runs the suite on SQLite and on PostgreSQL; the latter is skipped when ORVANE_TEST_PG is unset.
ORVANE_ON_BOTH_ENGINES(RemotePictures);

}  // namespace
