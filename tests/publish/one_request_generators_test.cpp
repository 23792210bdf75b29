// The generators that write their files in one request (home page, latest,
// recommended and hot lists): a file they cannot write is reported and the
// run does not claim success; the way back never starts a generator again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "publish/lists_fixture.h"

using testing_support::RequestBuilder;

namespace {

class OneRequestGenerators : public testing_support::ListsTest {
protected:
    // Static mode, a home file named home.html and one pictured, recommended record, so every
    // generator has rows to write.
    void SetUp() override {
        ListsTest::SetUp();
        // If the base fixture skipped the test, no settings or records are written.
        if (IsSkipped()) return;
        set_settings({{5, "0"}, {6, "home.html"}});
        add_soft(1, "一", "softimg = '/p.png', isCommend = 1");
    }
    struct Generator {
        const char* prog_id;
        const char* entry;
        const char* file;  // one of the files it writes, below the site root
        const char* success;
    };
    // For each generator: its object, its entry, one file it writes (relative to the site root,
    // home.html matching setting 6) and its success message.
    static constexpr Generator kGenerators[] = {
        {"OrvaneAsp.Create_SoftIndex", "Init_IndexHtml", "home.html", "生成下载首页成功!"},
        {"OrvaneAsp.Create_NewCommend", "Init_CreateLateNew", "Software/Latenew.html", "生成最近更新软件的HTML页完成!"},
        {"OrvaneAsp.Create_NewCommend", "Init_CreateCommend", "Software/Commend_1.html", "生成推荐软件的HTML页完成!"},
        {"OrvaneAsp.Create_NewCommend", "Init_CreateHotSoft", "Software/Hotsoft_1.html", "生成热门软件的HTML页完成!"},
    };
    // Referer is only sent when one is given, so the empty case has no header at all; the
    // generator runs under an admin session on a request to /admin/Create.asp.
    std::string run_with_referrer(const Generator& g, const std::string& referrer) {
        RequestBuilder req("/admin/Create.asp");
        if (!referrer.empty()) req.header("Referer", referrer);
        ctx = host.context(req, admin_session("admin", 1));
        host::run_page(*ctx, [&] { ctx->create_object(g.prog_id)->call(g.entry); });
        return host.output().text;
    }
};

// A directory at the target path makes the write fail. The report must name the file with a
// leading slash, count 1 unwritten file, and give neither success nor the 2-second move on to
// Create_Sorting.Asp. Removing the empty directory lets the next run succeed.
TEST_P(OneRequestGenerators, AFileThatCannotBeWrittenIsReportedInsteadOfSuccess) {
    for (const auto& g : kGenerators) {
        SCOPED_TRACE(g.entry);
        // A folder where the file should be: it cannot be written, whoever runs the test.
        std::filesystem::create_directories(host.www() / g.file);
        const std::string failed = generator(g.prog_id, g.entry);
        EXPECT_TRUE(has(failed, std::string("文件 [/") + g.file + "] 没有写入")) << failed;
        EXPECT_TRUE(has(failed, "生成没有完成：<font color=red>1</font> 个文件没有写入"));
        EXPECT_FALSE(has(failed, g.success));
        EXPECT_FALSE(has(failed, "url=Create_Sorting.Asp"));

        std::filesystem::remove(host.www() / g.file);
        const std::string done = generator(g.prog_id, g.entry);
        EXPECT_TRUE(has(done, g.success));
        EXPECT_FALSE(has(done, "没有写入"));
        EXPECT_TRUE(has(done, "content=\"2;url=Create_Sorting.Asp\""));
        EXPECT_TRUE(file_exists(g.file));
    }
}

// An empty referrer, or one naming a generator page (any letter case, even with a creating query),
// becomes Create_Sorting.Asp. Any other referrer is kept, with & written as &amp;.
TEST_P(OneRequestGenerators, TheWayBackNeverStartsAGenerator) {
    const struct {
        const char* referrer;
        const char* back;
    } cases[] = {
        {"", "Create_Sorting.Asp"},
        {"http://site/admin/Create_LateNew.asp", "Create_Sorting.Asp"},
        {"http://site/admin/create_index.ASP", "Create_Sorting.Asp"},
        {"http://site/admin/Create_SoftInfo.asp?action=Create&type=all", "Create_Sorting.Asp"},
        {"http://site/admin/Create_SoftInfo.asp?type=ok&num=3", "http://site/admin/Create_SoftInfo.asp?type=ok&amp;num=3"},
        {"http://site/admin/Admin_Main.asp", "http://site/admin/Admin_Main.asp"},
    };
    for (const auto& g : kGenerators) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(g.entry) + " " + c.referrer);
            EXPECT_TRUE(has(run_with_referrer(g, c.referrer), std::string("<a href='") + c.back + "'>返回上一页...</a>"));
        }
    }
}

// Temporary files are made beside the home file and the latest file and dated an hour back. A run
// of the generator that writes into each folder must delete them.
TEST_P(OneRequestGenerators, ARunRemovesTemporaryFilesAnInterruptedWriteLeft) {
    const auto stale = host.www() / "Software" / ".Latenew.html.0123456789abcdef.tmp";
    const auto stale_home = host.www() / ".home.html.0123456789abcdef.tmp";
    for (const auto& f : {stale, stale_home}) {
        std::ofstream(f) << "half a page";
        std::filesystem::last_write_time(f, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    generator("OrvaneAsp.Create_NewCommend", "Init_CreateLateNew");
    EXPECT_FALSE(std::filesystem::exists(stale));
    generator("OrvaneAsp.Create_SoftIndex", "Init_IndexHtml");
    EXPECT_FALSE(std::filesystem::exists(stale_home));
}

ORVANE_ON_BOTH_ENGINES(OneRequestGenerators);

}  // namespace
