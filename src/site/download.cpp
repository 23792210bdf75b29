// download.asp?id=<address id>&downid=<server id>: counts a download of the
// software and sends the browser to the file. A direct address (server 0)
// is used as stored; otherwise the address is a path below the download
// path `downid` of the address's server group. A record for members (a
// grade in isMember, or points in MoneyNum) is served only to a signed-in
// member whose group has that grade and who holds the points; anyone else
// is told why instead of getting the address.
#include <cmath>

#include "host/recordset.h"
#include "host/text.h"
#include "site/member_account.h"
#include "site/member_download.h"
#include "site/notice_page.h"
#include "site/site_page.h"
#include "kernel/request_number.h"

namespace site {

namespace {

// Day number, Monday-based week start and month of a date, for the counters.
struct Period {
    long day, week, month;
};

Period period_of(const host::Date& d) {
    const long day = static_cast<long>(std::floor(d.serial));
    const long weekday = ((day + 5) % 7 + 7) % 7;  // 0 = Monday (serial 0 is a Saturday)
    const auto p = d.parts();
    return {day, day - weekday, p.year * 12 + p.month};
}

// Counter expression: go on counting in the same period, else start again.
std::string counter(const char* column, bool same_period) {
    return std::string(column) + " = " + (same_period ? std::string(column) + " + 1" : "1");
}

}  // namespace

class Download : public SitePage<Download> {
public:
    explicit Download(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {}
    std::string_view class_name() const override { return "Download"; }

    void Run() {
        const long id = number("id");
        if (id <= 0) return refuse("没有指定下载地址，请从软件页面的下载链接进入。");
        auto site = kernel->Execute("select SoftID, serverid, DownSite from OV_SoftSite where ID = " + std::to_string(id));
        if (!site->is_open() || site->eof()) return refuse("找不到这个下载地址，它可能已被删除。");
        const long softid = site->field(host::Variant("SoftID")).to_long();
        auto soft = kernel->Execute(
            "select HitsTime, isMember, MoneyNum from OV_SoftInfo where isLock = 0 and softid = " +
            std::to_string(softid));
        if (!soft->is_open() || soft->eof()) return refuse("这个软件不存在或已被删除。");

        const std::string address = resolve(site->field(host::Variant("serverid")).to_long(),
                                             host::trim(site->field(host::Variant("DownSite")).text()));
        if (address.empty()) return refuse("找不到这个下载服务器，请选择其他下载地址。");
        if (!is_site_or_web_address(address)) return refuse("这个下载地址无效，请选择其他下载地址。");
        const auto asked = [&](const char* column) {
            return orvane::whole_value(soft->field(host::Variant(column))).value_or(0);
        };
        if (!member_may_download(softid, asked("isMember"), asked("MoneyNum"))) return;
        count(softid, soft->field(host::Variant("HitsTime")));
        Response().Redirect(host::replace_all(address, " ", "%20"));
    }

private:
    long number(const char* name) const {
        return orvane::whole_value(Request()(name)).value_or(0);
    }

    // The full address, or "" when the chosen server is not one of the group's.
    std::string resolve(long group, const std::string& path) {
        if (group == 0) return path;
        const long server = number("downid");
        if (server <= 0) return {};
        auto rs = kernel->Execute("select ServerUrl from OV_ServerSite where isLock = 0 and depth > 0 and rootid = " +
                                  std::to_string(group) + " and serverid = " + std::to_string(server));
        if (!rs->is_open() || rs->eof()) return {};
        std::string base = host::trim(rs->field(host::Variant("ServerUrl")).text());
        if (base.empty()) return {};
        if (base.back() != '/') base += '/';
        std::size_t skip = 0;
        while (skip < path.size() && path[skip] == '/') ++skip;
        return base + path.substr(skip);
    }

    // Total, day, week and month counters; HitsTime holds the last download.
    void count(long softid, const host::Variant& last) {
        const host::Date now = kernel->NowTime.to_date();
        Period before{-1, -1, -1};
        host::ignore_errors([&] {
            if (!last.is_null() && !last.is_empty()) before = period_of(last.to_date());
        });
        const Period current = period_of(now);
        kernel->Execute("update OV_SoftInfo set Hits = Hits + 1, " + counter("DayHits", before.day == current.day) +
                        ", " + counter("WeekHits", before.week == current.week) + ", " +
                        counter("MonthHits", before.month == current.month) + ", HitsTime = '" + now.full_text() +
                        "' where softid = " + std::to_string(softid));
    }

    // Whether the visitor may have the record; when not, the page says why.
    bool member_may_download(long softid, long grade, long cost) {
        const long member = signed_in_member(*kernel);
        const bool for_members = grade > 0 || cost > 0;
        if (member <= 0) {
            if (!for_members) return true;
            refuse_member("这是会员软件，请先登录后再下载。" +
                          std::string(cost > 0 ? "下载它需要 " + std::to_string(cost) + " 点。" : ""));
            return false;
        }
        auto connection = Conn.as<host::Connection>();
        if (!connection) host::err::raise(host::err::ObjectRequired, "no database connection");
        const std::string now = kernel->NowTime.to_date().full_text();
        const MemberDownload result =
            member_download(*connection, {member, softid, grade, cost, now.substr(0, 10), now, kernel->GetUserip});
        switch (result.verdict) {
            case MemberVerdict::Allowed:
                return true;
            case MemberVerdict::Locked:
                refuse("您的账户已被锁定，不能下载。请与网站管理员联系。");
                return false;
            case MemberVerdict::GradeTooLow:
                refuse_member("您所在的会员组等级不够，不能下载这个软件（需要等级 " + std::to_string(grade) +
                              "，您的等级是 " + std::to_string(result.grade) + "）。");
                return false;
            case MemberVerdict::ShortOfPoints:
                refuse_member("您的点数不够：下载这个软件需要 " + std::to_string(cost) + " 点，您现在有 " +
                              std::to_string(result.points) + " 点。");
                return false;
        }
        return false;
    }

    void refuse_member(const std::string& message) {
        const std::string dir = host::html_encode(kernel->SetupDir);
        write_notice(Response(), "下载提示", "<li>" + message + "</li>",
                     "<a href=\"" + dir + "user/login.asp\">会员登录</a> | <a href=\"" + dir +
                         "user/reg.asp\">注册会员</a> | <a href=\"" + dir +
                         "user/index.asp\">会员中心</a> | <a href=javascript:history.go(-1)>返回上一页</a>");
    }

    void refuse(const std::string& message) {
        write_notice(Response(), "下载提示", "<li>" + message + "</li>",
                     "<a href=javascript:history.go(-1)>返回上一页</a> | <a href=\"" +
                         host::html_encode(kernel->SetupDir) + "\">返回首页</a>");
    }
};

void add_download(host::Registry& registry) { add_page<Download>(registry, "Download"); }

}  // namespace site
