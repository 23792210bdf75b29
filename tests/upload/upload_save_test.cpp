#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "host/file_io.h"
#include "site/site_registry.h"
#include "upload/file_names.h"
#include "upload_fixtures.h"

using host::Variant;
using namespace upload_test;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) { return host::read_file(p); }
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The stem of generated names: today's date without leading zeros ("2026317").
std::string name_stem() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + std::to_string(tm.tm_mon + 1) + std::to_string(tm.tm_mday);
}

}  // namespace

// The size limit and the allowed list, each file's code and the summary.
TEST(UploadCheck, SizeLimitAndAllowedTypes) {
    const std::string jpeg = image(Format::Jpeg, 8, 8);
    const std::string png = image(Format::Png, 8, 8);
    struct Case {
        const char* name;
        const char* filename;
        const char* type;
        std::string bytes;
        const char* ext;
        int err;
    } cases[] = {
        {"exact", "a.jpg", "image/jpeg", jpeg, "jpg", 0},
        {"png_named_gif", "b.gif", "image/png", png, "png", 2},
        {"jfif_named_GIF", "c.GIF", "image/jpeg", jpeg, "jpg", 0},
        {"upper_JPG_kept", "d.JPG", "image/jpeg", jpeg, "JPG", 0},
        {"too_large", "e.jpg", "image/jpeg", jpeg + "x", "jpg", 1},
        {"too_large_and_refused", "f.png", "image/png", png + std::string(jpeg.size(), 'x'), "png", 3},
        {"no_extension", "noext", "application/octet-stream", "abc", "", 2},
        {"html_as_text", "g.html", "text/plain", "<b>", "html", 2},
    };
    Body body;
    for (const auto& c : cases) body.file(c.name, c.filename, c.type, c.bytes);
    Post post(body.done());
    post->FileSize(Variant(static_cast<long>(jpeg.size())));
    post->UploadOpen();
    for (const auto& c : cases) {
        EXPECT_EQ(text(post->Form(std::string(c.name) + "_Ext")), c.ext) << c.name;
        EXPECT_EQ(text(post->Form(std::string(c.name) + "_Err")), std::to_string(c.err)) << c.name;
        EXPECT_EQ(text(post->Form(c.name)).empty(), c.err != 0) << c.name;  // saved name only when accepted
    }
    EXPECT_EQ(post->Error(), 3);
    EXPECT_EQ(post.saved_files().size(), 3u);
}

// Active content is refused whatever the allowed list says, under its own
// name and behind an allowed image format alike.
TEST(UploadCheck, ActiveContentIsAlwaysRefused) {
    const char* names[] = {"x.htm", "x.HTML", "x.shtml", "x.svg", "x.xml", "x.js", "x.asp", "x.aspx",
                           "x.php", "x.cgi", "x.pl", "x.jsp", "x.exe", "x.hta", "x.asa", "x.cer"};
    for (const char* name : names) {
        const std::string ext = std::string(name).substr(2);
        Post post(Body().file("f", name, "text/plain", "<script>1</script>").done());
        post->FileType("");
        post->AutoSave(Variant(1));
        post->UploadOpen();
        EXPECT_EQ(text(post->Form("f_Err")), "2") << name;
        post->FileType("jpg|" + ext);
        Variant as_sent(1);
        EXPECT_FALSE(post->Save("f", as_sent)) << name;
        EXPECT_TRUE(post.saved_files().empty()) << name;
    }
    // A real PNG sent as page.html is stored as png under a generated name,
    // never under the name it was sent with.
    Post post(Body().file("f", "page.html", "image/png", image(Format::Png, 2, 2)).done());
    post->FileType("png");
    post->UploadOpen();
    EXPECT_EQ(text(post->Form("f_Err")), "0");
    EXPECT_TRUE(text(post->Form("f")).ends_with(".png"));
    Variant as_sent(1);
    EXPECT_FALSE(post->Save("f", as_sent));
}

TEST(UploadNames, TrailingDotsAndSpacesAreDroppedBeforeTheChecks) {
    const struct {
        const char* name;
        const char* kept;
        bool active;
    } cases[] = {
        {"x.html", "x.html", true},   {"x.html.", "x.html", true},
        {"x.HTML ", "x.HTML", true},  {"x.svg . .", "x.svg", true},
        {"a.txt . ", "a.txt", false}, {"x.html.txt", "x.html.txt", false},
        {" . ", "", false},           {"", "", false},
        {"html", "html", false},
    };
    for (const auto& c : cases) {
        const std::string kept = orvane::upload::without_trailing_dots(c.name);
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(orvane::upload::is_active_name(kept), c.active) << c.name;
        EXPECT_FALSE(orvane::upload::is_storable_name(std::string(c.kept) + ".")) << c.name;
    }
}

// The browser's name is cut to its last component on both separators;
// names that are hidden, hold control characters or ".." are refused.
TEST(UploadSave, BrowserNamesAreCutAndChecked) {
    struct Case {
        std::string sent;
        const char* name;
        bool saved;
    } cases[] = {
        {"C:\\docs\\a.b.jpg", "a.b.jpg", true},
        {"/home/me/photo.jpg", "photo.jpg", true},
        {"..\\..\\..\\up.jpg", "up.jpg", true},
        {"../../etc/x.jpg", "x.jpg", true},
        {".hidden.jpg", ".hidden.jpg", false},
        {"a..jpg", "a..jpg", false},
        {std::string("nul\0.jpg", 8), "", false},
        {"tab\t.jpg", "tab\t.jpg", false},
        {"dir\\", "", false},
        {"C:\\docs\\a.jpg. .", "a.jpg", true},  // trailing dots and spaces dropped before the checks
        {"x.jpg..", "x.jpg", true},
        {". .", "", false},  // nothing left
    };
    for (const auto& c : cases) {
        Post post(Body().file("f", c.sent, "application/octet-stream", "data").done());
        post->FileType("jpg");
        post->AutoSave(Variant(1));
        post->UploadOpen();
        if (c.sent.find('\0') == std::string::npos) {
            EXPECT_EQ(text(post->Form("f_Name")), c.name) << c.sent;
        }
        EXPECT_EQ(text(post->Form("f")), c.saved ? c.name : "") << c.sent;
        EXPECT_EQ(post.saved_files().size(), c.saved ? 1u : 0u) << c.sent;
        if (c.saved) {
            EXPECT_EQ(read(post.folder() / c.name), "data") << c.sent;
        }
    }
}

TEST(UploadSave, SaveModesAndNames) {
    const std::string gif = image(Format::Gif, 6, 6);
    const std::string body = Body().file("f", "pic.gif", "image/gif", gif).file("n", "README", "text/plain", "x").done();

    {  // while parsing, under a generated name; a name without extension stays without
        Post post(body);
        post->FileType("gif|");
        post->UploadOpen();
        const std::string name = text(post->Form("f"));
        EXPECT_TRUE(name.ends_with(".gif")) << name;
        EXPECT_EQ(read(post.folder() / name), gif);
        const std::string bare = text(post->Form("n"));
        EXPECT_EQ(bare.find('.'), std::string::npos) << bare;
        EXPECT_EQ(read(post.folder() / bare), "x");
    }
    {  // while parsing, under the browser's name, replacing a file of that name
        Post post(body);
        write(post.folder() / "pic.gif", "old");
        post->AutoSave(Variant(1));
        post->UploadOpen();
        EXPECT_EQ(text(post->Form("f")), "pic.gif");
        EXPECT_EQ(read(post.folder() / "pic.gif"), gif);
    }
    {  // on request: nothing saved and no code until Save; each naming form
        Post post(body);
        post->AutoSave(Variant(2));
        post->UploadOpen();
        EXPECT_TRUE(post.saved_files().empty());
        EXPECT_EQ(text(post->Form("f_Err")), "");
        fs::create_directories(post.folder() / "2026-3");
        struct Naming {
            Variant given;
            std::string expected;  // "" = a generated name
        } namings[] = {{Variant(1), "pic.gif"}, {Variant("mine.gif"), "mine.gif"}, {Variant("2026-3/dated.gif"), "2026-3/dated.gif"},
                       {Variant(0), ""}};
        for (auto& n : namings) {
            ASSERT_TRUE(post->Save("f", n.given)) << n.expected;
            const std::string used = n.given.text();
            if (!n.expected.empty()) EXPECT_EQ(used, n.expected);
            else EXPECT_TRUE(used.ends_with(".gif") && used.find('/') == std::string::npos) << used;
            EXPECT_EQ(read(post.folder() / used), gif) << used;
            EXPECT_EQ(text(post->Form("f")), used);
        }
        EXPECT_EQ(text(post->Form("f_Err")), "0");
        Variant refused(0);
        EXPECT_FALSE(post->Save("n", refused));  // no extension, not in the allowed list
        EXPECT_EQ(text(post->Form("n_Err")), "2");
        EXPECT_FALSE(post->Save("missing", refused));
        post->SavePath("/");  // the site folder itself
        Variant in_root("root.gif");
        EXPECT_TRUE(post->Save("f", in_root));
        EXPECT_EQ(read(post.site.www() / "root.gif"), gif);
        post->SavePath("/UploadFile/pre_");  // a folder and a name prefix
        Variant prefixed("a.gif");
        EXPECT_TRUE(post->Save("f", prefixed));
        EXPECT_EQ(read(post.folder() / "pre_a.gif"), gif);
    }
}

// A save that fails while parsing (the folder is missing) stores no name.
TEST(UploadSave, FailedSaveWhileParsingStoresNoName) {
    Post post(Body().file("f", "pic.gif", "image/gif", image(Format::Gif, 2, 2)).done());
    post->SavePath("/NoSuchFolder/");
    post->UploadOpen();
    EXPECT_EQ(text(post->Form("f_Err")), "0");
    EXPECT_EQ(text(post->Form("f")), "");
    post->SavePath("/UploadFile/.ht");  // a prefix that would make a hidden file
    Variant given("access.gif");
    EXPECT_FALSE(post->Save("f", given));
    EXPECT_TRUE(post.saved_files().empty());
}

// A generated name never replaces a file that is already there: the next
// name is taken.
TEST(UploadSave, GeneratedNamesNeverOverwrite) {
    const std::string gif = image(Format::Gif, 2, 2);
    Post post(Body().file("f", "pic.gif", "image/gif", gif).done());
    post->AutoSave(Variant(2));
    post->UploadOpen();
    Variant first(0);
    ASSERT_TRUE(post->Save("f", first));
    const std::string name = first.text();
    const std::string stem = name_stem();
    ASSERT_TRUE(name.starts_with(stem) && name.ends_with(".gif")) << name;
    const long counter = std::stol(name.substr(stem.size(), name.size() - stem.size() - 4));
    const auto next = [&](int k) { return stem + std::to_string(counter + k) + ".gif"; };
    // the two names the object would give next are taken (one by a link)
    write(post.folder() / next(1), "keep");
    fs::create_symlink(post.folder() / "elsewhere", post.folder() / next(2));
    Variant second(0);
    ASSERT_TRUE(post->Save("f", second));
    EXPECT_EQ(read(post.folder() / next(1)), "keep");
    EXPECT_FALSE(fs::exists(post.folder() / "elsewhere"));
    EXPECT_EQ(second.text(), next(3));
    EXPECT_EQ(read(post.folder() / second.text()), gif);
}

// A saved file never leaves its folder: not by its name, not by the save
// path, not through a linked folder; a failed save returns false and stores
// no name.
TEST(UploadSave, PathEscapesAreRefused) {
    testing_support::TempDir outside;
    const std::string gif = image(Format::Gif, 2, 2);
    Post post(Body().file("f", "pic.gif", "image/gif", gif).done());
    post->AutoSave(Variant(2));
    post->UploadOpen();
    fs::create_directory_symlink(outside.path(), post.folder() / "linked");
    write(outside.path() / "target.gif", "outside");
    fs::create_symlink(outside.path() / "target.gif", post.folder() / "link.gif");

    const char* names[] = {"../escape.gif", "sub/../../escape.gif", "/escape.gif", "linked/x.gif",
                           "missing-folder/x.gif", "a\\b.gif", ".x.gif", ""};
    for (const char* name : names) {
        Variant given(name);
        EXPECT_FALSE(post->Save("f", given)) << name;
        EXPECT_EQ(given.text(), name);
        EXPECT_EQ(text(post->Form("f")), "") << name;
    }
    for (const char* save_path : {"../../", "/UploadFile/linked/", "/UploadFile/linked/pre_"}) {
        post->SavePath(save_path);
        Variant generated(0);
        EXPECT_FALSE(post->Save("f", generated)) << save_path;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);

    // a link in the folder is replaced by the file, not written through
    post->SavePath("/UploadFile/");
    Variant over_link("link.gif");
    ASSERT_TRUE(post->Save("f", over_link));
    EXPECT_EQ(read(outside.path() / "target.gif"), "outside");
    EXPECT_FALSE(fs::is_symlink(post.folder() / "link.gif"));
    EXPECT_EQ(read(post.folder() / "link.gif"), gif);
}

TEST(UploadSave, CreatePathMakesTheMonthFolder) {
    Post post("");
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::string month = std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1);
    EXPECT_EQ(post->CreatePath("/UploadFile/"), month + "/");
    EXPECT_TRUE(fs::is_directory(post.folder() / month));
    EXPECT_EQ(post->CreatePath("/UploadFile/"), month + "/");
    EXPECT_EQ(post->CreatePath("/missing/deeper/"), "");
    EXPECT_EQ(post->CreatePath("../../"), "");  // the page runs in /admin/
}

// Pages reach the class by name, as every library class.
TEST(UploadSave, LateBoundThroughTheRegistry) {
    const std::string gif = image(Format::Gif, 2, 2);
    Post post(Body().field("title", "t").file("f", "pic.gif", "image/gif", gif).done());
    const auto object = site::full_registry().create("OrvaneAsp.Upload_Cls", post.context);
    object->put("SavePath", Variant("/UploadFile/"));
    object->put("AutoSave", Variant(2));
    object->call("UploadOpen");
    EXPECT_EQ(object->get("Error").to_long(), 0);
    EXPECT_EQ(object->call("Form", {Variant("title")}).text(), "t");
    EXPECT_EQ(object->get("FileArray", {Variant(1)}).text(), "f");
    std::vector<Variant> args{Variant("f"), Variant(1)};
    EXPECT_TRUE(object->invoke("Save", host::Invoke::Method, args).to_bool());
    EXPECT_EQ(args[1].text(), "pic.gif");
    EXPECT_EQ(object->call("GetData", {Variant("f")}).bytes(), gif);
}
