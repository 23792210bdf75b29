// The section-neutral publishing pieces on the article tables, the section
// whose page classes are built on them next: the slice runner and the
// related-records box.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "publish/related_box.h"
#include "publish/slice_runner.h"
#include "support/recorded_run.h"
#include "support/site_fixture.h"

using orvane::publish::RunReport;
using testing_support::RecordedRun;
using testing_support::RequestBuilder;

namespace {

class PublishingCore : public testing_support::SiteTest {
protected:
    // Every article gets classid 4 and Hits equal to its id; the extra columns and values are
    // added only when given.
    void add_article(int id, const std::string& title, const std::string& columns = "",
                     const std::string& values = "") {
        sql("insert into OV_Article (ID, classid, title, Hits" + (columns.empty() ? "" : ", " + columns) +
            ") values (" + std::to_string(id) + ", 4, '" + title + "', " + std::to_string(id) +
            (values.empty() ? "" : ", " + values) + ")");
    }
    // One request of an article run; `render` stands in for the page class.
    void run_request(const std::string& query, RecordedRun& report,
                     const orvane::publish::SliceRunner::RenderRecord& render) {
        const RequestBuilder req = RequestBuilder("/admin/Create_Article.asp").query(query);
        auto k = kernel(req);
        const host::Variant connection(connect(req));
        orvane::publish::SliceRunner runner(orvane::publish::kArticles,
                                            {*k, connection, ctx->server(), ctx->request(), ctx->response()}, report);
        // next is cleared so that a request that sets none leaves it empty and ends the loop.
        report.next.clear();
        run([&] { runner.run(render); });
    }
};

TEST_P(PublishingCore, AnArticleRunTakesSlicesAndClearsOnlyWhatItWrote) {
    for (int id = 1; id <= 160; ++id) add_article(id, "文章" + std::to_string(id), "isUpdate", "1");
    // Every 7th page cannot be written; every 11th record is left out on purpose.
    std::vector<long> rendered;
    // Multiples of 7 fail; other multiples of 11 are left out; everything else is written.
    auto render = [&](long id) {
        rendered.push_back(id);
        if (id % 7 == 0) return RunReport::Outcome::Failed;
        return id % 11 == 0 ? RunReport::Outcome::LeftOut : RunReport::Outcome::Written;
    };
    RecordedRun report;
    int requests = 0;
    // Each following request takes report.next without its "?", which must keep the update query.
    // The loop stops after 5 requests, once the run has ended, or once no next is given.
    for (std::string query = "action=Create&type=update"; requests < 5 && !report.ended;) {
        ++requests;
        run_request(query, report, render);
        if (report.next.empty()) break;
        ASSERT_EQ(report.next.rfind("?action=Create&type=update", 0), 0u) << report.next;
        query = report.next.substr(1);
    }
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(report.totals, (std::vector<long>{160, 160}));  // the later request keeps the first count
    EXPECT_EQ(report.end_items, 160);
    ASSERT_EQ(rendered.size(), 160u);
    // Records are taken newest id first, 160 down to 1, each exactly once.
    for (std::size_t i = 0; i < rendered.size(); ++i) EXPECT_EQ(rendered[i], 160 - static_cast<long>(i));
    EXPECT_EQ(report.steps.back(), 160);
    EXPECT_EQ(report.items.front().second, "文章160");
    std::map<RunReport::Outcome, int> outcomes;
    for (const auto& [outcome, name] : report.items) ++outcomes[outcome];
    // 160 / 7 gives 22 failures; 14 multiples of 11 minus the 2 that already failed leave 12 left
    // out.
    EXPECT_EQ(outcomes[RunReport::Outcome::Failed], 22);
    EXPECT_EQ(outcomes[RunReport::Outcome::LeftOut], 12);  // 77 and 154 failed first
    // Only the pages that failed stay flagged for the next run.
    std::string flagged;
    // Written and left-out records lose their isUpdate flag; only the 22 failed ids keep it.
    for (auto rs = connect()->Execute("select ID from OV_Article where isUpdate = 1 order by ID"); !rs->eof();
         rs->MoveNext())
        flagged += (flagged.empty() ? "" : ",") + rs->field(host::Variant(0)).text();
    EXPECT_EQ(flagged, "7,14,21,28,35,42,49,56,63,70,77,84,91,98,105,112,119,126,133,140,147,154");
}

TEST_P(PublishingCore, ABadRequestIsReportedAsRefused) {
    add_article(1, "一");
    RecordedRun report;
    // 30 February is not a date, so the run is refused before any record is taken.
    run_request("action=Create&type=date&datYear=2026&datMonth=2&datDay=30", report,
                [](long) { return RunReport::Outcome::Written; });
    EXPECT_EQ(report.refusal, "对不起!你选择的日期不正确，请重新选择。");
    EXPECT_FALSE(report.ended);
    EXPECT_TRUE(report.items.empty());
}

TEST_P(PublishingCore, TheRelatedArticlesLeaveOutTheArticleItselfAndTheRecycleBin) {
    // Article 3 is in the bin and article 4 shares no words with the others.
    set_settings({{5, "1"}});
    add_article(1, "网络工具入门");
    add_article(2, "网络工具进阶");
    add_article(3, "网络工具回收", "isLock", "1");
    add_article(4, "别的文章");
    add_article(5, "网络安全");
    const struct {
        const char* title;
        long leave_out;
        const char* ids;  // the rows shown, newest first
    } cases[] = {
        {"网络工具入门", 1, "2"},  // a key of four characters: the trigram table
        {"网络", 0, "5,2,1"},     // two characters: the table itself
        {"网络", 5, "2,1"},
    };
    for (const auto& c : cases) {
        auto k = kernel(RequestBuilder("/Article.asp"));
        const host::Variant connection(connect());
        orvane::publish::RelatedQuery q;
        q.title = c.title;
        q.count = 5;
        q.length = 40;
        q.row = "[{$Topic}]";
        q.leave_out = c.leave_out;
        const std::string box = orvane::publish::related_box(connection, *k, orvane::publish::kArticles, q);
        std::string ids;
        const std::string mark = "Article.asp?id=";
        // The ids are read in page order, each between "Article.asp?id=" and the next quote.
        for (auto at = box.find(mark); at != std::string::npos; at = box.find(mark, at + 1))
            ids += (ids.empty() ? "" : ",") + box.substr(at + mark.size(), box.find('\'', at) - at - mark.size());
        EXPECT_EQ(ids, c.ids) << c.title << " " << box;
    }
}

ORVANE_ON_BOTH_ENGINES(PublishingCore);

}  // namespace
