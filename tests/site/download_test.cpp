/*
 * Exercises the download redirect and the screenshot page against two software rows, a server tree
 * and six download addresses built in SetUp. A request names an address by id and, for a path on a
 * server group, the server by downid; the page then counts the hit and redirects, or shows a
 * message and leaves the counters alone. The counters helper reads the four hit counts as one
 * comma-joined string.
 */
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {
class DownloadPage : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, PreviewImg) values (1, '工具', '1.0', "
            "'http://img.example/a.png?x=1&y=\"2\"')");
        // Record 2 is locked, giving the recycle-bin case below.
        sql("insert into OV_SoftInfo (softid, SoftName, isLock) values (2, '回收站里的', 1)");
        // Server group 1 with one download path; group 3 is another group's path.
        sql("insert into OV_ServerSite (serverid, ServerName, ServerUrl, rootid, depth) values (1, '电信', '', 1, 0)");
        sql("insert into OV_ServerSite (serverid, ServerName, ServerUrl, rootid, depth) values "
            "(2, '电信一', 'http://mirror.example/soft/', 1, 1)");
        sql("insert into OV_ServerSite (serverid, ServerName, ServerUrl, rootid, depth) values "
            "(4, '网通一', 'http://other.example/', 3, 1)");
        add_address(1, 1, 0, "http://files.example/tool.zip");
        add_address(2, 1, 1, "/tools/tool 1.zip");
        add_address(3, 1, 0, "javascript:alert(1)");
        add_address(4, 2, 0, "http://files.example/old.zip");
        add_address(5, 1, 0, "/UploadFile/tool.zip");  // an uploaded file of this site
        add_address(6, 1, 0, "//elsewhere.example/x.zip");
    }
    void add_address(int id, int softid, int serverid, const std::string& address) {
        sql("insert into OV_SoftSite (ID, SoftID, serverid, SiteName, DownSite) values (" + std::to_string(id) + ", " +
            std::to_string(softid) + ", " + std::to_string(serverid) + ", '下载地址', '" + address + "')");
    }
    std::string download(const std::string& query) {
        return run_page("OrvaneSite.Download", RequestBuilder("/download.asp").query(query));
    }
    std::string counters() {
        auto rs = connect()->Execute("select Hits, DayHits, WeekHits, MonthHits from OV_SoftInfo where softid = 1");
        // ADO GetString in clip format with "," between columns and no row delimiter joins the
        // single row, for example "0,0,0,0".
        return rs->GetString(2, -1, ",", "", "");
    }
};
}  // namespace

TEST_P(DownloadPage, CountsAndSendsTheBrowserToTheFile) {
    struct Case {
        const char* query;
        const char* target;
    } cases[] = {
        {"id=1&downid=0", "http://files.example/tool.zip"},
        {"id=2&downid=2", "http://mirror.example/soft/tools/tool%201.zip"},
        {"id=5&downid=0", "/UploadFile/tool.zip"},
    };
    for (const auto& c : cases) {
        download(c.query);
        EXPECT_EQ(redirect(), c.target) << c.query;
    }
    // All three successful addresses belong to record 1, so each counter rose by 3.
    EXPECT_EQ(counters(), "3,3,3,3");
    download("id=6&downid=0");  // another host without a scheme is not this site
    EXPECT_EQ(redirect(), "");
}

TEST_P(DownloadPage, PeriodCountersStartAgainInANewPeriod) {
    // A last-hit time long past puts day, week and month in new periods.
    sql("update OV_SoftInfo set Hits = 10, DayHits = 3, WeekHits = 5, MonthHits = 7, HitsTime = '2001-02-03 04:05:06' "
        "where softid = 1");
    download("id=1&downid=0");
    // Hits goes on from 10 to 11 while the period counters restart at 1; the next download adds
    // one to all four.
    EXPECT_EQ(counters(), "11,1,1,1");
    download("id=1&downid=0");
    EXPECT_EQ(counters(), "12,2,2,2");
}

TEST_P(DownloadPage, AnswersWithAPageWhenThereIsNothingToSendTo) {
    struct Case {
        const char* query;
        const char* message;
    } cases[] = {
        {"", "没有指定下载地址"},
        {"id=abc", "没有指定下载地址"},
        {"id=1%20or%201=1", "没有指定下载地址"},
        {"id=99", "找不到这个下载地址"},
        {"id=4&downid=0", "这个软件不存在或已被删除"},  // the software is in the recycle bin
        {"id=2&downid=4", "找不到这个下载服务器"},      // a path of another group
        {"id=2", "找不到这个下载服务器"},
        {"id=3&downid=0", "这个下载地址无效"},
    };
    for (const auto& c : cases) {
        const std::string out = download(c.query);
        EXPECT_TRUE(redirect().empty()) << c.query;
        EXPECT_TRUE(has(out, c.message)) << c.query << "\n" << out;
    }
    // No refused request was counted.
    EXPECT_EQ(counters(), "0,0,0,0");
}

TEST_P(DownloadPage, ScreenshotPageShowsTheEscapedImage) {
    struct Case {
        const char* query;
        const char* expected;
    } cases[] = {
        {"SoftID=1", "<img src=\"http://img.example/a.png?x=1&amp;y=&quot;2&quot;\" border=0 alt=\"工具 1.0\">"},
        {"SoftID=2", "找不到这个软件"},
        {"SoftID=x", "没有指定要查看的软件"},
    };
    for (const auto& c : cases) {
        const std::string out = run_page("OrvaneSite.PreviewImg", RequestBuilder("/PreviewImg.asp").query(c.query));
        EXPECT_TRUE(has(out, c.expected)) << c.query << "\n" << out;
    }
    // A javascript: image address is treated as no image at all.
    sql("update OV_SoftInfo set PreviewImg = 'javascript:alert(1)' where softid = 1");
    const std::string out = run_page("OrvaneSite.PreviewImg", RequestBuilder("/PreviewImg.asp").query("SoftID=1"));
    EXPECT_TRUE(has(out, "这个软件还没有预览图片")) << out;
}

ORVANE_ON_BOTH_ENGINES(DownloadPage);
