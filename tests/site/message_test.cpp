// message.asp: one announcement, by a checked id.
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

class MessagePage : public testing_support::SitePageTest {};

TEST_P(MessagePage, ShowsOneAnnouncementByItsId) {
    // The text is stored encoded (line breaks as "<BR>"); markup that did
    // not come from the encoder is shown as text.
    sql("insert into OV_Message (id, title, content, writer, statid, postime) values (3, '升级通知', "
        "'<b>今晚</b>维护<BR>&nbsp;请留意', '站长', 0, '2024-02-03 10:00:00')");
    struct Case {
        std::string query, expected;
    };
    const Case cases[] = {
        {"id=3", "&lt;b&gt;今晚&lt;/b&gt;维护<BR>&nbsp;请留意"},
        {"id=3", "站长 2024-02-03 10:00:00"},
        {"id=4", "找不到这条公告"},
        {"id=3%20or%201=1", "没有指定要查看的公告"},
        {"id=-1", "没有指定要查看的公告"},
        {"", "没有指定要查看的公告"},
    };
    for (const auto& c : cases) {
        const std::string out = run_page("OrvaneSite.Message", RequestBuilder("/message.asp").query(c.query));
        EXPECT_TRUE(has(out, c.expected)) << c.query << "\n" << out;
    }
}

ORVANE_ON_BOTH_ENGINES(MessagePage);

}  // namespace
