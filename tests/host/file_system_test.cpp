/*
 * Tests for host::FileSystemObject, run in a fresh temporary folder per test. Text streams are
 * checked for the encoding and CRLF line ends they write, and for writes that only reach the
 * target name on Close or when the stream is dropped. Other tests cover folder listings and
 * recursive sizes, the runtime error number for each failure, the static path-name helpers, and
 * the same calls made by name through host::Dispatch.
 */
#include "host/file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

using host::FileSystemObject;
using host::Variant;
namespace fs = std::filesystem;

using testing_support::file_bytes;
using testing_support::write_bytes;

// Lists the names of the direct entries in the order directory_iterator yields, which is
// unspecified; callers compare it only where exactly one entry is expected.
std::vector<std::string> entry_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Each test gets its own TempDir, which at() joins names onto, and its own FileSystemObject.
class FileSystem : public ::testing::Test {
protected:
    fs::path at(std::string_view name) const { return dir.path() / name; }

    testing_support::TempDir dir;
    FileSystemObject fso;
};

TEST_F(FileSystem, TextFileIsWrittenAsGbkAndReadBack) {
    // The second argument false refuses to overwrite; the file does not exist yet, so creation
    // succeeds.
    auto out = fso.CreateTextFile(at("list.txt"), false);
    out->Write("中文");
    out->WriteLine(" 😀");
    out->WriteLine("end");
    out->Close();

    // Write adds no line end and WriteLine adds CRLF; the emoji is stored as the text &#128512;
    // and reads back as that text, not as the emoji.
    EXPECT_EQ(file_bytes(at("list.txt")), "\xD6\xD0\xCE\xC4 &#128512;\r\nend\r\n");
    auto in = fso.OpenTextFile(at("list.txt"));
    EXPECT_EQ(in->ReadAll(), "中文 &#128512;\r\nend\r\n");
    EXPECT_TRUE(in->AtEndOfStream());
}

TEST_F(FileSystem, TextFileAppearsWholeOnCloseWithNoTemporaryLeft) {
    auto out = fso.CreateTextFile(at("page.html"));
    out->WriteLine("<p>first half</p>");
    // While the stream is open, the target name does not exist yet.
    EXPECT_FALSE(fso.FileExists(at("page.html")));
    out->WriteLine("<p>second half</p>");
    out->Close();
    // After Close only the final file is in the folder; no staging file is left behind.
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"page.html"});
    EXPECT_EQ(file_bytes(at("page.html")), "<p>first half</p>\r\n<p>second half</p>\r\n");
}

TEST_F(FileSystem, TextFileLeftOpenIsPutInPlaceWhenDropped) {
    // The stream is a temporary dropped at the end of this statement without Close; dropping it
    // still puts the file in place.
    fso.CreateTextFile(at("a.txt"))->Write("kept");
    EXPECT_EQ(file_bytes(at("a.txt")), "kept");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST_F(FileSystem, CreateTextFileWithoutOverwriteKeepsAnExistingFile) {
    write_bytes(at("a.txt"), "old");
    // Without overwrite an existing file raises FileExists and is left untouched; with overwrite
    // true its content is replaced.
    EXPECT_EQ(host::ignore_errors([&] { fso.CreateTextFile(at("a.txt"), false); }), host::err::FileExists);
    EXPECT_EQ(file_bytes(at("a.txt")), "old");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"a.txt"});

    fso.CreateTextFile(at("a.txt"), true)->Write("new");
    EXPECT_EQ(file_bytes(at("a.txt")), "new");
}

TEST_F(FileSystem, ReadLineSplitsAtEveryKindOfLineEnd) {
    // The lines end in CRLF, LF, CR and nothing; each kind ends exactly one line.
    write_bytes(at("lines.txt"), "\xC8\xED\xBC\xFE\r\nb\nc\rlast");
    auto in = fso.OpenTextFile(at("lines.txt"), FileSystemObject::ForReading);
    std::vector<std::string> lines;
    while (!in->AtEndOfStream()) lines.push_back(in->ReadLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"软件", "b", "c", "last"}));
    // Once AtEndOfStream is true, a further ReadLine raises InputPastEnd.
    EXPECT_EQ(host::ignore_errors([&] { in->ReadLine(); }), host::TextStream::InputPastEnd);
}

TEST_F(FileSystem, ReadAndWriteStreamsRefuseTheOtherDirection) {
    write_bytes(at("a.txt"), "x");
    auto in = fso.OpenTextFile(at("a.txt"));
    auto out = fso.CreateTextFile(at("b.txt"));
    EXPECT_EQ(host::ignore_errors([&] { in->Write("y"); }), host::TextStream::BadFileMode);
    EXPECT_EQ(host::ignore_errors([&] { out->ReadAll(); }), host::TextStream::BadFileMode);
}

TEST_F(FileSystem, OpenTextFileForAppendingAndCreating) {
    write_bytes(at("log.txt"), "one\r\n");
    // ForAppending keeps the existing bytes and writes after them, in the same encoding and CRLF
    // ends as CreateTextFile.
    auto log = fso.OpenTextFile(at("log.txt"), FileSystemObject::ForAppending);
    log->WriteLine("二");
    log->Close();
    EXPECT_EQ(file_bytes(at("log.txt")), "one\r\n\xB6\xFE\r\n");

    // The third argument creates a missing file when opening for reading; the new file is empty,
    // so it is at end of stream at once.
    EXPECT_TRUE(fso.OpenTextFile(at("new.txt"), FileSystemObject::ForReading, true)->AtEndOfStream());
    EXPECT_TRUE(fso.FileExists(at("new.txt")));
}

TEST_F(FileSystem, GetFolderListsFilesSubfoldersAndSizes) {
    fs::create_directories(at("root/sub/deeper"));
    fs::create_directories(at("root/Empty"));
    write_bytes(at("root/b.bin"), "12345");
    write_bytes(at("root/A.txt"), "123");
    write_bytes(at("root/sub/c.txt"), "1234567");
    write_bytes(at("root/sub/deeper/d"), "12345678901");

    // The trailing slash is dropped: Name is "root" and Path equals the path without it.
    auto root = fso.GetFolder(at("root/"));
    EXPECT_EQ(root->Name(), "root");
    EXPECT_EQ(root->Path(), at("root").string());
    // Size counts the whole tree: 5+3+7+11 = 26, and for sub alone 7+11 = 18.
    EXPECT_EQ(root->Size(), 26);

    auto files = root->Files();
    // Files and SubFolders hold only direct children: two files, and the two folders Empty and
    // sub.
    ASSERT_EQ(files->Count(), 2);
    EXPECT_EQ(files->items()[0]->Name(), "A.txt");
    EXPECT_EQ(files->items()[1]->Name(), "b.bin");
    EXPECT_EQ(files->Item("b.bin")->Size(), 5);
    // Item lookup ignores case: "a.TXT" finds the file, which keeps its own name "A.txt".
    EXPECT_EQ(files->Item("a.TXT")->Name(), "A.txt");

    auto folders = root->SubFolders();
    ASSERT_EQ(folders->Count(), 2);
    EXPECT_EQ(folders->items()[0]->Name(), "Empty");
    EXPECT_EQ(folders->Item("sub")->Size(), 18);
    // Item returns a base pointer, so a cast to Folder is needed to reach SubFolders.
    auto sub = std::dynamic_pointer_cast<host::Folder>(folders->Item("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->SubFolders()->Count(), 1);
}

TEST_F(FileSystem, DateLastModifiedIsLocalTime) {
    write_bytes(at("dated.txt"), "x");
    std::tm local{};
    // tm_year counts from 1900, tm_mon from zero, and tm_isdst -1 lets mktime decide daylight
    // saving, so these are plain local wall-clock fields.
    local.tm_year = 2021 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // The time is set on the file through system_clock and then file_clock; DateLastModified must
    // give back the same local fields as text.
    fs::last_write_time(at("dated.txt"), std::chrono::file_clock::from_sys(when));

    EXPECT_EQ(fso.GetFile(at("dated.txt"))->DateLastModified().text(), "2021-05-06 07:08:09");
}

TEST_F(FileSystem, CreateAndDeleteFolders) {
    auto made = fso.CreateFolder(at("new"));
    EXPECT_EQ(made->Name(), "new");
    fs::create_directories(at("new/a/b"));
    write_bytes(at("new/a/b/f.txt"), "x");
    // DeleteFolder removes a folder that still holds subfolders and files.
    fso.DeleteFolder(at("new"));
    EXPECT_FALSE(fso.FolderExists(at("new")));
}

TEST_F(FileSystem, DeleteFileRespectsReadOnlyUnlessForced) {
    write_bytes(at("ro.txt"), "x");
    // With only owner_read the file is read-only: a plain DeleteFile raises PermissionDenied, and
    // force true deletes it.
    fs::permissions(at("ro.txt"), fs::perms::owner_read);
    EXPECT_EQ(host::ignore_errors([&] { fso.DeleteFile(at("ro.txt")); }), host::err::PermissionDenied);
    fso.DeleteFile(at("ro.txt"), true);
    EXPECT_FALSE(fso.FileExists(at("ro.txt")));
}

TEST_F(FileSystem, MovesAndCopies) {
    fs::create_directories(at("to"));
    fs::create_directories(at("tree/inner"));
    write_bytes(at("f.txt"), "data");
    write_bytes(at("tree/inner/g.txt"), "g");

    // A destination ending in a separator means "into this folder", so the file keeps its name.
    fso.MoveFile(at("f.txt"), at("to").string() + "/");  // into the folder
    EXPECT_EQ(file_bytes(at("to/f.txt")), "data");
    fso.CopyFile(at("to/f.txt"), at("copy.txt"));
    EXPECT_EQ(file_bytes(at("copy.txt")), "data");
    // MoveFolder carries the whole tree, and the source no longer exists afterwards.
    fso.MoveFolder(at("tree"), at("to/tree"));
    EXPECT_EQ(file_bytes(at("to/tree/inner/g.txt")), "g");
    EXPECT_FALSE(fso.FolderExists(at("tree")));
}

// One failure row: a label for the message, a step run against the fixture's FileSystemObject and
// folder, and the error number it must raise.
struct ErrorCase {
    const char* what;
    std::function<void(FileSystemObject&, const fs::path&)> step;
    long number;
};

TEST_F(FileSystem, FailuresRaiseTheRuntimeErrors) {
    fs::create_directories(at("folder"));
    write_bytes(at("file.txt"), "x");
    // Some numbers are not the obvious ones: DeleteFile on a folder gives FileNotFound, moving a
    // file onto itself gives FileExists, and CreateFolder does not create a missing parent.
    const ErrorCase cases[] = {
        {"DeleteFile missing", [](auto& f, auto& d) { f.DeleteFile(d / "none.txt"); }, host::err::FileNotFound},
        {"DeleteFile on folder", [](auto& f, auto& d) { f.DeleteFile(d / "folder"); }, host::err::FileNotFound},
        {"DeleteFolder missing", [](auto& f, auto& d) { f.DeleteFolder(d / "none"); }, host::err::PathNotFound},
        {"GetFolder missing", [](auto& f, auto& d) { f.GetFolder(d / "none"); }, host::err::PathNotFound},
        {"GetFile missing", [](auto& f, auto& d) { f.GetFile(d / "none.txt"); }, host::err::FileNotFound},
        {"CreateFolder no parent", [](auto& f, auto& d) { f.CreateFolder(d / "no/new"); }, host::err::PathNotFound},
        {"CreateFolder existing", [](auto& f, auto& d) { f.CreateFolder(d / "folder"); }, host::err::FileExists},
        {"OpenTextFile missing", [](auto& f, auto& d) { f.OpenTextFile(d / "none.txt"); }, host::err::FileNotFound},
        {"CreateTextFile no folder", [](auto& f, auto& d) { f.CreateTextFile(d / "no/a.txt"); },
         host::err::PathNotFound},
        {"MoveFile missing", [](auto& f, auto& d) { f.MoveFile(d / "none", d / "x"); }, host::err::FileNotFound},
        {"MoveFile onto file", [](auto& f, auto& d) { f.MoveFile(d / "file.txt", d / "file.txt"); },
         host::err::FileExists},
        {"MoveFolder missing", [](auto& f, auto& d) { f.MoveFolder(d / "none", d / "x"); }, host::err::PathNotFound},
        {"Files.Item missing", [](auto& f, auto& d) { f.GetFolder(d)->Files()->Item("none"); },
         host::err::FileNotFound},
        {"SubFolders.Item missing", [](auto& f, auto& d) { f.GetFolder(d)->SubFolders()->Item("none"); },
         host::err::PathNotFound},
        {"ReadAll of empty file",
         [](auto& f, auto& d) {
             // An empty file is made and closed first, so the error comes from ReadAll finding no
             // input, not from a missing file.
             f.CreateTextFile(d / "empty.txt")->Close();
             f.OpenTextFile(d / "empty.txt")->ReadAll();
         },
         host::TextStream::InputPastEnd},
    };
    // All rows share one folder; only the last row adds a file, so earlier rows see the setup
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(host::ignore_errors([&] { c.step(fso, dir.path()); }), c.number) << c.what;
}

struct NameCase {
    const char* path;
    const char* file_name;
    const char* base_name;
    const char* extension;
    const char* parent;
};

TEST(FileSystemNames, PathNameHelpers) {
    // Rows show the rules: a trailing slash is ignored, the extension follows the last dot,
    // backslash paths split too, a bare name has an empty parent, and "/" gives empty results.
    const NameCase cases[] = {
        {"/srv/site/soft/setup.v2.exe", "setup.v2.exe", "setup.v2", "exe", "/srv/site/soft"},
        {"/srv/site/soft/", "soft", "soft", "", "/srv/site"},
        {"/readme", "readme", "readme", "", "/"},
        {"C:\\Users\\me\\photo.jpg", "photo.jpg", "photo", "jpg", "C:\\Users\\me"},
        {"name.txt", "name.txt", "name", "txt", ""},
        {"/", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystemObject::GetFileName(c.path), c.file_name) << c.path;
        EXPECT_EQ(FileSystemObject::GetBaseName(c.path), c.base_name) << c.path;
        EXPECT_EQ(FileSystemObject::GetExtensionName(c.path), c.extension) << c.path;
        EXPECT_EQ(FileSystemObject::GetParentFolderName(c.path), c.parent) << c.path;
    }
    // BuildPath joins with exactly one separator, even when both sides carry one, and an empty
    // folder yields the name alone.
    EXPECT_EQ(FileSystemObject::BuildPath("/srv", "a.txt"), "/srv/a.txt");
    EXPECT_EQ(FileSystemObject::BuildPath("/srv/", "/a.txt"), "/srv/a.txt");
    EXPECT_EQ(FileSystemObject::BuildPath("", "a.txt"), "a.txt");
}

TEST_F(FileSystem, MembersByName) {
    auto fso_obj = std::make_shared<FileSystemObject>();
    host::Dispatch& f = *fso_obj;
    const std::string folder = at("web").string();
    // Calls by name ignore case ("close"), and results that are objects come back as Variants
    // holding a Dispatch.
    f.call("CreateFolder", {folder});
    const Variant out = f.call("CreateTextFile", {folder + "/index.html", false});
    out.object()->call("WriteLine", {"下载"});
    out.object()->call("close");
    EXPECT_EQ(f.call("FileExists", {folder + "/index.html"}), Variant(true));

    const Variant files = f.call("GetFolder", {folder}).object()->get("Files");
    EXPECT_EQ(files.object()->get("Count"), Variant(1));
    // Size 6 is two 2-byte GBK characters plus CRLF.
    EXPECT_EQ(files.object()->get("Item", {"index.html"}).object()->get("Size"), Variant(6));

    const Variant in = f.call("OpenTextFile", {folder + "/index.html", 1});
    // ReadLine strips the CRLF, after which the stream is at its end.
    EXPECT_EQ(in.object()->call("ReadLine"), Variant("下载"));
    EXPECT_EQ(in.object()->get("AtEndOfStream"), Variant(true));
    // GetExtensionName keeps the extension's case.
    EXPECT_EQ(f.call("GetExtensionName", {"a/b.ZIP"}), Variant("ZIP"));
    EXPECT_EQ(host::ignore_errors([&] { f.call("DeleteFolder", {folder + "/none"}); }), host::err::PathNotFound);
}

}  // namespace
