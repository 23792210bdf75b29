/*
 * Tests how Upload_Cls reads a multipart/form-data request. Each test builds a body with Body,
 * wraps it in a Post, sets options such as AutoSave or FileType, then calls UploadOpen. It reads
 * the result back through Form, FormItem, FileItem, FileArray, GetData and Error. Facts about each
 * file are Form keys made from the field name plus a suffix such as _Name, _Size, _Width or _Err.
 * One test reads the body from a file on disk, and the last checks the defaults and limits of the
 * settable properties.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "host/text.h"
#include "upload_fixtures.h"

using host::Variant;
using orvane::Upload_Cls;
using namespace upload_test;

namespace {

// Turns a FormItem or FileItem list into plain strings so the whole order can be compared at once;
// the expected vectors show that both lists start with an empty entry.
std::vector<std::string> names(const Variant& list) {
    std::vector<std::string> out;
    for (const auto& v : list.array().items()) out.push_back(v.text());
    return out;
}

// A form as the upload page's browser posts it: text fields (one in GBK),
// two files, one of them with line breaks, a blank line and "--" lines inside,
// and a file input left empty.
std::string chromium_form(const std::string& picture, const std::string& notes) {
    return Body()
        .field("title", host::gbk_encode("\u8F6F\u4EF6\u4E0B\u8F7D"))
        .file("picture", "C:\\docs\\shots\\a.b.jpg", "image/jpeg", picture)
        .field("sortid", "12")
        .file("notes", "readme.txt", "text/plain", notes)
        .empty_file("extra")
        .done();
}

}  // namespace

TEST(UploadParse, ChromiumFormGivesFieldsFilesAndTheirFacts) {
    const std::string picture = image(Format::Jpeg, 40, 30);
    // The note holds a blank line, a bare "--" and a boundary-like line, so the parser has to
    // match the exact announced boundary rather than stop at the first dash line.
    const std::string notes = "line one\r\n\r\n--\r\n----WebKitFormBoundary\r\nline five\r\n";
    const std::string body = chromium_form(picture, notes);
    Post post(body);
    // Mode 2 stores nothing while parsing, which is why saved_files is still empty at the end of
    // the test.
    post->AutoSave(Variant(2));
    post->UploadOpen();

    // The code 2 comes from notes.txt, because txt is outside the default jpg|gif list.
    EXPECT_EQ(post->Error(), 2);  // the text file is checked while parsing, though not saved
    EXPECT_EQ(names(post->FormItem), (std::vector<std::string>{"", "title", "sortid"}));
    EXPECT_EQ(names(post->FileItem), (std::vector<std::string>{"", "picture", "notes", "extra"}));
    // FileArray counts from 1, and an index past the last file yields an empty string.
    EXPECT_EQ(post->FileArray(1), "picture");
    EXPECT_EQ(post->FileArray(9), "");
    EXPECT_EQ(text(post->Form("title")), "\u8F6F\u4EF6\u4E0B\u8F7D");
    // Field lookup ignores case, so SORTID finds sortid.
    EXPECT_EQ(text(post->Form("SORTID")), "12");

    // picture_From is the byte offset of the file's content inside the raw body, found by
    // searching the body for the picture bytes. The empty file input gets Err -1 and no From.
    struct Fact {
        const char* key;
        std::string value;
    } facts[] = {
        {"picture_Name", "a.b.jpg"},
        {"picture_Path", "C:\\docs\\shots\\"},
        {"picture_Ext", "jpg"},
        {"picture_Size", std::to_string(picture.size())},
        {"picture_From", std::to_string(body.find(picture))},
        {"picture_Type", "image/jpeg\r\n\r\n"},
        {"picture_Width", "40"},
        {"picture_Height", "30"},
        {"notes_Ext", "txt"},
        {"notes_Size", std::to_string(notes.size())},
        {"notes_Width", ""},
        {"notes_Err", ""},  // not checked until Save
        {"extra_Err", "-1"},
        {"extra_From", ""},
        {"missing", ""},
    };
    // Streaming the key into the failure message makes a mismatch name the fact that differs.
    for (const auto& f : facts) EXPECT_EQ(text(post->Form(f.key)), f.value) << f.key;
    EXPECT_EQ(post->GetData("picture").bytes(), picture);
    // GetData applies the allowed list when it is called. Widening FileType afterwards makes the
    // same parsed bytes readable without parsing again.
    EXPECT_EQ(post->GetData("notes").bytes(), "");  // txt is not an allowed type
    post->FileType("jpg|txt");
    EXPECT_EQ(post->GetData("notes").bytes(), notes);
    EXPECT_TRUE(post.saved_files().empty());
}

// Repeated text fields are joined with commas in the order they were sent. A repeated file field
// keeps the first file's facts. Neither list gets a second entry.
TEST(UploadParse, RepeatedNamesJoinFieldsAndKeepTheFirstFile) {
    const std::string gif = image(Format::Gif, 3, 4);
    Post post(Body()
                  .field("tag", "a")
                  .file("f", "one.gif", "image/gif", gif)
                  .field("tag", "b")
                  .file("f", "two.gif", "image/gif", "GIF89a second")
                  .done());
    post->AutoSave(Variant(2));
    post->UploadOpen();
    EXPECT_EQ(text(post->Form("tag")), "a,b");
    EXPECT_EQ(names(post->FormItem), (std::vector<std::string>{"", "tag"}));
    EXPECT_EQ(names(post->FileItem), (std::vector<std::string>{"", "f"}));
    EXPECT_EQ(text(post->Form("f_Name")), "one.gif");
}

// Each broken body ends the parse with Error 5 and nothing of it is used,
// not even the parts before the fault; an empty request gives Error 4.
TEST(UploadParse, BrokenBodiesEndWithAnErrorState) {
    const std::string good = Body().field("a", "1").file("f", "x.gif", "image/gif", image(Format::Gif, 2, 2)).done();
    // A boundary line as it appears in the body: two dashes before the announced boundary.
    const std::string b = "--" + kBoundary;
    struct Case {
        const char* what;
        std::string body;
        std::string type;
        int error;
    } cases[] = {
        {"no body", "", content_type(), 4},
        {"not multipart", "a=1&b=2", content_type(), 5},
        {"other boundary than announced", good, content_type("----WebKitFormBoundaryOther"), 5},
        {"no line break after the boundary", b, content_type(), 5},
        {"headers without blank line", b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n" + b + "--\r\n",
         content_type(), 5},
        {"part without a name", b + "\r\nContent-Disposition: form-data\r\n\r\n1\r\n" + b + "--\r\n", content_type(), 5},
        {"empty name", b + "\r\nContent-Disposition: form-data; name=\"\"\r\n\r\n1\r\n" + b + "--\r\n", content_type(), 5},
        {"name without closing quote", b + "\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n" + b + "--\r\n",
         content_type(), 5},
        {"truncated inside a file", good.substr(0, good.size() - 40), content_type(), 5},
        {"no closing boundary", good.substr(0, good.size() - 4), content_type(), 5},
        {"text after a boundary", b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" + b + "zz", content_type(), 5},
        {"form without fields", b + "--\r\n", content_type(), 0},
        {"boundary taken from the body when none is announced", good, "multipart/form-data", 0},
    };
    for (const auto& c : cases) {
        Post post(c.body, c.type);
        post->UploadOpen();
        EXPECT_EQ(post->Error(), c.error) << c.what;
        // A failed parse must expose nothing, not even field a or the file that came before the
        // fault.
        if (c.error != 0) {
            EXPECT_EQ(text(post->Form("a")), "") << c.what;
            EXPECT_EQ(names(post->FileItem), std::vector<std::string>{""}) << c.what;
        }
        // No case that fails may leave a file on disk.
        EXPECT_TRUE(post.saved_files().empty() || c.error == 0) << c.what;
    }
}

// Error is -1 before any parse. A second UploadOpen must not parse again or clear what the first
// one read.
TEST(UploadParse, OpensOnlyOnce) {
    Post post(Body().field("a", "1").done());
    EXPECT_EQ(post->Error(), -1);
    post->UploadOpen();
    post->UploadOpen();
    EXPECT_EQ(text(post->Form("a")), "1");
}

// A large body the server kept in a file is read in place.
TEST(UploadParse, SpooledBodyGivesTheSameResult) {
    // The request is built by hand so that body_file points at the spooled file instead of holding
    // the body in memory. Field values, image width and file bytes must come out the same as with
    // an in-memory body.
    const std::string png = image(Format::Png, 7, 5);
    const std::string body = Body().field("a", "1").file("f", "p.png", "image/png", png).done();
    testing_support::TempDir spool;
    const auto path = spool.path() / "body";
    std::ofstream(path, std::ios::binary) << body;

    testing_support::TestHost site;
    host::RawRequest raw;
    raw.method = "POST";
    raw.headers.emplace_back("Content-Type", content_type());
    raw.body_file = std::make_shared<host::BodyFile>(path);
    Upload_Cls upload(site.host().context(raw));
    upload.AutoSave(Variant(2));
    // png has to be allowed explicitly, since the default list is jpg|gif and GetData would
    // otherwise return nothing.
    upload.FileType("png");
    upload.UploadOpen();
    EXPECT_EQ(upload.Error(), 0);
    EXPECT_EQ(text(upload.Form("a")), "1");
    EXPECT_EQ(text(upload.Form("f_Width")), "7");
    EXPECT_EQ(upload.GetData("f").bytes(), png);
}

TEST(UploadParse, PropertiesKeepTheirRules) {
    Post post("");
    EXPECT_EQ(post->FileSize(), 153600);
    EXPECT_EQ(post->FileType(), "jpg|gif");
    EXPECT_EQ(post->Version(), "Orvane UpLoadClass Version 1.0");
    // A value that is not a number leaves the previous limit in place, while a numeric string is
    // parsed, as "2048" shows.
    post->FileSize(Variant("many"));
    EXPECT_EQ(post->FileSize(), 153600);
    post->FileSize(Variant("2048"));
    EXPECT_EQ(post->FileSize(), 2048);
    // AutoSave keeps only 1 and 2; 3, -1 and text all become 0.
    for (const auto& [in, out] : std::vector<std::pair<Variant, int>>{{Variant(1), 1}, {Variant(2), 2}, {Variant(3), 0},
                                                                       {Variant(-1), 0}, {Variant("x"), 0}}) {
        post->AutoSave(in);
        EXPECT_EQ(post->AutoSave(), out) << in.text();
    }
    // The nine-byte path has a NUL after "/Up". The NUL is removed and the rest kept, giving
    // "/Upload/".
    post->SavePath(std::string("/Up\0load/", 9));
    EXPECT_EQ(post->SavePath(), "/Upload/");
}
