// admin_filemanage.asp: the file manager, and the pieces it stands on (the
// folder addresses, the text-file rules).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "admin/site/admin_filemanage.h"
#include "admin/site/file_area.h"
#include "admin/site/text_file.h"
#include "host/file_io.h"
#include "host/text.h"
#include "support/page_test_fixture.h"

namespace fs = std::filesystem;
using orvane::Admin_FileManage;
using testing_support::RequestBuilder;

namespace {

constexpr const char* kOutside = "只能管理网站目录以内的文件夹和文件！";

// The cases fix the unit boundaries. 2048 is 2.00 KB and 3145728 is 3.00 MB. 1024 is 1.00 KB,
// which is not above 1, so it stays in bytes. 1048576 is 1024.00 KB and 1.00 MB, so it also falls
// back to bytes.
TEST(FileManagerText, SizesNamesAndAddresses) {
    struct SizeCase {
        std::uintmax_t bytes;
        const char* text;
    } sizes[] = {
        {512, "<font color=red>512</font>&nbsp;Bytes"},
        {1024, "<font color=red>1024</font>&nbsp;Bytes"},  // 1.00 KB is not above 1
        {2048, "<font color=red>2.00</font>&nbsp;KB"},
        {1048576, "<font color=red>1048576</font>&nbsp;Bytes"},  // 1024.00 KB is neither below nor above
        {3145728, "<font color=red>3.00</font>&nbsp;MB"},
    };
    for (const auto& c : sizes) EXPECT_EQ(Admin_FileManage::GetFileSize(c.bytes), c.text) << c.bytes;

    // The extension is the text after the last dot, keeping its case, or the whole name when there
    // is no dot. Icon lookup ignores case ("HTML" gives htm.gif), and "gz" has no icon of its own.
    struct NameCase {
        const char *name, *extension, *icon;
    } names[] = {
        {"a.tar.gz", "gz", "none.gif"}, {"README", "README", "none.gif"}, {"Index.HTML", "HTML", "htm.gif"},
        {"pack.rar", "rar", "zip.gif"}, {"x.jpg", "jpg", "jpg.gif"},      {"style.css", "css", "css.gif"},
    };
    for (const auto& c : names) {
        EXPECT_EQ(Admin_FileManage::GetExtensionName(c.name), c.extension) << c.name;
        EXPECT_EQ(Admin_FileManage::GetFileIcon(c.name), c.icon) << c.name;
    }

    // JoinChar leaves an empty string and one ending in "?" or "&" alone. It appends "&" after an
    // existing query and "?" otherwise. A leading "?" does not count as a query, so "?x" becomes
    // "?x?".
    const std::pair<const char*, const char*> joins[] = {
        {"", ""}, {"a.asp?", "a.asp?"}, {"a.asp?x=1", "a.asp?x=1&"}, {"a.asp?x=1&", "a.asp?x=1&"},
        {"a.asp", "a.asp?"}, {"?x", "?x?"},
    };
    for (const auto& [in, out] : joins) EXPECT_EQ(Admin_FileManage::JoinChar(in), out) << in;
}

TEST(FileManagerText, FolderAddresses) {
    // Backslashes become slashes and a trailing slash is added. A nullopt result means refused:
    // empty or relative input, any "." or ".." segment, a segment starting with a dot, an empty
    // segment, or a control character. Spaces and Chinese are accepted.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/", "/"},
        {"/admin", "/admin/"},
        {"\\docs\\sub", "/docs/sub/"},
        {"/中文 目录/", "/中文 目录/"},
        {"", std::nullopt},
        {"docs/", std::nullopt},          // relative to the page
        {"/../data/", std::nullopt},
        {"/docs/../../data", std::nullopt},
        {"..\\data", std::nullopt},
        {"/docs/..", std::nullopt},
        {"/docs/./x/", std::nullopt},
        {"/.hidden/", std::nullopt},
        {"/a//b/", std::nullopt},
        {"/a\tb/", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(orvane::files::folder_address(in), out) << in;
    // The explicit length keeps the embedded NUL in the input; built from a const char*, the view
    // would stop at it.
    EXPECT_EQ(orvane::files::folder_address(std::string_view("/a\0b/", 5)), std::nullopt);

    // The root is its own parent.
    const std::pair<const char*, const char*> parents[] = {{"/", "/"}, {"/a/", "/"}, {"/a/b/", "/a/"}};
    for (const auto& [in, out] : parents) EXPECT_EQ(orvane::files::parent_address(in), out) << in;
}

TEST(FileManagerText, WhatCountsAsEditableText) {
    // The string is encoded first so the case holds real two-byte GBK pairs.
    const std::string gbk = host::gbk_encode("中文<b>\r\n");
    struct Case {
        std::string bytes;
        bool text;
    } cases[] = {
        {"plain\n", true},
        {gbk, true},
        {"", true},
        {std::string("a\0b", 3), false},   // NUL: a binary file
        {"\xff\xfe\x41", false},            // not GBK
        {"\x81\x30\x81\x30", false},        // a four-byte GB18030 sequence would not save back the same
        {"\x89PNG\r\n\x1a\n", false},  // valid GBK pairs, but control characters
        {"tab\there\fpage\r\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(orvane::files::is_gbk_text(c.bytes), c.text) << c.bytes;

    // A browser posts CR LF; a file that had bare LF keeps them.
    EXPECT_EQ(orvane::files::bytes_to_store("a\r\nb", "x\ny\n"), "a\nb");
    EXPECT_EQ(orvane::files::bytes_to_store("a\r\nb", "x\r\ny"), "a\r\nb");
    EXPECT_EQ(orvane::files::bytes_to_store("中\r\n", ""), host::gbk_encode("中\r\n"));
}

// Runs Admin_FileManage as a page against a real folder tree under the web root. session is a
// member so a test can swap in another administrator before open() or post(), and current_dir()
// reads the folder the page remembered in it.
class FileManager : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        session = admin_session("admin", 1);
        fs::create_directories(www() / "docs");
    }
    fs::path www() const { return host.www(); }
    // A folder beside the web root, outside the site, used as the target of escape attempts.
    fs::path data() const { return host.www().parent_path() / "data"; }

    // A followed link of the manager.
    std::string open(const std::string& query = "") {
        // open() sends a query only: a followed link, which must never change files.
        return admin_class_page("OrvaneAsp.Admin_FileManage", "Init_FileManage",
                                RequestBuilder("/admin/admin_filemanage.asp").query(query), session);
    }
    // A posted form of the manager: its fields are url-encoded here.
    std::string post(const std::map<std::string, std::string>& fields, const std::string& query = "") {
        std::string body;
        for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + name + "=" + host::url_encode(value);
        RequestBuilder req("/admin/admin_filemanage.asp");
        // Every post carries the same Referer, the /docs/ listing.
        req.query(query).form(body).header("Referer", "admin_filemanage.asp?path=/docs/");
        return admin_class_page("OrvaneAsp.Admin_FileManage", "Init_FileManage", req, session);
    }
    void write(const std::string& relative, const std::string& bytes) {
        fs::create_directories((www() / relative).parent_path());
        // Binary mode keeps the bytes exact, which the text and line-end checks need.
        std::ofstream(www() / relative, std::ios::binary) << bytes;
    }
    std::string current_dir() const { return (*session)("OV_CurrentDir").text(); }
    // Names of the ticked-box values of one kind, in the order shown.
    static std::vector<std::string> boxes(const std::string& out, const std::string& field) {
        std::vector<std::string> names;
        const std::string mark = "name=" + field + " value=\"";
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
            const auto start = at + mark.size();
            names.push_back(out.substr(start, out.find('"', start) - start));
        }
        return names;
    }

    std::shared_ptr<host::Session> session;
};

TEST_P(FileManager, NeedsTheFileRight) {
    session = admin_session("ed", 0, "11, 04");
    open("path=/docs/");
    EXPECT_TRUE(has(error_message(), "确认身份失败")) << redirect();
    EXPECT_TRUE(current_dir().empty());

    session = admin_session("ed", 0, "55");
    const std::string out = open("path=/docs/");
    EXPECT_TRUE(has(out, "WEB文件管理")) << out;
    EXPECT_EQ(current_dir(), "/docs/");
}

TEST_P(FileManager, BrowsesFilesInPagesAndFoldersOnEveryPage) {
    // 60 files named f00 to f59; the zero padding makes name order match number order. With 25 per
    // page the pages hold 25, 25 and 10.
    for (int i = 0; i < 60; ++i) write("docs/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "x");
    fs::create_directories(www() / "docs/pics");
    fs::create_directories(www() / "docs/old");
    struct Case {
        const char* page;
        std::size_t files;
        const char* first;
        const char* position;
    } cases[] = {
        {"", 25, "f00.txt", "首页 上一页 <a"},
        {"2", 25, "f25.txt", "页次：2/3页"},
        {"3", 10, "f50.txt", "下一页 尾页"},
        {"9", 10, "f50.txt", "页次：3/3页"},
        {"0", 25, "f00.txt", "页次：1/3页"},
    };
    for (const auto& c : cases) {
        const std::string out = open("path=/docs/&page=" + std::string(c.page));
        const auto files = boxes(out, "FileID");
        ASSERT_EQ(files.size(), c.files) << c.page;
        EXPECT_EQ(files.front(), c.first) << c.page;
        EXPECT_EQ(boxes(out, "FolderId"), (std::vector<std::string>{"old", "pics"})) << c.page;
        EXPECT_TRUE(has(out, c.position)) << c.page;
        EXPECT_TRUE(has(out, "共 <b>60</b> 个文件，占用 <b>")) << out;
    }
    // A backslash path is normalised to /docs/.
    const std::string out = open("path=\\docs");
    EXPECT_TRUE(has(out, "当前浏览的目录　/docs/"));
    EXPECT_TRUE(has(out, "href=\"?action=Open&amp;path=%2Fdocs%2Fpics\"")) << out;  // into a folder
    EXPECT_TRUE(has(out, "href=\"?action=Open&amp;path=%2F\"")) << out;              // up
    EXPECT_TRUE(has(out, "href=\"/docs/f00.txt\" target=_blank")) << out;
    EXPECT_TRUE(has(out, "openScript('admin_filemanage.asp?action=edit&amp;stype=edit&amp;FileName=%2Fdocs%2Ff00%2Etxt'"));
    EXPECT_TRUE(has(out, "action=\"UpFiles.asp?ov_token="));  // an upload's body is not read as a form

    // The start folder is the site's own, and a folder that is not there.
    EXPECT_TRUE(has(open(), "当前浏览的目录　/ <a")) << open();
    EXPECT_EQ(current_dir(), "/");
    EXPECT_TRUE(has(open("path=/nothing/"), "找不到文件夹！可能是配置有误！"));
    EXPECT_EQ(current_dir(), "/");
}

TEST_P(FileManager, ShowsSizesWithoutWalkingTheWholeTree) {
    write("docs/big/a.bin", std::string(3000, 'a'));
    write("docs/big/deep/b.bin", std::string(1000, 'b'));
    write("docs/top.txt", std::string(100, 'c'));
    // 3000 plus 1000 bytes sit under big/, so the folder is 4000 bytes and the whole listing 4100
    // with top.txt. With the limit of 2, sizes are partial and flagged as not whole.
    orvane::files::FileArea area(www());
    const auto whole = orvane::files::list_folder(area, www() / "docs");
    ASSERT_EQ(whole.folders.size(), 1u);
    EXPECT_EQ(whole.folders[0].size.bytes, 4000u);
    EXPECT_TRUE(whole.total.whole);
    EXPECT_EQ(whole.total.bytes, 4100u);

    const auto cut = orvane::files::list_folder(area, www() / "docs", 2);
    EXPECT_FALSE(cut.folders[0].size.whole);
    EXPECT_FALSE(cut.total.whole);
    EXPECT_LT(cut.total.bytes, 4100u);
    // The page shows the full size of big/: 4000 / 1024 = 3.906, printed as 3.91 KB.
    EXPECT_TRUE(has(open("path=/docs/"), "<font color=red>3.91</font>&nbsp;KB"));
}

TEST_P(FileManager, RefusesPathsOutsideTheWebRoot) {
    fs::create_directories(data());
    std::ofstream(data() / "secret.txt") << "secret";
    // One folder link and one file link inside docs/ both point into data(), outside the web root.
    fs::create_directory_symlink(data(), www() / "docs/datalink");
    fs::create_symlink(data() / "secret.txt", www() / "docs/secret.txt");
    write("docs/keep.txt", "keep");

    // Traversal in the folder address: refused, nothing listed, nothing remembered.
    for (const char* path : {"/../data/", "/docs/../../data/", "..%5Cdata", "/docs/%2E%2E/%2E%2E/data", "docs/",
                             "/docs/datalink/"}) {
        session->set("OV_CurrentDir", host::Variant(""));
        const std::string out = open("path=" + std::string(path));
        EXPECT_TRUE(has(out, kOutside) || has(out, "找不到文件夹！")) << path;
        EXPECT_TRUE(boxes(out, "FileID").empty()) << path;
        EXPECT_TRUE(current_dir().empty()) << path;
    }
    // Links that lead out are not listed and cannot be opened, renamed,
    // edited or deleted.
    const std::string list = open("path=/docs/");
    EXPECT_EQ(boxes(list, "FileID"), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(boxes(list, "FolderId").empty());
    // Each form names a link, a ".." entry, a traversing ThisDir or a new name with slashes. Every
    // one must end on the error page without a redirect.
    const std::map<std::string, std::string> attempts[] = {
        {{"action", "del"}, {"ThisDir", "/docs/"}, {"FileId", "secret.txt"}},
        {{"action", "del"}, {"ThisDir", "/docs/"}, {"FolderId", "datalink"}},
        {{"action", "del"}, {"ThisDir", "/docs/"}, {"FolderId", ".."}},
        {{"action", "del"}, {"ThisDir", "/../"}, {"FolderId", "data"}},
        {{"action", "rename"}, {"ThisDir", "/docs/"}, {"FileName", "secret.txt"}, {"NewName", "s.txt"}},
        {{"action", "rename"}, {"ThisDir", "/docs/"}, {"FileName", "keep.txt"}, {"NewName", "../../data/k.txt"}},
        {{"action", "files"}, {"ThisDir", "/docs/datalink/"}, {"CreateName", "x.txt"}},
        {{"action", "folder"}, {"ThisDir", "/docs/"}, {"CreateName", "../../data/x"}},
    };
    for (const auto& form : attempts) {
        const std::string out = post(form);
        EXPECT_TRUE(redirect().empty()) << out;
        EXPECT_TRUE(has(out, "错误提示信息!")) << out;
    }
    for (const char* file : {"/docs/secret.txt", "/docs/datalink/secret.txt", "/../data/secret.txt"})
        EXPECT_TRUE(has(open("action=edit&stype=edit&FileName=" + host::url_encode(file)), "错误提示信息!")) << file;
    // Afterwards the outside file is unchanged, the file link itself still exists, keep.txt
    // survives, and no new name appeared in data().
    EXPECT_EQ(host::read_file(data() / "secret.txt"), "secret");
    EXPECT_TRUE(fs::is_symlink(www() / "docs/secret.txt"));
    EXPECT_TRUE(fs::exists(www() / "docs/keep.txt"));
    for (const char* name : {"k.txt", "x", "x.txt", "s.txt"}) EXPECT_FALSE(fs::exists(data() / name)) << name;
}

TEST_P(FileManager, CreatesFilesAndFolders) {
    // The name is trimmed to new.txt, and the new file holds a single CR LF.
    post({{"action", "files"}, {"ThisDir", "/docs/"}, {"CreateName", " new.txt "}});
    EXPECT_EQ(redirect(), "admin_filemanage.asp?path=/docs/");
    EXPECT_EQ(host::read_file(www() / "docs/new.txt"), "\r\n");
    post({{"action", "folder"}, {"ThisDir", "/docs/"}, {"CreateName", "sub"}});
    EXPECT_TRUE(fs::is_directory(www() / "docs/sub"));

    // Each case must be refused without a redirect. Empty and blank names get the same message for
    // files and folders. A file named like an existing folder clashes. Slashes, backslashes, "..",
    // a leading dot and control characters get the message starting "不能以".
    struct Case {
        const char* action;
        const char* name;
        const char* message;
    } cases[] = {
        {"files", "", "请输入文件夹名称！"},
        {"folder", " ", "请输入文件夹名称！"},
        {"files", "new.txt", "有同名文件，请换个文件名"},
        {"files", "sub", "有同名文件，请换个文件名"},
        {"folder", "sub", "有同名文件夹，请换个文件夹名"},
        {"files", "a/b.txt", "不能以"},
        {"files", "..\\b.txt", "不能以"},
        {"folder", "..", "不能以"},
        {"files", ".htaccess", "不能以"},
        {"folder", "a\x01z", "不能以"},
    };
    for (const auto& c : cases) {
        const std::string out = post({{"action", c.action}, {"ThisDir", "/docs/"}, {"CreateName", c.name}});
        EXPECT_TRUE(has(out, c.message)) << c.action << " " << c.name << out;
        EXPECT_TRUE(redirect().empty()) << c.name;
    }
    EXPECT_TRUE(has(post({{"action", "files"}, {"ThisDir", "/gone/"}, {"CreateName", "x"}}), "找不到文件夹！"));
    // A followed link changes nothing.
    open("action=files&ThisDir=%2Fdocs%2F&CreateName=link.txt");
    EXPECT_FALSE(fs::exists(www() / "docs/link.txt"));
}

TEST_P(FileManager, RenamesFilesAndFolders) {
    write("docs/a.txt", "a");
    write("docs/b.txt", "b");
    fs::create_directories(www() / "docs/sub");
    // The rename form is prefilled with the file's current name.
    const std::string form = open("path=/docs/&FileName=a.txt");
    EXPECT_TRUE(has(form, "name=\"NewName\" size=20 value=\"a.txt\"")) << form;

    // The cases run in order on one tree. "none.txt" is tried while a.txt still exists, and a.txt
    // becomes c.txt only after the refusals, so b.txt stays as it was.
    struct Case {
        std::map<std::string, std::string> form;
        const char* message;  // empty: done
    } cases[] = {
        {{{"FileName", "a.txt"}, {"NewName", ""}}, "请输入文件或文件夹名称！"},
        {{{"FileName", "a.txt"}, {"NewName", "b.txt"}}, "有同名文件，请换个文件名"},
        {{{"FolderName", "sub"}, {"NewName", "b.txt"}}, "有同名文件夹，请换个文件夹名"},
        {{{"FileName", "a.txt"}, {"NewName", "x/y.txt"}}, "不能以"},
        {{{"FileName", "none.txt"}, {"NewName", "c.txt"}}, "找不到要更名的文件！"},
        {{{"FileName", "a.txt"}, {"NewName", "c.txt"}}, ""},
        {{{"FolderName", "sub"}, {"NewName", "新目录"}}, ""},
    };
    for (auto c : cases) {
        c.form["action"] = "rename";
        c.form["ThisDir"] = "/docs/";
        const std::string out = post(c.form);
        if (*c.message) {
            EXPECT_TRUE(has(out, c.message)) << c.message << out;
        } else {
            EXPECT_EQ(redirect(), "admin_filemanage.asp?path=/docs/") << out;
        }
    }
    EXPECT_EQ(host::read_file(www() / "docs/b.txt"), "b");
    EXPECT_EQ(host::read_file(www() / "docs/c.txt"), "a");
    EXPECT_FALSE(fs::exists(www() / "docs/a.txt"));
    EXPECT_TRUE(fs::is_directory(www() / "docs/新目录"));
}

TEST_P(FileManager, DeletesTheTickedEntriesOnly) {
    write("docs/a.txt", "a");
    write("docs/b.txt", "b");
    write("docs/sub/inner.txt", "i");
    write("docs/keep/k.txt", "k");
    // A link followed changes nothing.
    open("action=del&ThisDir=%2Fdocs%2F&FileId=a.txt");
    EXPECT_TRUE(fs::exists(www() / "docs/a.txt"));
    // Empty names (", ," or a blank) are skipped: never the folder itself.
    post({{"action", "del"}, {"ThisDir", "/docs/"}, {"FileId", "a.txt, , b.txt,"}, {"FolderId", " ,sub"}});
    EXPECT_EQ(redirect(), "admin_filemanage.asp?path=/docs/");
    EXPECT_FALSE(fs::exists(www() / "docs/a.txt"));
    EXPECT_FALSE(fs::exists(www() / "docs/b.txt"));
    EXPECT_FALSE(fs::exists(www() / "docs/sub"));
    EXPECT_TRUE(fs::exists(www() / "docs/keep/k.txt"));
    // Only blank names are posted, so nothing is deleted and keep/ survives.
    post({{"action", "del"}, {"ThisDir", "/docs/"}, {"FolderId", ""}, {"FileId", " "}});
    EXPECT_TRUE(fs::is_directory(www() / "docs/keep"));
}

TEST_P(FileManager, EditsTextFilesByteExact) {
    const std::string text = host::gbk_encode("<p>中文 & \"引号\"</p>\n\n第二行\n");
    write("docs/page.txt", text);
    const std::string out = open("action=edit&stype=edit&FileName=%2Fdocs%2Fpage.txt");
    EXPECT_TRUE(has(out, "在线编辑/docs/page.txt"));
    // The text is shown HTML-escaped inside the textarea, after a CR LF.
    EXPECT_TRUE(has(out, "id=FileText rows=20 style=\"width:100%\">\r\n&lt;p&gt;中文 &amp; &quot;引号&quot;&lt;/p&gt;"))
        << out;

    // Saved as posted, with the file's bare LF line ends.
    const std::string posted = "<p>改过 & \"引号\"</p>\r\n\r\n第二行\r\n";
    // The file had bare LF, so the posted CR LF line ends are stored as LF, in GBK.
    const std::string saved = post({{"FileName", "/docs/page.txt"}, {"html", posted}}, "action=edit&stype=save");
    EXPECT_TRUE(has(saved, "window.opener.location.reload()")) << saved;
    EXPECT_EQ(host::read_file(www() / "docs/page.txt"), host::gbk_encode("<p>改过 & \"引号\"</p>\n\n第二行\n"));

    // Only text files are offered; a followed link saves nothing.
    write("docs/pic.png", "\x89PNG\r\n\x1a\n");
    write("docs/data.txt", std::string("a\0b", 3));
    write("docs/bad.txt", "\xff\xfe");
    for (const char* name : {"pic.png", "data.txt", "bad.txt"}) {
        const std::string refused = open("action=edit&stype=edit&FileName=%2Fdocs%2F" + std::string(name));
        EXPECT_TRUE(has(refused, "不是可以在线编辑的文本文件")) << name;
        EXPECT_FALSE(has(refused, "FileText")) << name;
    }
    EXPECT_TRUE(has(open("action=edit&stype=edit&FileName=%2Fdocs%2Fgone.txt"), "发生错误，文件已经被删除或者损坏！"));
    // A save sent as a link leaves the binary file unchanged.
    open("action=edit&stype=save&FileName=%2Fdocs%2Fdata.txt&html=x");
    EXPECT_EQ(host::read_file(www() / "docs/data.txt"), std::string("a\0b", 3));
    // The listing offers no edit link for the PNG.
    EXPECT_FALSE(has(open("path=/docs/"), "FileName=%2Fdocs%2Fpic%2Epng"));
}

TEST_P(FileManager, AFailedSaveIsShown) {
    // The temporary file's name is longer than a name may be.
    const std::string name = std::string(240, 'n') + ".txt";
    write("docs/" + name, "old");
    const std::string out = post({{"FileName", "/docs/" + name}, {"html", "new"}}, "action=edit&stype=save");
    EXPECT_TRUE(has(out, "文件保存失败")) << out;
    EXPECT_FALSE(has(out, "reload()"));
    // The file still holds "old", so the failed save left the target untouched.
    EXPECT_EQ(host::read_file(www() / "docs" / name), "old");
}

// Pages, scripts and programs are never created or named by the manager,
// however their names are spelled; trailing dots and spaces are dropped
// before any check and before the name is used.
TEST_P(FileManager, NeverCreatesOrNamesActiveContent) {
    constexpr const char* kActive = "网页、脚本和程序文件";
    struct Name {
        const char* posted;
        const char* stored;   // nullptr: refused
        const char* refusal;  // for a refused name
    } names[] = {
        {"x.html", nullptr, kActive},   {"x.svg", nullptr, kActive},         {"x.html.", nullptr, kActive},
        {"x.HTML ", nullptr, kActive},  {"x.Js . .", nullptr, kActive},      {"x.txt.", "x.txt", nullptr},
        {"a.txt . ", "a.txt", nullptr}, {". . .", nullptr, "不能以“.”开头"},
    };
    struct Operation {
        std::map<std::string, std::string> form;
        const char* name_field;
    } operations[] = {
        {{{"action", "files"}}, "CreateName"},
        {{{"action", "folder"}}, "CreateName"},
        {{{"action", "rename"}, {"FileName", "src.txt"}}, "NewName"},
        {{{"action", "rename"}, {"FolderName", "sub"}}, "NewName"},
    };
    auto entries = [&] {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(www() / "docs")) found.insert(e.path().filename().string());
        return found;
    };
    const std::set<std::string> untouched = {"src.txt", "sub"};
    // Each name is tried with each of the four operations on a fresh docs/ holding src.txt and
    // sub. A refusal must leave exactly those two entries.
    for (const auto& n : names) {
        // op is copied so the fields set for one name do not carry into the next.
        for (auto op : operations) {
            fs::remove_all(www() / "docs");
            write("docs/src.txt", "src");
            fs::create_directories(www() / "docs/sub");
            op.form["ThisDir"] = "/docs/";
            op.form[op.name_field] = n.posted;
            const std::string out = post(op.form);
            const std::string what =
                op.form["action"] + " " + op.form["FileName"] + op.form["FolderName"] + " to \"" + n.posted + "\"";
            if (!n.stored) {
                EXPECT_TRUE(has(out, n.refusal)) << what << out;
                EXPECT_EQ(entries(), untouched) << what;
                continue;
            }
            EXPECT_EQ(redirect(), "admin_filemanage.asp?path=/docs/") << what << out;
            // A rename removes its source entry and a create keeps both. Either way the trimmed
            // name must appear.
            auto expected = untouched;
            if (!op.form["FileName"].empty()) expected.erase("src.txt");
            if (!op.form["FolderName"].empty()) expected.erase("sub");
            expected.insert(n.stored);
            EXPECT_EQ(entries(), expected) << what;
        }
    }
}

// An existing page may be listed, viewed and deleted, never written; an
// edit target loses its trailing dots and spaces like any other name.
TEST_P(FileManager, AnExistingPageIsViewedAndDeletedButNotSaved) {
    const std::string page = "<p>old</p>\n";
    write("docs/x.html", page);
    EXPECT_EQ(boxes(open("path=/docs/"), "FileID"), std::vector<std::string>{"x.html"});
    EXPECT_TRUE(has(open("action=edit&stype=edit&FileName=%2Fdocs%2Fx.html"), "&lt;p&gt;old&lt;/p&gt;"));
    // Trailing dots and spaces are dropped, so all three spellings reach x.html. Each is refused,
    // and the page keeps its old content.
    for (const char* target : {"/docs/x.html", "/docs/x.html.", "/docs/x.html . "}) {
        const std::string out =
            post({{"FileName", target}, {"html", "<script>alert(1)</script>"}}, "action=edit&stype=save");
        EXPECT_TRUE(has(out, "只能查看和删除，不能在线保存")) << target << out;
        EXPECT_FALSE(has(out, "reload()")) << target;
        EXPECT_EQ(host::read_file(www() / "docs/x.html"), page) << target;
    }

    write("docs/x.txt", "old");
    // The trailing dot is dropped before use, so the save goes to x.txt and no "x.txt." appears.
    const std::string saved = post({{"FileName", "/docs/x.txt."}, {"html", "new"}}, "action=edit&stype=save");
    EXPECT_TRUE(has(saved, "reload()")) << saved;
    EXPECT_EQ(host::read_file(www() / "docs/x.txt"), "new");
    EXPECT_FALSE(fs::exists(www() / "docs/x.txt."));

    // Deleting the page is allowed; only saving it is refused.
    post({{"action", "del"}, {"ThisDir", "/docs/"}, {"FileId", "x.html"}});
    EXPECT_EQ(redirect(), "admin_filemanage.asp?path=/docs/");
    EXPECT_FALSE(fs::exists(www() / "docs/x.html"));
}

ORVANE_ON_BOTH_ENGINES(FileManager);

}  // namespace
