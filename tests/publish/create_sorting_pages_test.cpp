// The category generator: which categories a run takes, the pages of one
// category (paging, orders, scope, rows) and what a run reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "publish/page_frame.h"
#include "publish/sorting_fixture.h"

namespace {

// Adds two shorthands over the shared sorting fixture: a whole run over every category in one
// order, and the SortingList slot of a written page, where the tests below look for the page bar
// and the list head.
class SortingPages : public testing_support::SortingTest {
protected:
    // A run over every category in one order.
    std::string run_all(const std::string& order = "Indate") { return generator("action=Create&type=all&order=" + order); }
    static std::string list_of(const std::string& page) { return value_of(page, "SortingList"); }
};

// Each case gives a record count and the number of files it must produce: twenty rows go on a
// page, and an empty category still gets one page; for example, 41 records need ceil(41/20) = 3
// pages.
TEST_P(SortingPages, PagesFollowTheRecordCount) {
    struct Case {
        int records, pages;
    };
    for (const Case c : {Case{0, 1}, Case{20, 1}, Case{21, 2}, Case{41, 3}}) {
        SCOPED_TRACE(c.records);
        // Records and the category's folder are cleared for every case, so rows and files from the
        // previous case cannot add to this one.
        sql("delete from OV_SoftInfo");
        std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
        add_many(1, c.records, 11, 100);
        run_all();
        EXPECT_EQ(page_files(11), c.pages);
        std::string ids;
        for (int p = 1; p <= c.pages; ++p) {
            const std::string rows = row_ids(list_file(11, p));
            // Page id lists are joined with a comma only when both sides hold ids, so an empty
            // page adds no stray separator to the total.
            ids += (ids.empty() || rows.empty() ? "" : ",") + rows;
        }
        // Ids are counted as commas plus one, or zero for an empty string; for example, "3,2,1"
        // has two commas and so counts three records.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ',') + (ids.empty() ? 0 : 1), c.records);
    }
}

// Category 12 has no records here, so the generator still writes one page, and its list slot
// carries only the not-found paragraph with no page bar.
TEST_P(SortingPages, EmptyCategoryHasOnePageWithoutBar) {
    run_all();
    EXPECT_EQ(page_files(12), 1);
    EXPECT_EQ(list_of(list_file(12)), "<p align=center>还没有找到任何软件！</p>");
}

// Forty-one records make three pages, so this test checks the first, middle and last page bars. On
// each page, the ends it cannot move to are plain text and the other ends are links to the
// neighbouring static files.
TEST_P(SortingPages, PageBarEndsArePlainText) {
    add_many(1, 41, 11, 100);
    run_all();
    const std::string first = list_of(list_file(11, 1)), middle = list_of(list_file(11, 2)),
                      last = list_of(list_file(11, 3));
    // The list head names the category id, and the first row follows it directly.
    EXPECT_TRUE(first.starts_with("<list 11><r>"));
    EXPECT_TRUE(has(first, "共有 <font COLOR=#FF0000><strong>41</strong></font> 个&nbsp;首 页&nbsp;上一页&nbsp;"
                           "<a href=Sorting_Indate_Desc_2.html>下一页</a>&nbsp;<a href=Sorting_Indate_Desc_3.html>尾 页</a>"));
    EXPECT_TRUE(has(first, "页次：<strong><font color=red>1</font>/3</strong>页"));
    // The drop-down holds an option for each page file, and only the current page's option is
    // marked selected.
    EXPECT_TRUE(has(first, "<option value='Sorting_Indate_Desc_1.html' selected >第1页</option>&nbsp;"
                           "<option value='Sorting_Indate_Desc_2.html' >第2页</option>"));
    EXPECT_TRUE(has(middle, "<a href=Sorting_Indate_Desc_1.html>首 页</a>&nbsp;<a href=Sorting_Indate_Desc_1.html>上一页</a>"
                            "&nbsp;<a href=Sorting_Indate_Desc_3.html>下一页</a>"));
    EXPECT_TRUE(has(middle, "<option value='Sorting_Indate_Desc_2.html' selected >"));
    // The drop-down moves to the page; the form never posts to the static file.
    EXPECT_TRUE(has(first, "<table cellspacing=1 width='100%' border=0><form method=Post><tr><td align=center> "));
    EXPECT_FALSE(has(first, "submit()"));
    EXPECT_TRUE(has(last, "<a href=Sorting_Indate_Desc_2.html>上一页</a>&nbsp;下一页&nbsp;尾 页"));
    // Twenty rows on each of pages one and two leave a single row for page three, and that row is
    // the record with id 1.
    EXPECT_EQ(row_ids(last), "1");

    // Dropping the records above id 20 leaves exactly twenty, which is one page, so all four bar
    // ends come out as plain text.
    sql("delete from OV_SoftInfo where softid > 20");
    run_all();
    EXPECT_TRUE(has(list_file(11, 1), "首 页&nbsp;上一页&nbsp;下一页&nbsp;尾 页"));
}

TEST_P(SortingPages, OrdersSortTheirColumnAndNameTheFiles) {
    // Each order puts another record first.
    add_soft(1, "delta", 11, 100, "SoftTime, SoftSize, Hits", "'2024-05-01 00:00:00', 10, 1");
    add_soft(2, "alpha", 11, 100, "SoftTime, SoftSize, Hits", "'2024-01-01 00:00:00', 999, 2");
    add_soft(3, "charlie", 11, 100, "SoftTime, SoftSize, Hits", "'2024-02-01 00:00:00', 20, 3");
    add_soft(4, "bravo", 11, 100, "SoftTime, SoftSize, Hits", "'2024-03-01 00:00:00', 30, 500");
    struct Case {
        const char* order;
        const char* keyword;
        const char* ids;
    };
    // Worked orders, all descending: by date, May, March, February, January gives 1,4,3,2. By
    // name, delta, charlie, bravo, alpha gives 1,3,4,2. By size, 999, 30, 20, 10 gives 2,4,3,1. By
    // hits, 500, 3, 2, 1 gives 4,3,2,1. An unknown order such as "<b>x" falls back to the date
    // order and its file names.
    const Case cases[] = {{"Indate", "Indate", "1,4,3,2"}, {"Name", "Name", "1,3,4,2"}, {"Size", "Size", "2,4,3,1"},
                          {"Hits", "Hits", "4,3,2,1"},     {"<b>x", "Indate", "1,4,3,2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
        // The order is URL-encoded so that the markup reaches the generator as a value and does
        // not split the query.
        const std::string out = generator("action=Create&type=all&order=" + host::url_encode(c.order));
        EXPECT_EQ(page_files(11, c.keyword), 1);
        EXPECT_EQ(row_ids(list_file(11, 1, c.keyword)), c.ids);
        // The run's continuation link carries the normalised keyword, not the raw order it was
        // given.
        EXPECT_TRUE(has(out, std::string("&order=") + c.keyword + "&type=ok"));
    }
    // The id form sends no order: the date order.
    std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
    // The id-range form posts StartID and EndID with no order parameter, and the pages it writes
    // use the Indate file names.
    generator("action=Create&seid=1", "StartID=11&EndID=11");
    EXPECT_EQ(page_files(11, "Indate"), 1);
}

// The pinned record is the oldest and has zero hits, yet it must still lead the date, hits and
// name orders.
TEST_P(SortingPages, PinnedFirstAndTodayInRed) {
    add_soft(1, "置顶", 11, 100, "isTop, SoftTime, Hits", "1, '2020-01-01 00:00:00', 0");
    add_soft(2, "今天", 11, 100, "SoftTime, Hits, isCommend", "'" + host::Date::now().full_text() + "', 5, 1");
    add_soft(3, "昨天", 11, 100, "SoftTime, Hits", "'" + host::Date(host::Date::now().serial - 1).full_text() + "', 9");
    // The three orders are generated first, so that the file for each keyword exists before the
    // checks read it.
    for (const char* order : {"Indate", "Hits", "Name"}) generator(std::string("action=Create&type=all&order=") + order);
    for (const char* keyword : {"Indate", "Hits", "Name"}) EXPECT_TRUE(row_ids(list_file(11, 1, keyword)).starts_with("1,")) << keyword;

    const std::string list = list_of(list_file(11));
    EXPECT_TRUE(has(list, "<r><img src='/images/isTop.gif' align='absmiddle'> <A HREF='/Software/Catalog11/1.html' "
                          "class=SoftTopic>置顶 1.0</a> |"));
    EXPECT_TRUE(has(list, "class=SoftTopic>今天 1.0</a> <font color=red>推荐</font>|"));
    EXPECT_TRUE(has(list, "<img src='/images/arrow.gif' align='absmiddle'>"));
    // short_date prints the date parts without zero padding, for example 2024-3-5, to match how
    // the list writes dates.
    const auto today = host::Date::now().parts(), yesterday = host::Date(host::Date::now().serial - 1).parts();
    auto short_date = [](const auto& d) {
        return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
    };
    // A row dated today shows its date in red, while yesterday's row shows its date plain between
    // the bars.
    EXPECT_TRUE(has(list, "|<FONT color=red>" + short_date(today) + "</FONT >|"));
    EXPECT_TRUE(has(list, "|" + short_date(yesterday) + "|"));
    // A row without a picture gets the NoPic placeholder, which also closes the row.
    EXPECT_TRUE(has(list, "<img src='/images/NoPic.jpg' width='120' height='90' border=0></r>"));
}

// Categories 100 and 200 are roots, and category 20 sits under root 200. Record 6 is locked, so it
// appears in no list and in no count.
TEST_P(SortingPages, RootListsItsTreeAndOthersTheirRealDescendants) {
    add_soft(1, "根下", 100, 100);
    add_soft(2, "工具下", 1, 100);
    add_soft(3, "网络下", 11, 100);
    add_soft(4, "下载下", 12, 100);
    add_soft(5, "其他下", 20, 200);  // strParent "11": not below 1
    add_soft(6, "回收站", 12, 100);
    sql("update OV_SoftInfo set isLock = 1 where softid = 6");
    run_all();
    // The root lists every record whose root is 100, including the one filed directly under it.
    EXPECT_EQ(row_ids(list_file(100)), "4,3,2,1");
    // Category 1 takes itself and its descendants 11 and 12. Record 5 stays out even though its
    // parent string begins with the digit 1.
    EXPECT_EQ(row_ids(list_file(1)), "4,3,2");
    EXPECT_EQ(row_ids(list_file(12)), "4");
    EXPECT_EQ(row_ids(list_file(20)), "5");
    EXPECT_TRUE(has(list_file(12), "共有 <font COLOR=#FF0000><strong>1</strong></font> 个"));
}

TEST_P(SortingPages, FrameHasBreadcrumbAndNeighbours) {
    add_soft(1, "网络工具", 11, 100);
    add_soft(2, "回收站", 12, 100);
    sql("update OV_SoftInfo set isLock = 1 where softid = 2");
    // The readme contains a line break and quotes. It is expected to show in the sibling link's
    // title attribute as "ab", with the break and quotes removed, so they cannot end the
    // attribute.
    sql("update OV_SoftSort set Readme = 'a\r\n\"b\"' where sortid = 12");
    run_all();
    const std::string page = list_file(11);
    EXPECT_TRUE(page.starts_with("<main0>"));
    EXPECT_EQ(value_of(page, "Title"), "网络");
    EXPECT_EQ(value_of(page, "SortID"), "11");
    EXPECT_EQ(value_of(page, "TopMeun"), "TOP-STATIC");
    const std::string crumbs = value_of(page, "NowStats");
    // Breadcrumb links use the lowercase "indate" in their file names, unlike the list files the
    // generator names with "Indate".
    EXPECT_TRUE(has(crumbs, "<a href='/Sorting/Catalog100/Sorting_indate_Desc_1.html'>软件</a>→"));
    EXPECT_TRUE(has(crumbs, "<a href='/Sorting/Catalog1/Sorting_indate_Desc_1.html'>工具</a>→"));
    EXPECT_TRUE(crumbs.ends_with("<a href='/Sorting/Catalog11/Sorting_indate_Desc_1.html'>网络</a>"));
    // A category without children shows its siblings; the counts leave out the recycle bin.
    EXPECT_EQ(value_of(page, "Sorting"),
              "<box><s><A href='/Sorting/Catalog11/Sorting_indate_Desc_1.html' class=ShowLink><B><FONT color=red>网络"
              "</font></B></a>|1</s><s><A href='/Sorting/Catalog12/Sorting_indate_Desc_1.html'  title='ab<BR>共有软件： 0 "
              "个'>下载</a>|0</s></box>");
    // A category with children shows them; a root counts its whole tree.
    EXPECT_TRUE(has(value_of(list_file(1), "Sorting"), ">网络</a>|1</s>"));
    // Root 200 has child categories, so its Sorting slot lists the child 其他, which has no records
    // in this test and so shows 0.
    EXPECT_TRUE(has(value_of(list_file(200), "Sorting"), ">其他</a>|0</s>"));
}

// A run without type=all takes only the categories whose isUpdate flag is set.
TEST_P(SortingPages, RunTakesFlaggedCategoriesAndClearsTheirFlag) {
    const std::string none = generator("action=Create&order=Indate");
    // With nothing flagged, the run reports that no category was found, writes nothing and carries
    // num=0.
    EXPECT_TRUE(has(none, "Sorry！没有找到任何分类。或者分类没有更新!"));
    EXPECT_TRUE(has(none, "url=?num=0&D="));
    EXPECT_EQ(page_files(11), 0);

    sql("update OV_SoftSort set isUpdate = 1 where sortid in (11, 20)");
    const std::string out = generator("action=Create&order=Indate");
    EXPECT_EQ(page_files(11), 1);
    EXPECT_EQ(page_files(20), 1);
    EXPECT_EQ(page_files(12), 0);
    EXPECT_TRUE(has(out, "生成软件分类列表 [网络] 完成； 共有软件 [99] 个。"));
    // num counts the categories written, here 11 and 20, while category 12 is left alone because
    // it is not flagged.
    EXPECT_TRUE(has(out, "url=?num=2&D="));
    // Every flag is back to 0 after a successful run, so running again would take nothing.
    EXPECT_EQ(value("select count(*) from OV_SoftSort where isUpdate = 1"), "0");
}

// A category marked for its rows only gets again just the pages that hold
// a flagged record; with no record flagged any more it is written whole.
TEST_P(SortingPages, RowsOnlyMarkWritesThePagesOfTheFlaggedRecords) {
    add_many(1, 41, 11, 100);
    run_all();
    // The full first page is kept so the partial rewrite can be shown to produce the same content.
    const std::string whole = list_file(11);
    // The folder is removed so that any file found afterwards must have come from the rows-only
    // run.
    std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
    sql("update OV_SoftInfo set isUpdate = 1 where softid = 25");  // newest first by id: row 17, page 1
    // Flag value 2 marks the category for its flagged rows only, unlike value 1, which rewrites
    // the whole category.
    sql("update OV_SoftSort set isUpdate = 2 where sortid = 11");
    generator("action=Create&order=Indate");
    EXPECT_EQ(list_file(11), whole);
    EXPECT_FALSE(std::filesystem::exists(list_path(11, "Indate", 2)));
    EXPECT_FALSE(std::filesystem::exists(list_path(11, "Indate", 3)));
    // The rows-only run still clears the category flag once its page is written.
    EXPECT_EQ(value("select isUpdate from OV_SoftSort where sortid = 11"), "0");

    // With no record flagged, the rows-only mark has no page to pick, so the whole category, all
    // three pages, is written.
    sql("update OV_SoftInfo set isUpdate = 0");
    sql("update OV_SoftSort set isUpdate = 2 where sortid = 11");
    generator("action=Create&order=Indate");
    EXPECT_EQ(page_files(11), 3);
}

// A failure on one category must not stop the run: category 11 keeps flag 1 so a later run retries
// it, while category 12 is written and cleared.
TEST_P(SortingPages, UnwrittenCategoryKeepsItsFlagAndTheRunGoesOn) {
    // A file where the category's folder should be: its pages cannot be written.
    std::ofstream(host.www() / "Sorting" / "Catalog11") << "x";
    sql("update OV_SoftSort set isUpdate = 1 where sortid in (11, 12)");
    const std::string out = generator("action=Create&order=Indate");
    EXPECT_TRUE(has(out, "软件分类列表 [网络] 的页面没有写入"));
    EXPECT_TRUE(has(out, "生成软件分类列表 [下载] 完成"));
    EXPECT_EQ(value("select isUpdate from OV_SoftSort where sortid = 11"), "1");
    EXPECT_EQ(value("select isUpdate from OV_SoftSort where sortid = 12"), "0");
}

// The run takes categories 1, 11 and 12 in turn, and the trigger fires when the run updates
// category 1. Postgres needs a separate plpgsql function for the trigger body, while the other
// engine accepts the body inline.
TEST_P(SortingPages, UnreadableCategoryIsReportedAndSkipped) {
    sql("update OV_SoftSort set isUpdate = 1 where sortid in (1, 11, 12)");
    // Writing category 1 removes category 11 before its turn comes.
    if (GetParam() == host::DbEngine::Postgres) {
        sql("create function drop_eleven() returns trigger as 'begin delete from OV_SoftSort where sortid = 11; "
            "return new; end' language plpgsql");
        sql("create trigger drop_eleven after update on OV_SoftSort for each row when (new.sortid = 1) "
            "execute function drop_eleven()");
    } else {
        sql("create trigger drop_eleven after update on OV_SoftSort when new.sortid = 1 "
            "begin delete from OV_SoftSort where sortid = 11; end");
    }
    const std::string out = generator("action=Create&order=Indate");
    // The vanished category is reported with the not-found text and skipped, and the run carries
    // on to category 12.
    EXPECT_TRUE(has(out, "软件分类列表 [网络] Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!"));
    EXPECT_TRUE(has(out, "生成软件分类列表 [下载] 完成"));
    EXPECT_EQ(page_files(12), 1);
    // The count is of the categories written; the other is reported apart.
    EXPECT_TRUE(has(out, "url=?num=2&D="));
    // bad counts the categories that were not written, and it is kept apart from num.
    EXPECT_TRUE(has(out, "&type=ok&bad=1\""));
}

// With order=All, each flagged category is written once per order keyword, and the run counts the
// category once.
TEST_P(SortingPages, AllOrdersRunClearsTheFlagOnlyAfterEveryOrder) {
    add_many(1, 3, 11, 100);
    sql("update OV_SoftSort set isUpdate = 1 where sortid = 11");
    const std::string out = generator("action=Create&order=All");
    for (const char* keyword : {"Indate", "Name", "Size", "Hits"}) EXPECT_EQ(page_files(11, keyword), 1) << keyword;
    EXPECT_EQ(page_files(12), 0);
    EXPECT_TRUE(has(out, "生成软件分类列表 [网络] 完成"));
    EXPECT_TRUE(has(out, "url=?num=1&D="));
    EXPECT_TRUE(has(out, "&order=All&type=ok&bad=0\""));
    EXPECT_EQ(value("select isUpdate from OV_SoftSort where sortid = 11"), "0");

    // One order that cannot be written keeps the flag; the others are written.
    std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
    // A directory created at the path of the Hits page 1 file blocks only that one file.
    std::filesystem::create_directories(list_path(11, "Hits", 1));
    sql("update OV_SoftSort set isUpdate = 1 where sortid = 11");
    const std::string failed = generator("action=Create&order=All");
    for (const char* keyword : {"Indate", "Name", "Size"}) EXPECT_EQ(page_files(11, keyword), 1) << keyword;
    EXPECT_TRUE(has(failed, "软件分类列表 [网络] 的页面没有写入"));
    // One blocked order means the category does not count as written (num=0) and its flag stays at
    // 1, even though three order files were written.
    EXPECT_TRUE(has(failed, "url=?num=0&D="));
    EXPECT_EQ(value("select isUpdate from OV_SoftSort where sortid = 11"), "1");
}

TEST_P(SortingPages, ProgressCountsCategoriesAndEndsWithTheTotal) {
    const std::string out = run_all();
    EXPECT_TRUE(has(out, "<span id=txt3 name=txt3></span>"));
    EXPECT_TRUE(has(out, "img2.width=66;txt2.innerHTML=\"生成进度：16.67\";txt3.innerHTML=\"　　共有分类 <B><font "
                         "color=RED>6</font></B> 个 　正在生成第 1 个\""));
    EXPECT_TRUE(has(out, "txt3.innerHTML=\"　　处理完毕，共 6 个\""));
}

// A temporary file aged by an hour is removed. One just written is kept, since a write may still
// be in progress.
TEST_P(SortingPages, ARunRemovesTemporaryFilesAnInterruptedWriteLeft) {
    const auto folder = host.www() / "Sorting" / "Catalog11";
    std::filesystem::create_directories(folder);
    // The names follow the dot-prefixed temporary pattern beside the target page: the page name, a
    // hexadecimal tag and .tmp.
    const auto stale = folder / ".Sorting_Indate_Desc_1.html.0123456789abcdef.tmp";
    const auto young = folder / ".Sorting_Indate_Desc_1.html.fedcba9876543210.tmp";
    std::ofstream(stale) << "half a page";
    std::ofstream(young) << "being written";
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    run_all();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(young));
}

// The default skin's sorting template links to all four order files. Each link must point to a
// file the All run really wrote, here checked from the Name page.
TEST_P(SortingPages, DefaultSkinLinksEveryOrderOnTheStaticPages) {
    const auto& skin = site::default_skin();
    sql("delete from OV_Template");
    add_template(1, skin.name, skin.main_style);
    set_sorting_template(skin.pages.at("temp_Sorting"));
    add_many(1, 2, 11, 100);
    generator("action=Create&type=all&order=All");
    for (const char* keyword : {"Indate", "Name", "Size", "Hits"}) {
        SCOPED_TRACE(keyword);
        const std::string file = std::string("Sorting_") + keyword + "_Desc_1.html";
        EXPECT_TRUE(has(list_file(11, 1, "Name"), "<a href=\"" + file + "\">"));
        EXPECT_TRUE(std::filesystem::exists(list_path(11, keyword, 1)));
    }
}

// Each bad form ends in a script alert that goes back a page, and it must not start the progress
// output.
TEST_P(SortingPages, IdRangeIsChecked) {
    struct Case {
        const char* form;
        const char* alert;
    };
    const Case cases[] = {{"StartID=5&EndID=2", "对不起!你输入的开始ID比结束ID大，请重新输入。"},
                          {"StartID=1&EndID=2%20or%201=1", "对不起!开始ID和结束ID必须是数字，请重新输入。"},
                          {"StartID=abc&EndID=2", "对不起!开始ID和结束ID必须是数字，请重新输入。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string out = generator("action=Create&seid=1", c.form);
        EXPECT_TRUE(has(out, std::string("<script>alert('") + c.alert + "');history.go(-1)</script>"));
        EXPECT_FALSE(has(out, "正在生成"));
    }
    generator("action=Create&seid=1", "StartID=11&EndID=12");
    // Categories 11 and 12 are inside the range and get one page each, while category 1 lies
    // outside it and gets none.
    EXPECT_EQ(page_files(11) + page_files(12) + page_files(1), 2);
}

// The cache is cleared after each mode change so the generator reads the new mode. Every value
// tried, including an unknown one, blocks writing.
TEST_P(SortingPages, GeneratorRefusesEveryDynamicMode) {
    for (const char* mode : {"1", "2", "x"}) {
        SCOPED_TRACE(mode);
        set_mode(mode);
        clear_cache();
        const std::string out = generator("action=Create&type=all&order=Indate");
        EXPECT_TRUE(has(out, "对不起!你选择动态ASP程序,不能生成HTML文件"));
        EXPECT_EQ(page_files(11), 0);
    }
}

// The result page reads num and bad from the query, and shows the number of not-written categories
// only when bad is present.
TEST_P(SortingPages, StartPageShowsTheResult) {
    const std::string page = generator("type=ok&num=3&D=0");
    EXPECT_TRUE(has(page, "批量生成软件分类列表的HTML页"));
    EXPECT_TRUE(has(page, "操作完成:共生成软件列表<font color=\"#FF0000\">3</font>个,共有分类<font color=\"#FF0000\">6</font>个"));
    EXPECT_TRUE(has(page, "value=\"Hits\""));
    EXPECT_TRUE(has(page, "value=\"All\""));
    EXPECT_FALSE(has(page, "没有写入"));
    EXPECT_TRUE(has(generator("type=ok&num=3&D=0&bad=2"),
                    "共生成软件列表<font color=\"#FF0000\">3</font>个,<font color=\"#FF0000\">2</font>个没有写入,共有分类"));
    EXPECT_TRUE(has(page, " (共有 <font color=\"#FF3300\"><B>6</B></font> 页)"));
    // A non-numeric num is echoed HTML-escaped, not as live markup.
    EXPECT_TRUE(has(generator("type=ok&num=%3Cscript%3E&D=0"), "&lt;script&gt;"));
}

// With 25 records, the values zero, text and negative all fall back to twenty a page, giving two
// pages. A valid 10 gives ceil(25/10) = 3 pages.
TEST_P(SortingPages, PerPageCountFallsBackWhenNotAPositiveNumber) {
    add_many(1, 25, 11, 100);
    for (const char* per_page : {"0", "abc", "-3"}) {
        SCOPED_TRACE(per_page);
        use_template(per_page);
        std::filesystem::remove_all(host.www() / "Sorting" / "Catalog11");
        run_all();
        EXPECT_EQ(page_files(11), 2);
    }
    use_template("10");
    run_all();
    EXPECT_EQ(page_files(11), 3);
}

ORVANE_ON_BOTH_ENGINES(SortingPages);

// A stored list survives only if every comma-separated item is a whole number. Spaces around items
// are trimmed, and an empty list or an empty item yields an empty result.
TEST(IdList, KeepsAStoredListOnlyWhenEveryItemIsAWholeNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"100,1", "100,1"}, {" 3 , 4", "3,4"}, {"0", "0"}, {"1,x", ""}, {"1) or (1=1", ""}, {"", ""}, {"1,,2", ""}};
    for (const auto& [stored, list] : cases) EXPECT_EQ(orvane::publish::id_list(stored), list) << stored;
}

}  // namespace
