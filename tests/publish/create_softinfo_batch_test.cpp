// The generator page of the software detail pages: slices, selections,
// refusals and the result page.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "publish/softinfo_fixture.h"
#include "support/recorded_run.h"

using testing_support::RequestBuilder;

namespace {

// Adds two helpers to the shared software fixture: bulk records that all start pending, and the
// number of records still pending.
class SoftInfoBatch : public testing_support::SoftInfoTest {
protected:
    // Ids run from 1 to count, each record in category 1, named by its id and with isUpdate set to
    // 1; a count of 0 adds nothing.
    void add_many(int count) {
        for (int id = 1; id <= count; ++id) add_soft(id, "软件" + std::to_string(id), 1, "isUpdate", "1");
    }
    // Returns the count as text, so tests compare it with strings such as "0".
    std::string pending() { return value("select count(*) from OV_SoftInfo where isUpdate = 1"); }
};

// A full run follows every refresh until the result page and reports how many requests it took.
TEST_P(SoftInfoBatch, RunsInSlicesOf150AndReportsTheTotal) {
    // The request that writes the last page goes to the result page itself.
    struct Case {
        int records;
        int requests;
    } cases[] = {{0, 1}, {1, 1}, {150, 1}, {151, 2}, {300, 2}};
    for (const auto& c : cases) {
        // Each case must start from exactly c.records rows; without the delete, records from the
        // earlier cases would add up.
        sql("delete from OV_SoftInfo");
        add_many(c.records);
        const auto run = run_all("action=Create&type=all");
        EXPECT_EQ(run.requests, c.requests) << c.records;
        EXPECT_EQ(result_count(run), std::to_string(c.records)) << c.records;
        // After a complete run, no record is left flagged for update.
        EXPECT_EQ(pending(), "0") << c.records;
        // page_file(1, c.records) is the page of the highest id, so it exists only when at least
        // one record was added.
        EXPECT_EQ(std::filesystem::exists(page_file(1, c.records)), c.records > 0) << c.records;
    }
}

TEST_P(SoftInfoBatch, ContinuationCarriesTheRunState) {
    add_many(151);
    // generator runs a single request and does not follow the refresh, so the first slice can be
    // inspected on its own.
    const std::string first = generator("action=Create&type=all");
    EXPECT_TRUE(has(first, "正在生成软件下载页的HTML文件,请稍候......"));
    // The first slice starts at the highest id; the second request below writes only id 1.
    EXPECT_TRUE(has(first, "生成软件 [软件151  1.0] 完成。"));
    const std::string url = refresh_url(first);
    // Every form field is repeated in the continuation, the empty ones included. num=150 is the
    // number of pages written so far.
    EXPECT_TRUE(url.starts_with("?action=Create&type=all&seid=&StartID=&EndID=&update=&newnum=&datYear=&datMonth="
                                "&datDay=&num=150&D="))
        << url;
    // The next request carries the form token: following it starts work.
    EXPECT_NE(url.find("&p=2&lastid=2&ov_token="), std::string::npos) << url;
    // The first slice's page refreshes after one second.
    EXPECT_TRUE(has(first, "content=\"1;url=?action=Create"));

    // substr(1) drops the leading "?" so the query string can be passed as a request.
    const std::string second = generator(url.substr(1));
    EXPECT_TRUE(has(second, "生成软件 [软件1  1.0] 完成。"));
    // lastid=2 was the last id the first slice wrote, so the second slice takes only the ids below
    // it.
    EXPECT_FALSE(has(second, "[软件2  1.0]"));
    // The last slice refreshes to the result page after two seconds and carries the run's total of
    // 151.
    EXPECT_TRUE(has(second, "content=\"2;url=?type=ok&num=151&D=")) << second;
}

TEST_P(SoftInfoBatch, ProgressCountsAgainstTheWholeRun) {
    add_many(151);
    // The "update" selection shrinks as pages are written; the run keeps its first count.
    const auto run = run_all("action=Create", "type=update");
    // 151 records give two progress pages: 150 on the first and 1 on the second.
    ASSERT_EQ(run.pages.size(), 2u);
    const std::string& first = run.pages[0];
    const std::string& last = run.pages[1];
    EXPECT_TRUE(has(first, "<span id=txt3 name=txt3></span>"));
    // The bar is 400 wide at 100 percent. The first of 151 records gives 1/151 = 0.66 percent and
    // a width of 2, because 2.65 loses its fraction.
    EXPECT_TRUE(has(first, "img2.width=2;txt2.innerHTML=\"完成进度：0.66\";txt3.innerHTML=\"　　共有软件 <B><font "
                           "color=RED>151</font></B> 个 　正在生成第 1 个\""));
    // After 150 of 151 records the first page stands at 150/151 = 99.34 percent.
    EXPECT_TRUE(has(first, "txt2.innerHTML=\"完成进度：99.34\""));
    // No value starting with 100 appears on the first page, because the run is still one record
    // short.
    EXPECT_FALSE(has(first, "txt2.innerHTML=\"100"));
    // The last record is number 151 of the 151 counted at the start. That gives 100.00 percent and
    // the full width of 400.
    EXPECT_TRUE(has(last, "img2.width=400;txt2.innerHTML=\"完成进度：100.00\";txt3.innerHTML=\"　　共有软件 <B><font "
                          "color=RED>151</font></B> 个 　正在生成第 151 个\""));
    EXPECT_TRUE(has(last, "txt3.innerHTML=\"　　处理完毕，共 151 个\""));
    EXPECT_EQ(result_count(run), "151");
}

TEST_P(SoftInfoBatch, SelectionsTakeTheirRecords) {
    // Dates are built from day serials: one three days back and one forty days back. full_text
    // gives the form stored in SoftTime.
    const std::string three_days_ago = (host::Date{host::Date::now().serial - 3}).full_text();
    const std::string other_day = (host::Date{host::Date::now().serial - 40}).full_text();
    const auto day = host::Date{host::Date::now().serial - 3}.parts();
    // Records 2 and 5 get the date three days back and the others the older date. Odd ids start
    // pending.
    for (int id = 1; id <= 6; ++id)
        add_soft(id, "软件" + std::to_string(id), 1, "SoftTime, isUpdate",
                 "'" + (id == 2 || id == 5 ? three_days_ago : other_day) + "', " + (id % 2 ? "1" : "0"));
    // Moving record 3 far into the future makes it the newest by time for the "new" selection.
    sql("update OV_SoftInfo set SoftTime = '2030-01-01 00:00:00' where softid = 3");
    // The date form names the same day as three_days_ago, so only records 2 and 5 match it.
    const std::string date_form = "datYear=" + std::to_string(day.year) + "&datMonth=" + std::to_string(day.month) +
                                  "&datDay=" + std::to_string(day.day);
    struct Case {
        // Passed to configure_site; the date selection must pick the same records under both
        // values.
        int flavour;
        const char* query;
        std::string form;
        // The expected page ids as written_ids(1, 6) lists them, comma-separated.
        const char* ids;
    } cases[] = {
        {0, "action=Create&type=date", date_form, "5,2"},
        {1, "action=Create&type=date", date_form, "5,2"},
        {0, "action=Create&type=new", "newnum=2", "5,3"},
        {0, "action=Create&type=seid", "StartID=2&EndID=4", "4,3,2"},
        {0, "action=Create&type=seid", "StartID=4&EndID=4", "4"},
        {0, "action=Create", "type=update", "5,3,1"},
        {0, "action=Create", "type=all", "6,5,4,3,2,1"},
    };
    for (const auto& c : cases) {
        // The category folder is removed so that pages from the earlier cases are not counted
        // again.
        std::filesystem::remove_all(host.www() / "Software" / "Catalog1");
        // Each run clears the flags it handles, so they are reset before every case. Odd ids are
        // pending again, which is why "update" expects 5,3,1.
        sql("update OV_SoftInfo set isUpdate = softid % 2");
        configure_site(c.flavour);
        const auto run = run_all(c.query, c.form);
        EXPECT_EQ(written_ids(1, 6), c.ids) << c.query << " " << c.form << " flavour " << c.flavour;
        // The reported total equals the number of pages written: newnum=2 gives two, and
        // StartID=EndID=4 gives one.
        EXPECT_EQ(result_count(run), std::to_string(host::split(c.ids, ",").size())) << c.query << " " << c.form;
    }
}

// Of 320 records every fifth id is not pending, so 320 - 64 = 256 are pending. That is more than
// 150, which is why the run takes two requests.
TEST_P(SoftInfoBatch, UpdateSelectionWritesEveryPendingRecordAcrossSlices) {
    for (int id = 1; id <= 320; ++id) add_soft(id, "软件" + std::to_string(id), 1, "isUpdate", id % 5 ? "1" : "0");
    sql("update OV_SoftInfo set isLock = 1 where softid = 201");  // pending, but in the recycle bin
    const auto run = run_all("action=Create", "type=update");
    EXPECT_EQ(run.requests, 2);
    EXPECT_EQ(result_count(run), "255");  // 256 pending, one of them gets no page
    // The recycle bin's record is left out once: its page is not public.
    EXPECT_EQ(pending(), "0");
    // Record 201 is pending but locked, so no page is written; record 5 was never pending; record
    // 1 is an ordinary pending record.
    EXPECT_FALSE(std::filesystem::exists(page_file(1, 201)));
    EXPECT_FALSE(std::filesystem::exists(page_file(1, 5)));
    EXPECT_TRUE(std::filesystem::exists(page_file(1, 1)));
}

// Three records: an ordinary one, one in the recycle bin, and one whose category 99 does not
// exist.
TEST_P(SoftInfoBatch, ARecordWithoutPageIsReportedInItsLineAndNotCounted) {
    add_soft(1, "正常", 1, "isUpdate", "1");
    add_soft(2, "回收站", 1, "isUpdate, isLock", "1, 1");
    add_soft(3, "无分类", 99, "isUpdate", "1");
    // A single request handles all three, so every line appears on this one page.
    const std::string page = generator("action=Create&type=all");
    // No page's own message in the middle of the progress list.
    EXPECT_FALSE(has(page, "还没有找到任何软件！"));
    EXPECT_FALSE(has(page, "Sorry！"));
    EXPECT_TRUE(has(page, "软件 [回收站  1.0] 在回收站中，不生成页面。"));
    EXPECT_TRUE(has(page, "软件 [无分类  1.0] 没有生成页面：找不到它的分类。"));
    EXPECT_TRUE(has(page, "生成软件 [正常  1.0] 完成。"));
    // The result counts only the one page actually written.
    EXPECT_TRUE(has(refresh_url(page), "?type=ok&num=1&"));
    EXPECT_TRUE(has(refresh_url(page), "&bad=1&"));
    // The recycle bin's flag is cleared; the record without category stays pending.
    EXPECT_EQ(value("select softid from OV_SoftInfo where isUpdate = 1"), "3");

    // A later "update" run no longer reads the recycle bin's record.
    const auto again = run_all("action=Create", "type=update");
    // at(0) throws if the run produced no page, so this also checks that the second run showed a
    // page.
    EXPECT_FALSE(has(again.pages.at(0), "回收站"));
}

TEST_P(SoftInfoBatch, AFileThatCannotBeWrittenIsReportedAndKeepsItsFlag) {
    add_many(3);
    // A folder where the page should be: it cannot be written, whoever runs the test.
    std::filesystem::create_directories(page_file(1, 2));
    const auto run = run_all("action=Create", "type=update");
    // The message names the page by its path under the web root.
    EXPECT_TRUE(has(run.pages.at(0), "软件 [软件2  1.0] 没有生成页面：文件 [/Software/Catalog1/2.html] 没有写入"));
    // Only the record that failed keeps its flag, so a later "update" run retries it.
    EXPECT_EQ(value("select softid from OV_SoftInfo where isUpdate = 1"), "2");
    EXPECT_EQ(result_count(run), "2");
    // The result page reports the 2 pages written and the 1 not written.
    EXPECT_TRUE(has(run.result, "共生成页面<font color=\"#FF0000\">2</font>个,<font color=\"#FF0000\">1</font>个没有写入"));
}

TEST_P(SoftInfoBatch, ARunRemovesTemporaryFilesAnInterruptedWriteLeft) {
    add_many(1);
    const auto folder = host.www() / "Software" / "Catalog1";
    std::filesystem::create_directories(folder);
    // Both leftovers follow the page's temporary name pattern: a leading dot, the page name, 16
    // hex digits and ".tmp".
    const auto stale = folder / ".1.html.0123456789abcdef.tmp", young = folder / ".1.html.fedcba9876543210.tmp";
    std::ofstream(stale) << "half a page";
    std::ofstream(young) << "being written";
    // Only the first file is dated an hour back. The younger one, still at the current time, must
    // survive because it may belong to a write in progress.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    run_all("action=Create&type=all");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(std::filesystem::exists(page_file(1, 1)));
}

TEST_P(SoftInfoBatch, RefusesWhenThePagesAreNotStatic) {
    add_many(1);
    for (const char* mode : {"1", "2", ""}) {
        // Settings value "1", "2" and an empty value each make the generator refuse; only a static
        // setting lets it write.
        set_settings({{5, mode}});
        const std::string page = generator("action=Create&type=all");
        EXPECT_TRUE(has(page, "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。"))
            << mode;
        EXPECT_FALSE(has(page, "下载系统控制面板")) << mode;  // no admin frame
        // A refused run leaves the pending flag untouched.
        EXPECT_EQ(pending(), "1");
    }
}

TEST_P(SoftInfoBatch, RequiresTheGeneratorRight) {
    // The session's rights list lacks 32, so the request is turned away with an error message
    // instead of a page.
    generator("", "", admin_session("editor", 0, "11,31"));
    EXPECT_TRUE(has(error_message(), "确认身份失败"));
    // A rights list holding 32 gets the start page, even with a space after the comma.
    const std::string page = generator("", "", admin_session("editor", 0, "11, 32"));
    EXPECT_TRUE(has(page, "批量生成软件下载HTML页"));
}

TEST_P(SoftInfoBatch, RefusesRequestValuesThatAreNoWholeNumbers) {
    add_many(3);
    const std::string alert_order = "<script>alert('对不起!你输入的开始ID比结束ID大，请重新输入。');history.go(-1)</script>";
    // A StartID above EndID, SQL text or a trailing parenthesis in an id, the nonexistent 30
    // February 2024 and a quote in the month each get a message. An empty, zero, negative or
    // non-numeric newnum sends the browser back to the Referer.
    struct Case {
        const char* query;
        const char* form;
        const char* answer;
    } cases[] = {
        {"action=Create&type=seid", "StartID=5&EndID=4", "开始ID比结束ID大"},
        {"action=Create&type=seid", "StartID=1&EndID=2%20or%201=1", "必须是数字"},
        {"action=Create&type=seid&StartID=1&EndID=3)", "", "必须是数字"},
        {"action=Create&type=date", "datYear=2024&datMonth=2&datDay=30", "日期不正确"},
        {"action=Create&type=date", "datYear=2024&datMonth=2'&datDay=3", "日期不正确"},
        {"action=Create&type=new", "newnum=", "http-equiv=\"refresh\" content=\"0;URL=/admin/x.asp\""},
        {"action=Create&type=new", "newnum=0", "http-equiv=\"refresh\" content=\"0;URL=/admin/x.asp\""},
        {"action=Create&type=new", "newnum=-1", "http-equiv=\"refresh\" content=\"0;URL=/admin/x.asp\""},
        {"action=Create&type=new", "newnum=1;delete", "http-equiv=\"refresh\" content=\"0;URL=/admin/x.asp\""},
    };
    for (const auto& c : cases) {
        // The request is built by hand so it carries a Referer; the newnum refusals redirect
        // there.
        RequestBuilder req = RequestBuilder("/admin/Create_SoftInfo.asp").query(c.query).header("Referer", "/admin/x.asp");
        // *c.form is false for an empty string, so cases without form fields send no body.
        if (*c.form) req.form(c.form);
        ctx = host.context(req, admin_session("admin", 1));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_SoftInfo")->call("Init_CreateSoftInfo"); });
        const std::string page = host.output().text;
        EXPECT_TRUE(has(page, c.answer)) << c.query << " " << c.form;
        // No completion line may appear, and no page file may be written, for any refused value.
        EXPECT_FALSE(has(page, "完成。")) << c.query << " " << c.form;
        EXPECT_EQ(written_ids(1, 3), "") << c.query << " " << c.form;
    }
    // Passing the order case through generator shows the full alert, including the step back in
    // the browser history.
    generator("action=Create&type=seid", "StartID=5&EndID=4");
    EXPECT_TRUE(has(host.output().text, alert_order));
    // None of the refused requests touched the pending flags.
    EXPECT_EQ(pending(), "3");
}

TEST_P(SoftInfoBatch, ContinuationAndResultValuesAreEncoded) {
    add_many(151);  // more than one request takes
    // The query carries "a&b c" as seid and a quote with ">" as datYear. Both must come back
    // encoded in the continuation.
    const std::string page = generator("action=Create&type=all&seid=a%26b%20c&datYear=%22%3E");
    const std::string url = refresh_url(page);
    // The space is re-encoded as "+", and the ampersand as %26, so it cannot split the query.
    EXPECT_TRUE(has(url, "&seid=a%26b+c&")) << url;
    EXPECT_TRUE(has(url, "&datYear=%22%3E&")) << url;
    // The result page shows num as text: "<b>7" appears escaped instead of as markup.
    const std::string result = generator("type=ok&num=%3Cb%3E7&D=0");
    EXPECT_TRUE(has(result, "共生成页面<font color=\"#FF0000\">&lt;b&gt;7</font>个"));
}

TEST_P(SoftInfoBatch, StartPageAndMarkingAll) {
    add_many(2);
    // Clearing every flag first makes the effect of "mark all" visible below.
    sql("update OV_SoftInfo set isUpdate = 0");
    const std::string menu = generator("");
    // The menu offers every selection, its form fields and links, with "update" checked by
    // default, and shows the total of 2 records.
    for (const char* piece : {"批量生成软件下载HTML页", "?action=Create&type=date", "?action=Create&type=new",
                              "?action=Create&type=seid", "name=\"newnum\"", "name=\"StartID\"",
                              "value=\"update\" checked", "?action=update", "Create_HotTopJs.asp",
                              " (共有软件 <font color=\"#FF3300\"><B>2</B></font> 个)"})
        EXPECT_TRUE(has(menu, piece)) << piece;

    // action=update marks every record pending and sends the browser back to its Referer.
    ctx = host.context(RequestBuilder("/admin/Create_SoftInfo.asp").query("action=update").header("Referer", "/admin/back.asp"),
                       admin_session("admin", 1));
    host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_SoftInfo")->call("Init_CreateSoftInfo"); });
    EXPECT_EQ(redirect(), "/admin/back.asp");
    EXPECT_EQ(pending(), "2");
}

// The command line lends the request a report of its own: the run tells it
// what it does, and the page shows no progress of its own.
TEST_P(SoftInfoBatch, AReportLentToTheRequestTakesThePlaceOfTheProgressPage) {
    add_many(3);
    sql("update OV_SoftInfo set isLock = 1 where softid = 2");
    // The report records what the run tells it: totals, one line per item, and the end of the run.
    auto told = std::make_shared<testing_support::RecordedRun>();
    ctx = host.context(RequestBuilder("/admin/Create_SoftInfo.asp").query("action=Create&type=all"),
                       admin_session("admin", 1));
    // Lent to the request context before the page runs, so the generator reports to it instead of
    // drawing its progress page.
    ctx->lend<orvane::publish::RunReport>(told);
    host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_SoftInfo")->call("Init_CreateSoftInfo"); });
    // One total was announced: all 3 records, the locked one included.
    EXPECT_EQ(told->totals, std::vector<long>{3});
    // Items are listed newest first. Records 3 and 1 appear as W and the locked record 2 as L.
    EXPECT_EQ(told->item_list(), "W 软件3  1.0|L 软件2  1.0|W 软件1  1.0|");
    EXPECT_TRUE(told->ended);
    // The end reports 3 items, the record with no page among them.
    EXPECT_EQ(told->end_items, 3);
    const std::string page = host.output().text;
    // With the report lent, the page has neither the progress script nor a refresh.
    EXPECT_FALSE(has(page, "img2.width=")) << page;
    EXPECT_FALSE(has(page, "http-equiv=\"refresh\"")) << page;
}

// Instantiates the parameterized suite, so each TEST_P runs once for every parameter the macro
// supplies.
ORVANE_ON_BOTH_ENGINES(SoftInfoBatch);

}  // namespace
