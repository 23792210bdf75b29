// download.asp?id=<address id>&downid=<server id>: counts a download of the
// software and sends the browser to the file. A direct address (server 0)
// is used as stored; otherwise the address is a path below the download
// path `downid` of the address's server group.
#include <cmath>

#include "host/recordset.h"
#include "host/text.h"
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
    explicit Download(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "Download"; }

    void Run() {
        const long id = number("id");
        if (id <= 0) return refuse("没有指定下载地址，请从软件页面的下载链接进入。");
        auto site = kernel->Execute("select SoftID, serverid, DownSite from OV_SoftSite where ID = " + std::to_string(id));
        if (!site->is_open() || site->eof()) return refuse("找不到这个下载地址，它可能已被删除。");
        const long softid = site->field(host::Variant("SoftID")).to_long();
        auto soft = kernel->Execute("select HitsTime from OV_SoftInfo where isLock = 0 and softid = " +
                                    std::to_string(softid));
        if (!soft->is_open() || soft->eof()) return refuse("这个软件不存在或已被删除。");

        const std::string address = resolve(site->field(host::Variant("serverid")).to_long(),
                                             host::trim(site->field(host::Variant("DownSite")).text()));
        if (address.empty()) return refuse("找不到这个下载服务器，请选择其他下载地址。");
        if (!is_site_or_web_address(address)) return refuse("这个下载地址无效，请选择其他下载地址。");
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

    void refuse(const std::string& message) {
        write_notice(Response(), "下载提示", "<li>" + message + "</li>",
                     "<a href=javascript:history.go(-1)>返回上一页</a> | <a href=\"" +
                         host::html_encode(kernel->SetupDir) + "\">返回首页</a>");
    }
};

void add_download(host::Registry& registry) { add_page<Download>(registry, "Download"); }

}  // namespace site
