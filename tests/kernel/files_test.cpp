/*
 * Exercises the kernel's file and component helpers: random passwords, the verification code and
 * its one-time check, component probing, page-ending checks, text files written in GBK, folder
 * creation, and the temporary files of the atomic writer. KernelFiles builds a TestHost, a context
 * for /soft/index.asp and a kernel whose file component and SetupDir are set, with /soft created
 * under the web root. SparseHost offers a registry without the stream object, so the fallbacks
 * that need that object missing can be reached. Paths passed to the kernel are site paths resolved
 * under the web root.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "host/file_io.h"
#include "host/file_system.h"
#include "host/memory_host.h"
#include "kernel/download_cls.h"
#include "site/site_registry.h"
#include "support/test_host.h"

using host::Variant;
using orvane::DownLoad_Cls;
using testing_support::RequestBuilder;
using testing_support::TempDir;
using testing_support::TestHost;

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing file yields an empty string.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The error the first failing component throws. IsObjectFSO still reports that component as
// present.
constexpr long kComponentStartFailed = -2147352567L;

// A host whose registry has the library and only the objects a test names:
// no stream object, a file object, and two components that fail to start.
class SparseHost {
public:
    // dir_ is declared before host_, so it is built first and its path is ready when host_ is
    // constructed from it.
    SparseHost() : host_(dir_.path(), registry()) {}
    std::shared_ptr<host::Context> context(const RequestBuilder& req = RequestBuilder("/soft/index.asp"),
                                           std::shared_ptr<host::Session> session = nullptr) {
        return host_.context(req, std::move(session));
    }

private:
    static const host::Registry& registry() {
        // Built once in a function-local static and shared by every SparseHost.
        static const host::Registry r = [] {
            host::Registry reg;
            site::register_library(reg);
            reg.add("Scripting.FileSystemObject",
                    [](const std::shared_ptr<host::Context>&) { return std::make_shared<host::FileSystemObject>(); });
            reg.add("Test.StartsWithException", [](const std::shared_ptr<host::Context>&) -> std::shared_ptr<host::Dispatch> {
                throw host::ComError(kComponentStartFailed, "Test", "exception while starting");
            });
            reg.add("Test.Broken", [](const std::shared_ptr<host::Context>&) -> std::shared_ptr<host::Dispatch> {
                throw host::ComError(host::err::InvalidCall, "Test", "broken");
            });
            return reg;
        }();
        return r;
    }
    TempDir dir_;
    host::MemoryHost host_;
};

// Members are set up in declaration order: t, then ctx from t, then k from ctx. The constructor
// body runs only after all three exist.
class KernelFiles : public ::testing::Test {
protected:
    KernelFiles() {
        k->Script_FSO = "Scripting.FileSystemObject";
        k->SetupDir = "/soft/";
        fs::create_directories(t.www() / "soft");
    }
    TestHost t;
    std::shared_ptr<host::Context> ctx = t.context(RequestBuilder("/soft/index.asp"));
    std::shared_ptr<DownLoad_Cls> k = std::make_shared<DownLoad_Cls>(ctx);
};

}  // namespace

TEST_F(KernelFiles, CreatepassMixesLettersAndDigits) {
    const std::string first = k->Createpass();
    // 16 characters long, and two calls in a row differ.
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, k->Createpass());

    // Over many characters about half are digits and a quarter each letters.
    std::size_t upper = 0, digits = 0, lower = 0, total = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string pass = k->Createpass();
        ASSERT_EQ(pass.size(), 16u);
        for (unsigned char c : pass) {
            ASSERT_TRUE(std::isalnum(c)) << pass;
            upper += std::isupper(c) ? 1 : 0;
            digits += std::isdigit(c) ? 1 : 0;
            lower += std::islower(c) ? 1 : 0;
            ++total;
        }
    }
    EXPECT_NEAR(static_cast<double>(digits) / total, 0.5, 0.08);
    EXPECT_NEAR(static_cast<double>(upper) / total, 0.25, 0.08);
    EXPECT_NEAR(static_cast<double>(lower) / total, 0.25, 0.08);
}

TEST_F(KernelFiles, GetCodeIsTheImageWhenTheStreamObjectExists) {
    // When the stream object exists, the code is an image tag under SetupDir, and no code is
    // stored in the session.
    EXPECT_EQ(k->GetCode().text(), "<img src=\"/soft/Getcode.asp\">");
    EXPECT_TRUE(ctx->session()("GetCode").is_empty());
}

// Without the stream object, GetCode returns a four-digit number and stores it in the session,
// where posting the same number as CodeStr passes the check.
TEST(KernelFilesSparse, GetCodeFallsBackToASessionCode) {
    SparseHost h;
    auto session = std::make_shared<host::Session>();
    const Variant code = std::make_shared<DownLoad_Cls>(h.context(RequestBuilder("/soft/index.asp"), session))->GetCode();
    EXPECT_GE(code.to_long(), 1000);
    EXPECT_LE(code.to_long(), 9999);
    EXPECT_EQ((*session)("GetCode").text(), code.text());

    auto check = std::make_shared<DownLoad_Cls>(
        h.context(RequestBuilder("/soft/check.asp").form("CodeStr=" + code.text()), session));
    EXPECT_TRUE(check->IsValidCode());
}

TEST_F(KernelFiles, IsValidCodeIsGoodForOneCheck) {
    struct Case {
        const char* posted;
        const char* stored;
        bool first, second;
    } cases[] = {
        {"CodeStr=+1234+", "1234", true, false},
        {"CodeStr=4321", "1234", false, false},
        {"CodeStr=", "", false, false},
    };
    for (const auto& c : cases) {
        auto session = std::make_shared<host::Session>();
        session->set("GetCode", Variant(c.stored));
        auto kernel = std::make_shared<DownLoad_Cls>(t.context(RequestBuilder("/soft/check.asp").form(c.posted), session));
        EXPECT_EQ(kernel->IsValidCode(), c.first) << c.posted;
        EXPECT_EQ(kernel->IsValidCode(), c.second) << c.posted;
        EXPECT_TRUE((*session)("GetCode").is_empty());
    }
}

TEST(KernelFilesSparse, IsObjectFSO) {
    SparseHost h;
    auto k = std::make_shared<DownLoad_Cls>(h.context());
    EXPECT_TRUE(k->IsObjectFSO("Scripting.FileSystemObject"));
    EXPECT_TRUE(k->IsObjectFSO("scripting.filesystemobject"));
    // A component that throws the start-failure error counts as installed. One that throws
    // InvalidCall, one that is not registered and an empty name do not.
    EXPECT_TRUE(k->IsObjectFSO("Test.StartsWithException"));  // exists, failed while starting
    EXPECT_FALSE(k->IsObjectFSO("Test.Broken"));
    EXPECT_FALSE(k->IsObjectFSO("ADODB.Stream"));
    EXPECT_FALSE(k->IsObjectFSO(""));
}

TEST_F(KernelFiles, CheckFsoRedirectsAndEndsThePageWithoutTheComponent) {
    k->Script_FSO = "Missing.FileSystemObject";
    bool after = false;
    // run_page runs the body as a page, so ending the page stops the body early; after shows
    // whether CheckFso returned.
    host::run_page(*ctx, [&] {
        k->CheckFso();
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_TRUE(ctx->response().ended());
    // The redirect goes to the admin error page under SetupDir, and the message names the
    // component that was looked for.
    EXPECT_EQ(ctx->response().redirect_url(),
              "/soft/admin/showerr.asp?Message=<li><font color=red>对不起!你的服务器不支持 "
              "FSO(Scripting.FileSystemObject)；不能使用本程序</li> ");
}

TEST_F(KernelFiles, CheckFsoLetsThePageGoOnWithTheComponent) {
    bool after = false;
    host::run_page(*ctx, [&] {
        k->CheckFso();
        after = true;
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(ctx->response().redirect_url(), "");
}

TEST_F(KernelFiles, CreateNewFilesWritesGbkLines) {
    k->CreateNewFiles("/soft/a.html", "old");
    k->CreateNewFiles("/soft/a.html", "\u4E2D\u6587 ok");  // overwrites
    // The second write replaces the first. The two Chinese characters become four GBK bytes, and
    // each write ends with CRLF.
    EXPECT_EQ(file_bytes(t.www() / "soft" / "a.html"), "\xD6\xD0\xCE\xC4 ok\r\n");

    k->CreateNewFiles("b.html", "x");  // relative to the running page's folder
    EXPECT_EQ(file_bytes(t.www() / "soft" / "b.html"), "x\r\n");
}

TEST_F(KernelFiles, CreateNewFilesIgnoresFailures) {
    // Paths that climb out of the web root, and folders that do not exist, are dropped without an
    // exception and create nothing.
    EXPECT_NO_THROW(k->CreateNewFiles("/../../outside.txt", "x"));
    EXPECT_FALSE(fs::exists(t.www().parent_path() / "outside.txt"));
    EXPECT_FALSE(fs::exists(t.www().parent_path().parent_path() / "outside.txt"));

    EXPECT_NO_THROW(k->CreateNewFiles("/missing/a.html", "x"));  // no such folder
    EXPECT_FALSE(fs::exists(t.www() / "missing"));
}

TEST_F(KernelFiles, CreateNewFilesStopsThePageWithoutTheComponent) {
    k->Script_FSO = "Missing.FileSystemObject";
    // Without the file component, both calls end the page by throwing host::PageEnd before
    // anything is written.
    EXPECT_THROW(k->CreateNewFiles("/soft/a.html", "x"), host::PageEnd);
    EXPECT_FALSE(fs::exists(t.www() / "soft" / "a.html"));
    EXPECT_THROW(k->CreateNewFolder("/soft/new"), host::PageEnd);
    EXPECT_FALSE(fs::exists(t.www() / "soft" / "new"));
}

TEST_F(KernelFiles, WriteTextFileTellsWhetherTheFileWasWritten) {
    EXPECT_TRUE(k->write_text_file("/soft/a.html", "x"));
    // A folder with the file's name makes the final replacement fail.
    fs::create_directories(t.www() / "soft" / "folder.html");  // a folder in the file's place
    const struct {
        const char* path;
    } failing[] = {{"/soft/folder.html"}, {"/missing/a.html"}, {"/../../outside.txt"}};
    for (const auto& c : failing) EXPECT_FALSE(k->write_text_file(c.path, "x")) << c.path;
    // Nothing is left beside the files that could not be written.
    for (const auto& e : fs::directory_iterator(t.www() / "soft"))
        EXPECT_FALSE(host::is_temp_file_name(e.path().filename().string())) << e.path();
}

// The writer compares the new content with the file. Identical content leaves the file alone, with
// the same inode and time, while any difference replaces it. The text is written in two pieces to
// show that the parts are joined before the comparison.
TEST(TempFiles, AnUnchangedFileIsLeftAsItIsAndAChangedOneReplaced) {
    TempDir dir;
    const fs::path page = dir.path() / "page.html";
    auto write = [&](const std::string& text) {
        host::AtomicFileWriter writer(page, true);
        writer.write(text.substr(0, 3));
        writer.write(text.substr(3));
    };
    auto inode = [&] {
        struct stat st {};
        ::stat(page.c_str(), &st);
        return st.st_ino;
    };
    write("<html>same</html>");
    const auto first_inode = inode();
    // The time is moved back an hour so that a rewrite shows up even on file systems with coarse
    // timestamps.
    const auto first_time = fs::last_write_time(page) - std::chrono::hours(1);
    fs::last_write_time(page, first_time);
    write("<html>same</html>");
    EXPECT_EQ(inode(), first_inode);
    EXPECT_EQ(fs::last_write_time(page), first_time);
    for (const std::string changed : {"<html>other</html>", "<html>same</html>!"}) {
        write(changed);
        EXPECT_NE(fs::last_write_time(page), first_time) << changed;
        std::ifstream in(page, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), changed);
        fs::last_write_time(page, first_time);
    }
    // Nothing is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(TempFiles, TheWriterNamesItsTemporaryFileByThePattern) {
    TempDir dir;
    std::string seen;
    {
        host::AtomicFileWriter writer(dir.path() / "page.html", true);
        // Going past kMemoryLimit forces the writer to spill to disk, so its temporary file is
        // visible while the writer is still open.
        writer.write(std::string(host::AtomicFileWriter::kMemoryLimit + 1, 'x'));  // past memory: on disk
        for (const auto& e : fs::directory_iterator(dir.path())) seen = e.path().filename().string();
    }
    EXPECT_TRUE(host::is_temp_file_name(seen)) << seen;
    const struct {
        const char* name;
        bool temp;
    } cases[] = {
        {".page.html.0123456789abcdef.tmp", true}, {".a.0000000000000000.tmp", true},
        {"page.html.0123456789abcdef.tmp", false}, {"..0123456789abcdef.tmp", false},
        {".page.html.0123456789ABCDEF.tmp", false}, {".page.html.0123456789abcde.tmp", false},
        {".page.html.0123456789abcdef.TMP", false}, {".page.html-0123456789abcdef.tmp", false},
        {"notes.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host::is_temp_file_name(c.name), c.temp) << c.name;
}

// Only files named by the temporary pattern and already old are removed. A fresh one may belong to
// a write still in progress, other names are kept whatever their age, and subfolders are not
// searched.
TEST_F(KernelFiles, RemoveStaleTempFilesTakesOnlyOldTemporaryFiles) {
    const fs::path soft = t.www() / "soft";
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".a.html.0123456789abcdef.tmp", true, true},
        {".b.html.fedcba9876543210.tmp", false, false},  // a write may be under way
        {"keep.tmp", true, false},
        {"a.html", true, false},
    };
    for (const auto& c : cases) {
        std::ofstream(soft / c.name) << "x";
        if (c.old) fs::last_write_time(soft / c.name, hour_ago);
    }
    fs::create_directories(soft / "sub");
    std::ofstream(soft / "sub" / ".c.html.0123456789abcdef.tmp") << "x";
    fs::last_write_time(soft / "sub" / ".c.html.0123456789abcdef.tmp", hour_ago);

    k->remove_stale_temp_files("/soft/");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(soft / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(soft / "sub" / ".c.html.0123456789abcdef.tmp"));  // only the folder itself
    // A missing folder, or one outside the web root, is not an error.
    EXPECT_NO_THROW(k->remove_stale_temp_files("/missing/"));
    EXPECT_NO_THROW(k->remove_stale_temp_files("/../../"));
}

// Only one level is made: an existing folder is no error, a missing parent is not created, and a
// path that climbs out of the web root creates nothing.
TEST_F(KernelFiles, CreateNewFolderMakesOneLevel) {
    k->CreateNewFolder("/soft/new");
    EXPECT_TRUE(fs::is_directory(t.www() / "soft" / "new"));
    EXPECT_NO_THROW(k->CreateNewFolder("/soft/new"));  // already there

    EXPECT_NO_THROW(k->CreateNewFolder("/soft/a/b"));  // parent missing
    EXPECT_FALSE(fs::exists(t.www() / "soft" / "a"));

    EXPECT_NO_THROW(k->CreateNewFolder("/../../escaped"));
    EXPECT_FALSE(fs::exists(t.www().parent_path() / "escaped"));
}

TEST_F(KernelFiles, ByNameCalls) {
    // call dispatches by method name with Variant arguments and returns the result as a Variant.
    k->call("CreateNewFiles", {Variant("/soft/c.html"), Variant("c")});
    EXPECT_EQ(file_bytes(t.www() / "soft" / "c.html"), "c\r\n");
    k->call("CreateNewFolder", {Variant("/soft/d")});
    EXPECT_TRUE(fs::is_directory(t.www() / "soft" / "d"));
    EXPECT_EQ(k->call("IsObjectFSO", {Variant("Scripting.FileSystemObject")}), Variant(true));
    EXPECT_EQ(k->call("Createpass").text().size(), 16u);
}
