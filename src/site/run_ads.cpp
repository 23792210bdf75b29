// runads.asp?id=<ad id>: the popup window a popup ad opens. Shows the ad on
// a page of its own and counts the view.
#include "admin/site/ad_markup.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "site/notice_page.h"
#include "site/site_page.h"
#include "kernel/request_number.h"

namespace site {

class RunAds : public SitePage<RunAds> {
public:
    explicit RunAds(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "RunAds"; }

    void Run() {
        // A missing or unparsable id becomes 0. Any id of 0 or below ends at the notice before a
        // query is run, so only a positive number is ever put into the SQL text.
        const long id = orvane::whole_value(Request()("id")).value_or(0);
        if (id <= 0) return notice("没有指定要显示的广告。");
        // The select and the update share this clause. An ad is therefore counted only when it is
        // unlocked and has that id; a locked ad is neither shown nor counted.
        const std::string where = " where isLock = 0 and id = " + std::to_string(id);
        auto rs = kernel->Execute("select * from OV_AdColumn" + where);
        if (!rs->is_open() || rs->eof()) return notice("这个广告不存在或已被锁定。");
        const orvane::ads::Ad ad = orvane::ads::read_ad(*rs);
        // This runs only after the row was found and read into `ad`. A missing or locked ad never
        // reaches it.
        kernel->Execute("update OV_AdColumn set AdsHits = AdsHits + 1" + where);
        // The title is escaped by the kind recorded for the HomeName column, the same way that
        // column's text is escaped elsewhere.
        const std::string title = orvane::escape::text(orvane::escape::kind_of("OV_AdColumn", "HomeName"), ad.home_name);
        Response().Write("<html><head><title>" + title +
                         "</title><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">\r\n"
                         "<style>body{margin:0;padding:0}</style></head><body>\r\n" +
                         orvane::ads::ad_markup(ad) + "\r\n</body></html>\r\n");
    }

private:
    // Each notice ends with a link that closes the window, because this page is opened as a popup
    // of its own.
    void notice(const std::string& message) {
        write_notice(Response(), "广告", "<li>" + message + "</li>", "<a href=javascript:window.close()>关闭窗口</a>");
    }
};

void add_run_ads(host::Registry& registry) { add_page<RunAds>(registry, "RunAds"); }

}  // namespace site
