// The three upload pages: the editor's frame, the record forms' frame and
// the file manager's upload, each answer and each refusal.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "host/file_io.h"
#include "support/page_test_fixture.h"
#include "upload/upload_file.h"
#include "upload_fixtures.h"

using testing_support::RequestBuilder;
using namespace upload_test;
namespace fs = std::filesystem;

namespace {

// The month folder of today's uploads ("2026-12").
std::string month() {
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; a month below ten gets
    // no leading zero in the expected folder name.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1);
}

// The quoted path an answer hands back: "…('/UploadPic/2026-12/x.jpg')".
std::string stored_path(const std::string& out, const std::string& before) {
    // Returns the text between the first occurrence of before and the next single quote, or an
    // empty string when before is absent; with no closing quote, find gives npos and substr takes
    // the rest of out.
    const auto at = out.find(before);
    if (at == std::string::npos) return {};
    const auto from = at + before.size();
    return out.substr(from, out.find('\'', from) - from);
}

// Site settings keyed by number. The expectations below tie 22, 26 and 27 to the image profile
// (100 KB, UploadPic/, gif|jpg|png) and 23, 24 and 25 to the file profile (500 KB, UploadFile/,
// zip|txt). The refusal cases vary 28, 29 and 30.
const std::map<int, std::string> kUploadSettings = {{22, "100"}, {23, "500"},       {24, "UploadFile/"},
                                                    {25, "zip|txt"}, {26, "UploadPic/"}, {27, "gif|jpg|png"},
                                                    {28, "0"},     {29, "1"},         {30, "3"}};

class UploadPages : public testing_support::SitePageTest {
protected:
    // Before each test the base settings are written and the three folders made, so saving finds
    // its targets; AFailedSaveIsReported replaces UploadPic with a file on purpose.
    void SetUp() override {
        SitePageTest::SetUp();
        set_settings(kUploadSettings);
        for (const char* folder : {"UploadFile", "UploadPic", "docs"}) fs::create_directories(host.www() / folder);
    }
    std::string page(const std::string& entry, const RequestBuilder& req,
                     std::shared_ptr<host::Session> session = nullptr) {
        // Every entry name is run as a page of the OrvaneAsp.UpLoadFile class.
        return admin_class_page("OrvaneAsp.UpLoadFile", entry, req, std::move(session));
    }
    // Splits target at the first '?' into a page path under /admin/ and a query, then posts the
    // finished body with the default boundary. For example, "upload.asp?action=save&type=image"
    // gives /admin/upload.asp and the query "action=save&type=image"; with no '?', substr(0, npos)
    // keeps the whole target.
    std::string post(const std::string& entry, const std::string& target, const Body& body,
                     std::shared_ptr<host::Session> session = nullptr) {
        const auto q = target.find('?');
        RequestBuilder req("/admin/" + target.substr(0, q));
        if (q != std::string::npos) req.query(target.substr(q + 1));
        req.post(body.done(), content_type());
        return page(entry, req, std::move(session));
    }
    // Lists the regular files below folder as site-relative paths with forward slashes, or nothing
    // when the folder is missing; the refusal cases use this to prove nothing was stored.
    std::vector<std::string> files_below(const std::string& folder) const {
        std::vector<std::string> names;
        if (!fs::exists(host.www() / folder)) return names;
        for (const auto& e : fs::recursive_directory_iterator(host.www() / folder))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), host.www()).generic_string());
        return names;
    }
    // site_path starts with a slash, as in "/UploadPic/x.jpg". The slash is dropped because
    // joining an absolute path with operator/ would replace www instead of going below it.
    bool exists(const std::string& site_path) const { return fs::exists(host.www() / site_path.substr(1)); }
};

// A small 16 by 16 JPEG shared by the cases, well inside every image size limit here.
const std::string kJpeg = image(Format::Jpeg, 16, 16);

TEST_P(UploadPages, EditorFrameShowsItsFormAndHandsTheStoredFileToTheDialog) {
    // Without action=save the page only shows its form; the type comes back upper-case and the
    // limits come from the image profile.
    const std::string form = page("Init_UpLoad", RequestBuilder("/admin/upload.asp").query("type=image"));
    EXPECT_TRUE(has(form, "<script language=\"JavaScript\" src=\"Editor/dialog.js\"></script>"));
    EXPECT_TRUE(has(form, "<form action=\"?action=save&amp;type=IMAGE&amp;ov_token="));
    EXPECT_TRUE(has(form, "可上传的文件：gif|jpg|png<br>单个文件大小：100 KB"));
    EXPECT_TRUE(has(form, "var sAllowExt = \"gif|jpg|png\";"));
    EXPECT_TRUE(has(form, "try { parent.UploadLoaded(); } catch (e) {}"));
    // UploadSaved is written only after a save, so the bare form must not contain it.
    EXPECT_FALSE(has(form, "UploadSaved"));

    const std::string out =
        post("Init_UpLoad", "upload.asp?action=save&type=image", Body().file("uploadfile", "photo.jpg", "image/jpeg", kJpeg));
    // The form comes again first, then the answer.
    EXPECT_LT(out.find("name=myform"), out.find("parent.UploadSaved('"));
    const std::string path = stored_path(out, "parent.UploadSaved('");
    // Stored images go into a folder per month under /UploadPic/ and keep the .jpg extension; the
    // stored bytes must equal the sent ones.
    EXPECT_TRUE(path.starts_with("/UploadPic/" + month() + "/") && path.ends_with(".jpg")) << out;
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(host::read_file(host.www() / path.substr(1)), kJpeg);
    EXPECT_TRUE(has(out, "');history.back()</script>"));
}

TEST_P(UploadPages, EditorFrameProfiles) {
    // A body starting with FWS under the name movie.swf, for the flash profile that accepts only
    // swf.
    const std::string swf = "FWS\x06" + std::string(40, 'x');
    struct Case {
        const char* type;
        const char* name;
        std::string bytes;
        const char* expected;  // folder of the stored file, or a piece of the refusal
    } cases[] = {
        {"flash", "movie.swf", swf, "/UploadPic/"},
        {"flash", "photo.jpg", kJpeg, "可以上传的文件类型如下\\nswf"},
        {"file", "notes.txt", "plain text", "/UploadFile/"},
        {"file", "photo.jpg", kJpeg, "可以上传的文件类型如下\\nzip|txt"},
        {"file", "big.zip", std::string(500 * 1024 + 1, 'z'), "允许上传的文件大小：500 KB"},
    };
    // The big.zip case is 500 * 1024 + 1 = 512001 bytes, one byte past the file profile's 500 KB
    // limit.
    for (const auto& c : cases) {
        const std::string out = post("Init_UpLoad", std::string("upload.asp?action=save&type=") + c.type,
                                     Body().file("uploadfile", c.name, "application/octet-stream", c.bytes));
        const std::string expected = c.expected;
        // A leading slash marks a folder the stored path must start with; anything else is a piece
        // of the refusal text.
        if (expected.starts_with("/"))
            EXPECT_TRUE(stored_path(out, "parent.UploadSaved('").starts_with(expected + month() + "/")) << c.type << out;
        else
            EXPECT_TRUE(has(out, expected)) << c.type << " " << c.name << "\n" << out;
    }
}

// Every refusal of the save gate and of the checks, as the one-line script
// that shows the box and steps back; nothing is stored by any of them.
TEST_P(UploadPages, RefusalsAreOneLineMessagesAndStoreNothing) {
    // A valid PNG followed by 100 KB of padding: it still starts as a PNG but is larger than the
    // 100 KB image limit.
    const std::string big_png = image(Format::Png, 16, 16) + std::string(100 * 1024, 'p');
    // Pairs an admin flag with a purview list for admin_session. The first case gives flag 0 and a
    // purview without 66, while AnAdministratorWithTheUploadRightMayStore stores with flag 0 and
    // 66; the other cases use flag 1.
    auto with = [](int flag, const std::string& purview) { return std::make_pair(flag, purview); };
    struct Case {
        const char* what;
        std::map<int, std::string> settings;
        std::pair<int, std::string> admin;
        RequestBuilder request;
        const char* message;
    } cases[] = {
        {"no right 66", {}, with(0, "01,21"),
         RequestBuilder("/admin/upfile.asp").post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).done(), content_type()),
         "<script>alert('对不起!您没有上传文件的权限。');history.go(-1)</script>"},
        {"uploads off", {{28, "999"}}, with(1, ""),
         RequestBuilder("/admin/upfile.asp").post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).done(), content_type()),
         "<script>alert('本系统未开放上传功能!');history.go(-1)</script>"},
        {"unknown mode", {{28, "2"}}, with(1, ""),
         RequestBuilder("/admin/upfile.asp").post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).done(), content_type()),
         "<script>alert('本系统未开放上传功能!');history.go(-1)</script>"},
        {"outside component", {{28, "1"}}, with(1, ""),
         RequestBuilder("/admin/upfile.asp").post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).done(), content_type()),
         "本系统未开放上传功能!\\n网站设置选择了外部上传组件"},
        {"body over the server limit", {}, with(1, ""), RequestBuilder("/admin/upfile.asp").refused_body(),
         "<script>alert('文件尺寸过大!\\n允许上传的文件大小：100 KB');history.go(-1)</script>"},
        {"too large", {}, with(1, ""),
         RequestBuilder("/admin/upfile.asp")
             .post(Body().file("upfile1", "a.png", "image/png", big_png).done(), content_type()),
         "<script>alert('文件尺寸过大!\\n允许上传的文件大小：100 KB');history.go(-1)</script>"},
        {"wrong type", {}, with(1, ""),
         RequestBuilder("/admin/upfile.asp").post(Body().file("upfile1", "a.zip", "application/zip", "PK").done(), content_type()),
         "<script>alert('上传的文件类型不对!\\n可以上传的文件类型如下\\ngif|jpg|png');history.go(-1)</script>"},
        {"too large and wrong type", {}, with(1, ""),
         RequestBuilder("/admin/upfile.asp")
             .post(Body().file("upfile1", "a.zip", "application/zip", big_png).done(), content_type()),
         "<script>alert('文件太大且格式不对，拒绝上传!\\n可以上传的文件类型如下\\ngif|jpg|png\\n允许上传的文件大小：100 KB');"
         "history.go(-1)</script>"},
        {"empty file field", {}, with(1, ""),
         RequestBuilder("/admin/upfile.asp").post(Body().empty_file("upfile1").done(), content_type()),
         "<script>alert('您没有选择要上传的文件名，文件上传失败!');history.go(-1)</script>"},
        {"not a multipart body", {}, with(1, ""), RequestBuilder("/admin/upfile.asp").form("upfile1=a.jpg"),
         "<script>alert('您没有选择要上传的文件名，文件上传失败!');history.go(-1)</script>"},
        {"batch off", {{29, "0"}}, with(1, ""),
         RequestBuilder("/admin/upfile.asp")
             .post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).file("upfile2", "b.jpg", "image/jpeg", kJpeg).done(),
                   content_type()),
         "<script>alert('本系统没有开启批量上传功能!');history.go(-1)</script>"},
        {"more than setting 30", {{30, "1"}}, with(1, ""),
         RequestBuilder("/admin/upfile.asp")
             .post(Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).file("upfile2", "b.jpg", "image/jpeg", kJpeg).done(),
                   content_type()),
         "<script>alert('批量上传超过了限制!\\n每次最多只能上传文件 1 个');history.go(-1)</script>"},
    };
    // The base settings are written again before each case's own changes, so a change made for one
    // case does not carry into the next.
    for (auto& c : cases) {
        set_settings(kUploadSettings);
        set_settings(c.settings);
        // Every request gets the same save query added. Each case must answer with its message,
        // never fill the parent form, and leave UploadPic empty.
        const std::string out = page("Init_UpFile", c.request.query("action=save&type=image&upnum=1"),
                                     admin_session("admin", c.admin.first, c.admin.second));
        EXPECT_TRUE(has(out, c.message)) << c.what << "\n" << out;
        EXPECT_FALSE(has(out, "parent.document.myform")) << c.what;
        EXPECT_TRUE(files_below("UploadPic").empty()) << c.what;
    }
}

TEST_P(UploadPages, AnAdministratorWithTheUploadRightMayStore) {
    // Flag 0 with 66 in the purview is enough to store, even with a space after the comma.
    const std::string out = post("Init_UpFile", "upfile.asp?action=save&type=image&upnum=1",
                                 Body().file("upfile1", "a.jpg", "image/jpeg", kJpeg).field("upcount", "1"),
                                 admin_session("editor", 0, "21, 66"));
    EXPECT_TRUE(has(out, "parent.document.myform.image1.value='/UploadPic/" + month() + "/")) << out;
}

TEST_P(UploadPages, FormFrameShowsItsFormFromTheSettings) {
    const std::string out = page("Init_UpFile", RequestBuilder("/admin/upfile.asp").query("type=image&upnum=1"));
    EXPECT_TRUE(has(out, "<form action='?action=save&amp;type=IMAGE&amp;upnum=1&amp;ov_token="));
    // The count list stops at 3, the value of setting 30, so no option 4 may appear.
    EXPECT_TRUE(has(out, "<option value=\"3\">3</option></select>"));
    EXPECT_FALSE(has(out, "<option value=\"4\">"));
    EXPECT_TRUE(has(out, "name=\"setload\" value=\"批量上传\""));
    EXPECT_TRUE(has(out, "允许上传的文件类型：gif|jpg|png 　大小：<font color=red><B>100.00</B></font>&nbsp;KB"));
    EXPECT_TRUE(has(out, "parent.document.getElementById(\"image\")"));
    // The page must end with exactly this CRLF tail, so nothing may be written after the closing
    // html tag.
    EXPECT_TRUE(out.ends_with("</td>\r\n</tr>\r\n</table>\r\n</div></body>\r\n</html>\r\n"));

    // With setting 29 at 0 the file form has no batch button, and its action carries upnum=0
    // although the query gave none; the file profile fills the element with id "ad".
    set_settings({{29, "0"}});
    const std::string file = page("Init_UpFile", RequestBuilder("/admin/upfile.asp").query("type=file"));
    EXPECT_FALSE(has(file, "批量上传"));
    EXPECT_TRUE(has(file, "upnum=0&amp;ov_token="));
    EXPECT_TRUE(has(file, "parent.document.getElementById(\"ad\")"));
}

// Files up to UpNum fill the parent form's fields, the others are shown for
// copying; the success box comes only when every chosen file filled a field.
TEST_P(UploadPages, FormFrameFillsTheParentFormOrShowsThePath) {
    struct Case {
        const char* target;
        int files;
        int filled;
        bool all_stored;
    } cases[] = {
        {"upfile.asp?action=save&type=image&upnum=1", 1, 1, true},
        {"upfile.asp?action=save&type=image&upnum=1", 3, 1, false},
        {"upfile.asp?action=save&type=image&upnum=2", 2, 2, true},
        {"upfile.asp?action=save&type=file", 1, 0, false},
    };
    // Per case: the files sent, how many fill numbered fields, and whether every file filled one.
    // For example, upnum=1 with three files fills image1, shows files 2 and 3 for copying, and
    // gets no success box; the file profile fills none.
    for (const auto& c : cases) {
        Body body;
        const bool image_profile = std::string(c.target).find("image") != std::string::npos;
        // The image profile gets JPEGs and the file profile a short text file, so each file passes
        // its profile's type check.
        for (int i = 1; i <= c.files; ++i)
            image_profile ? body.file("upfile" + std::to_string(i), "p.jpg", "image/jpeg", kJpeg)
                          : body.file("upfile" + std::to_string(i), "notes.txt", "text/plain", "hello");
        body.field("upcount", std::to_string(c.files));
        const std::string out = post("Init_UpFile", c.target, body);
        for (int i = 1; i <= c.files; ++i) {
            const std::string field = "parent.document.myform.image" + std::to_string(i) + ".value='";
            EXPECT_EQ(has(out, field), i <= c.filled) << c.target << " file " << i;
            if (i <= c.filled) EXPECT_TRUE(exists(stored_path(out, field))) << out;
        }
        const std::string shown = image_profile ? "/UploadPic/" : "/UploadFile/";
        std::size_t inputs = 0;
        // Every leftover file is shown in an input named file1, the same name each time; each
        // one's value must be a stored path, and there must be files - filled of them.
        for (auto at = out.find("<input type=\"text\" name=\"file1\""); at != std::string::npos;
             at = out.find("<input type=\"text\" name=\"file1\"", at + 1)) {
            ++inputs;
            EXPECT_TRUE(exists(stored_path(out.substr(at), "value='")));
        }
        EXPECT_EQ(inputs, static_cast<std::size_t>(c.files - c.filled)) << c.target;
        if (inputs) EXPECT_TRUE(has(out, "文件上传成功! 文件大小: <font color=red><B>")) << out;
        // The success box appears exactly when every file filled a field.
        EXPECT_EQ(has(out, "alert('文件上传成功!')"), c.all_stored) << c.target;
    }
}

// A frame for one named field (the software form has one per picture
// field) fills that field, by its id, with its first file; a name that is
// not a plain identifier falls back to the numbered fields.
TEST_P(UploadPages, FormFrameFillsTheFieldItWasOpenedFor) {
    // The to parameter names one field; the frame's action then carries upnum=0 and to=image2, and
    // its script reaches the field through window.frameElement.
    const std::string frame = page("Init_UpFile", RequestBuilder("/admin/upfile.asp").query("type=image&to=image2"));
    EXPECT_TRUE(has(frame, "<form action='?action=save&amp;type=IMAGE&amp;upnum=0&amp;to=image2&amp;ov_token="))
        << frame;
    EXPECT_TRUE(has(frame, "\tvar frame = window.frameElement;"));
    struct Case {
        const char* target;
        const char* filled;  // the script line's start
    } cases[] = {
        {"upfile.asp?action=save&type=image&to=image2", "parent.document.getElementById('image2').value='"},
        {"upfile.asp?action=save&type=image&to=image1&upnum=2", "parent.document.getElementById('image1').value='"},
        {"upfile.asp?action=save&type=image&to=x');alert(1);//&upnum=1", "parent.document.myform.image1.value='"},
    };
    // A plain identifier in to is used as the element id, even when upnum is also given. The third
    // case's quote and script are never echoed, and it falls back to myform.image1.
    for (const auto& c : cases) {
        const std::string out =
            post("Init_UpFile", c.target, Body().file("upfile1", "p.jpg", "image/jpeg", kJpeg).field("upcount", "1"));
        EXPECT_TRUE(has(out, c.filled)) << c.target << "\n" << out;
        EXPECT_TRUE(exists(stored_path(out, c.filled))) << out;
        EXPECT_TRUE(has(out, "alert('文件上传成功!')")) << c.target;
        EXPECT_FALSE(has(out, "alert(1)")) << c.target;
    }
    // More files than the one field: the others are shown for copying.
    const std::string two = post("Init_UpFile", "upfile.asp?action=save&type=image&to=image2",
                                 Body()
                                     .file("upfile1", "p.jpg", "image/jpeg", kJpeg)
                                     .file("upfile2", "q.jpg", "image/jpeg", kJpeg)
                                     .field("upcount", "2"));
    // Two files for one named field: the first fills image2, the second is shown for copying, and
    // the success box is withheld.
    EXPECT_TRUE(has(two, "parent.document.getElementById('image2').value='")) << two;
    EXPECT_TRUE(has(two, "<input type=\"text\" name=\"file1\""));
    EXPECT_FALSE(has(two, "alert('文件上传成功!')"));
}

// A refused batch stores none of its files, also the ones that passed.
TEST_P(UploadPages, ARefusedBatchLeavesNoFileBehind) {
    // A limit of 2 with three files: each file passes on its own, yet none may remain after the
    // batch is refused.
    set_settings({{30, "2"}});
    Body body;
    for (int i = 1; i <= 3; ++i) body.file("upfile" + std::to_string(i), "p.jpg", "image/jpeg", kJpeg);
    const std::string out = post("Init_UpFile", "upfile.asp?action=save&type=image&upnum=1", body.field("upcount", "3"));
    EXPECT_TRUE(has(out, "每次最多只能上传文件 2 个")) << out;
    EXPECT_TRUE(files_below("UploadPic").empty());
}

// A file that passed the checks but could not be written is reported, not
// handed on as stored.
TEST_P(UploadPages, AFailedSaveIsReported) {
    // A plain file named UploadPic stands where the folder should be, so no month folder can be
    // made below it and the write fails.
    fs::remove_all(host.www() / "UploadPic");
    std::ofstream(host.www() / "UploadPic") << "a file where the folder should be";
    const std::string out = post("Init_UpLoad", "upload.asp?action=save&type=image",
                                 Body().file("uploadfile", "p.jpg", "image/jpeg", kJpeg));
    EXPECT_TRUE(has(out, "alert('文件保存失败!")) << out;
    EXPECT_FALSE(has(out, "UploadSaved('"));
}

TEST_P(UploadPages, FileManagerUploadKeepsTheNameAndGoesBack) {
    // OV_CurrentDir in the session picks /docs/ as the target folder, so the files land there
    // under their sent names and readme.txt is overwritten.
    auto session = admin_session("admin", 1);
    session->set("OV_CurrentDir", host::Variant("/docs/"));
    std::ofstream(host.www() / "docs/readme.txt") << "old";
    const std::string referrer = "http://localhost/admin/admin_filemanage.asp?path=/docs/";
    RequestBuilder req("/admin/UpFiles.asp");
    req.post(Body().file("upfile1", "readme.txt", "text/plain", "new text").file("upfile2", "logo.png", "image/png",
                                                                               image(Format::Png, 4, 4)).done(),
             content_type())
        .header("Referer", referrer);
    // The page's output is not checked here; the redirect must go back to the same-site Referer
    // unchanged.
    page("Init_UpFiles", req, session);
    EXPECT_EQ(host::read_file(host.www() / "docs/readme.txt"), "new text");
    EXPECT_TRUE(fs::exists(host.www() / "docs/logo.png"));
    EXPECT_EQ(redirect(), referrer);

    // Another site's address is not followed; a refused batch uses the long texts.
    RequestBuilder foreign("/admin/UpFiles.asp");
    // A Referer on another host is not followed; the redirect falls back to admin_filemanage.asp.
    foreign.post(Body().file("upfile1", "a.txt", "text/plain", "a").done(), content_type()).header("Referer", "http://evil.example/x");
    page("Init_UpFiles", foreign, session);
    EXPECT_EQ(redirect(), "admin_filemanage.asp");

    // With batches off, two files give the longer refusal text, and b.txt must not appear.
    set_settings({{29, "0"}});
    RequestBuilder two("/admin/UpFiles.asp");
    two.post(Body().file("upfile1", "b.txt", "text/plain", "b").file("upfile2", "c.txt", "text/plain", "c").done(),
             content_type());
    const std::string out = page("Init_UpFiles", two, session);
    EXPECT_TRUE(has(out, "本系统没有开启批量上传功能!\\n文件上传失败,请重新上传。")) << out;
    EXPECT_FALSE(fs::exists(host.www() / "docs/b.txt"));
}

// The file manager's upload keeps the sent name without its trailing dots
// and spaces, and never stores a page, script or program, whatever the
// allowed types say (here they allow html, svg and no extension at all).
TEST_P(UploadPages, FileManagerUploadRefusesActiveContentUnderAnySpelling) {
    // The allowed types include html, svg and, through the trailing bar, an empty extension, yet
    // active content must still be refused.
    set_settings({{25, "zip|txt|html|svg|"}});
    auto session = admin_session("admin", 1);
    session->set("OV_CurrentDir", host::Variant("/docs/"));
    constexpr const char* kActive = "网页、脚本和程序文件（html、svg、xml、js、asp 等）不能上传。";
    struct Case {
        const char* sent;
        const char* stored;   // nullptr: refused
        const char* refusal;  // for a refused file
    } cases[] = {
        {"x.html", nullptr, kActive},         {"x.svg", nullptr, kActive},
        {"x.html.", nullptr, kActive},        {"x.HTML ", nullptr, kActive},
        {"x.txt.", "docs/x.txt", nullptr},    {"C:\\a\\b.txt . ", "docs/b.txt", nullptr},
        {". .", nullptr, "上传的文件名无效"},
    };
    // Each case starts from an empty docs folder. Trailing dots and spaces are dropped before the
    // extension check, so "x.HTML " is still refused, and "C:\a\b.txt . " keeps only its last
    // part, b.txt. A name of only dots and spaces leaves nothing and is refused as invalid.
    for (const auto& c : cases) {
        for (const auto& file : files_below("docs")) fs::remove(host.www() / file);
        RequestBuilder req("/admin/UpFiles.asp");
        // Every file carries the same script body, so only the name decides the outcome.
        req.post(Body().file("upfile1", c.sent, "text/plain", "<script>alert(1)</script>").done(), content_type());
        const std::string out = page("Init_UpFiles", req, session);
        if (c.stored) {
            // The stored file must be the only file in docs, under the cleaned name.
            EXPECT_EQ(files_below("docs"), std::vector<std::string>{c.stored}) << c.sent << out;
        } else {
            EXPECT_TRUE(has(out, c.refusal)) << c.sent << out;
            EXPECT_TRUE(files_below("docs").empty()) << c.sent;
        }
    }
}

// The other upload pages take the extension from the name without its
// trailing dots and spaces too.
TEST_P(UploadPages, EditorAndFormFramesDropTrailingDots) {
    struct Case {
        const char* entry;
        const char* target;
        const char* sent;
        std::string bytes;
        const char* expected;  // the stored file's extension, or a piece of the refusal
    } cases[] = {
        {"Init_UpLoad", "upload.asp?action=save&type=file", "notes.txt. ", "text", ".txt"},
        {"Init_UpLoad", "upload.asp?action=save&type=file", "page.html.", "<b>", "不能上传"},
        {"Init_UpFile", "upfile.asp?action=save&type=image&upnum=1", "photo.jpg..", kJpeg, ".jpg"},
        {"Init_UpFile", "upfile.asp?action=save&type=image&upnum=1", "...", kJpeg, "上传的文件名无效"},
    };
    for (const auto& c : cases) {
        // The file field is named uploadfile for the editor frame and upfile1 for the form frame.
        const std::string out = post(c.entry, c.target,
                                     Body().file(std::string(c.entry) == "Init_UpLoad" ? "uploadfile" : "upfile1",
                                                 c.sent, "application/octet-stream", c.bytes));
        const std::string expected = c.expected;
        // A leading dot marks the expected extension of a stored file; for example, "photo.jpg.."
        // must be stored ending in .jpg. Anything else is a piece of the refusal text.
        if (expected.starts_with(".")) {
            const std::string path = std::string(c.entry) == "Init_UpLoad"
                                         ? stored_path(out, "parent.UploadSaved('")
                                         : stored_path(out, "parent.document.myform.image1.value='");
            EXPECT_TRUE(path.ends_with(expected) && exists(path)) << c.sent << "\n" << out;
        } else {
            EXPECT_TRUE(has(out, expected)) << c.sent << "\n" << out;
        }
    }
}

TEST_P(UploadPages, VisitorsAreSentToTheLogin) {
    // A fresh session with only an id and no admin data must be sent to showerr.asp, and nothing
    // may be stored.
    auto visitor = std::make_shared<host::Session>("sid");
    const std::string out = post("Init_UpLoad", "upload.asp?action=save&type=image",
                                 Body().file("uploadfile", "p.jpg", "image/jpeg", kJpeg), visitor);
    EXPECT_TRUE(redirect().starts_with("showerr.asp?action=error")) << out;
    EXPECT_TRUE(files_below("UploadPic").empty());
}

TEST(UploadSizeText, UnitsAndDecimals) {
    const struct {
        double bytes;
        const char* shown;
    } cases[] = {
        {512, "<font color=red><B>512</B></font>&nbsp;Bytes"},
        {1024, "<font color=red><B>1024</B></font>&nbsp;Bytes"},
        {2048, "<font color=red><B>2.00</B></font>&nbsp;KB"},
        {1048576, "<font color=red><B>1048576</B></font>&nbsp;Bytes"},
        {3145728, "<font color=red><B>3.00</B></font>&nbsp;MB"},
        {1099511627776.0, "<font color=red><B>1,048,576.00</B></font>&nbsp;MB"},
    };
    // 2048 bytes are expected as 2048 / 1024 = 2.00 KB, and 3145728 as 3145728 / 1048576 = 3.00
    // MB. 1099511627776 bytes is 1048576 MB, shown with thousands separators as 1,048,576.00.
    for (const auto& c : cases) EXPECT_EQ(orvane::UpLoadFile::SizeText(c.bytes), c.shown) << c.bytes;
}

// The page tests run once for each listed database engine, here only SQLite, with engine_name
// naming each instance.
INSTANTIATE_TEST_SUITE_P(Sqlite, UploadPages, ::testing::Values(host::DbEngine::Sqlite), testing_support::engine_name);

}  // namespace
