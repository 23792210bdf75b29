// download.asp for members: a record's grade against the member's group,
// its points taken once a day in one transaction, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "site/member_download.h"
#include "site/member_fixture.h"

using testing_support::RequestBuilder;

namespace {

class MemberDownloads : public testing_support::MemberTest {
protected:
    // Counts the member's rows in the download log. A refusal adds none, and a repeat of the same
    // record on the same day adds no second row.
    long logged(long id) {
        return std::stol(value("select count(*) from OV_DownLog where userid = " + std::to_string(id)));
    }
};

TEST_P(MemberDownloads, VisitorsGetFreeRecordsOnlyAndAreToldWhy) {
    Browser visitor;
    download(visitor, 1);
    // Record 1 needs no sign-in, so a visitor is redirected straight to its file.
    EXPECT_EQ(redirect(), "http://files.example/1.zip");
    for (const long softid : {2L, 3L}) {
        const std::string out = download(visitor, softid);
        EXPECT_EQ(redirect(), "") << softid;
        EXPECT_TRUE(has(out, "请先登录")) << out;
        EXPECT_TRUE(has(out, "user/reg.asp")) << out;
        // The refusal page must not reveal the file's address.
        EXPECT_EQ(out.find("files.example"), std::string::npos);
    }
    // The refusal for record 3 still states its price of 10 points.
    EXPECT_TRUE(has(download(visitor, 3), "需要 10 点"));
    EXPECT_EQ(value("select Hits from OV_SoftInfo where softid = 2"), "0");  // a refusal is not counted
}

TEST_P(MemberDownloads, GradesAtTheBoundary) {
    sql("insert into OV_UserGroup (groupid, GroupName, Grades) values (3, '中级会员', 4)");
    sql("insert into OV_SoftInfo (softid, SoftName, isMember) values (4, '一级软件', 1)");
    sql("insert into OV_SoftSite (ID, SoftID, serverid, SiteName, DownSite) values (4, 4, 0, '下载', "
        "'http://files.example/4.zip')");
    struct Case {
        // Cases run in order with a fresh member each, so no daily log or session carries over.
        long group;  // 0: none (grade 0)
        long softid;
        bool allowed;
    } cases[] = {
        {0, 1, true}, {0, 4, false}, {1, 4, true}, {1, 2, false}, {3, 2, false}, {2, 2, true}, {2, 4, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "m" + std::to_string(++n);
        add_member(name, "long enough", c.group, 0);
        Browser b;
        sign_in(b, name, "long enough");
        const std::string out = download(b, c.softid);
        // An allowed download shows as a redirect to the file; a refusal leaves none and names the
        // missing grade.
        EXPECT_EQ(!redirect().empty(), c.allowed) << "group " << c.group << ", record " << c.softid << ": " << out;
        if (!c.allowed) {
            EXPECT_TRUE(has(out, "等级不够")) << out;
        }
    }
}

TEST_P(MemberDownloads, GroupChangesCountAtOnceWithoutSigningInAgain) {
    const long id = add_member("tom", "long enough", 1, 0);
    Browser b;
    sign_in(b, "tom", "long enough");
    EXPECT_TRUE(has(download(b, 2), "等级不够"));
    // The group is changed directly in the table; the next download must honour it within the same
    // sign-in.
    sql("update OV_User set groupid = 2 where userid = " + std::to_string(id));
    download(b, 2);
    EXPECT_EQ(redirect(), "http://files.example/2.zip");
}

TEST_P(MemberDownloads, PointsAreTakenOnceADayAndNeverBelowZero) {
    sql("insert into OV_SoftInfo (softid, SoftName, MoneyNum) values (5, '贵的软件', 11)");
    sql("insert into OV_SoftSite (ID, SoftID, serverid, SiteName, DownSite) values (5, 5, 0, '下载', "
        "'http://files.example/5.zip')");
    const long id = add_member("tom", "long enough", 1, 10);
    Browser b;
    sign_in(b, "tom", "long enough");
    // Record 5 costs 11 against 10 held, so it is refused with both numbers and nothing is
    // deducted or logged.
    const std::string short_of = download(b, 5);  // 11 of 10: refused, nothing taken or logged
    EXPECT_EQ(redirect(), "");
    EXPECT_TRUE(has(short_of, "需要 11 点，您现在有 10 点")) << short_of;
    EXPECT_EQ(points(id), 10);
    EXPECT_EQ(logged(id), 0);
    // Record 3 costs exactly the 10 held, leaving 0; equality is allowed.
    download(b, 3);  // 10 of 10: all of them
    EXPECT_EQ(redirect(), "http://files.example/3.zip");
    EXPECT_EQ(points(id), 0);
    download(b, 3);  // the same record again that day: free
    EXPECT_EQ(redirect(), "http://files.example/3.zip");
    EXPECT_EQ(points(id), 0);
    EXPECT_EQ(logged(id), 1);
    // Another day takes the points again: there are none.
    sql("update OV_DownLog set LogDay = '2001-01-01'");
    EXPECT_TRUE(has(download(b, 3), "您的点数不够"));
    EXPECT_EQ(points(id), 0);
    const std::string page = visit(b, "OrvaneSite.UserIndex", request(b, "/user/index.asp"));
    EXPECT_TRUE(has(page, "收费软件")) << page;
    EXPECT_TRUE(has(page, "扣除 10 点")) << page;
}

TEST_P(MemberDownloads, DownloadsAtTheSameTimeNeverSpendMoreThanHeld) {
    const long id = add_member("tom", "long enough", 1, 35);
    constexpr int kRecords = 8;
    // Eight records at 10 points each against 35 held.
    for (int i = 0; i < kRecords; ++i)
        sql("insert into OV_SoftInfo (softid, SoftName, MoneyNum) values (" + std::to_string(100 + i) + ", 'x', 10)");
    // A page's connection each, as pages running at once have.
    std::vector<std::shared_ptr<host::Context>> pages;
    std::vector<std::shared_ptr<host::Connection>> connections;
    // Each page has its own context and open connection, so the threads below reach the database
    // at the same time.
    for (int i = 0; i < kRecords; ++i) {
        pages.push_back(host.context());
        connections.push_back(
            std::dynamic_pointer_cast<host::Connection>(pages.back()->create_object("ADODB.Connection")));
        connections.back()->Open(connection_string);
    }
    std::vector<site::MemberVerdict> verdicts(kRecords);
    std::vector<std::thread> threads;
    // Each thread writes only its own verdicts slot, so the vector needs no lock.
    for (int i = 0; i < kRecords; ++i)
        threads.emplace_back([&, i] {
            // Every call carries the same day, so all eight charges compete for the same points.
            verdicts[i] = site::member_download(*connections[i],
                                                {id, 100L + i, 0, 10, "2026-12-14", "2026-12-14 10:00:00", "10.0.0.1"})
                              .verdict;
        });
    for (auto& t : threads) t.join();
    const auto allowed = std::count(verdicts.begin(), verdicts.end(), site::MemberVerdict::Allowed);
    // 35 points pay for three downloads at 10: three are allowed, five are short, and 5 points
    // remain.
    EXPECT_EQ(allowed, 3);
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), site::MemberVerdict::ShortOfPoints), kRecords - 3);
    EXPECT_EQ(points(id), 5);
    EXPECT_EQ(logged(id), 3);
    // The same record over and over, as from one page opened many times: taken once.
    for (int i = 0; i < 4; ++i)
        site::member_download(*connections[0], {id, 200, 0, 5, "2026-12-14", "2026-12-14 10:00:00", "10.0.0.1"});
    EXPECT_EQ(points(id), 0);
}

TEST_P(MemberDownloads, LockedMembersAreRefusedEvenFreeRecords) {
    const long id = add_member("tom", "long enough", 2, 50);
    Browser b;
    sign_in(b, "tom", "long enough");
    // The lock is set after sign-in, so it is read on each download.
    sql("update OV_User set isLock = 1 where userid = " + std::to_string(id));
    for (const long softid : {1L, 2L, 3L}) {
        EXPECT_TRUE(has(download(b, softid), "已被锁定")) << softid;
        EXPECT_EQ(redirect(), "");
    }
    // A locked member's refusals take no points.
    EXPECT_EQ(points(id), 50);
}

ORVANE_ON_BOTH_ENGINES(MemberDownloads);

}  // namespace
