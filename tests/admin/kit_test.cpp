// The back-end kit: page numbers, the page bar, ticked ids, the way back,
// and the form controls' escaping.
#include <gtest/gtest.h>

#include <vector>

#include "admin/kit/form_rows.h"
#include "admin/kit/list_page.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "support/test_host.h"

using testing_support::RequestBuilder;
namespace kit = orvane::kit;

namespace {

// Wraps a builder in the host's request type so each case can set its query, form or headers
// inline.
host::Request request(const RequestBuilder& builder) { return host::Request(builder); }

// requested_page parses the query and list_page clamps the result at 20 rows per page. Worked: 41
// rows make 3 pages, so page=9 becomes 3 and skips (3-1)*20 = 40 rows, while page=0 and page=-4
// rise to 1. An empty page= counts as 1 and, with 0 rows, gives 0 pages. Spaces around the digits
// pass, but letters, a fraction or trailing words give no value.
TEST(Kit, RequestedPageAndClamping) {
    struct Case {
        const char* query;
        bool number;
        long total, page, pages, skip;
    } cases[] = {
        {"", true, 41, 1, 3, 0},         {"page=2", true, 41, 2, 3, 20},  {"page=9", true, 41, 3, 3, 40},
        {"page=0", true, 41, 1, 3, 0},   {"page=-4", true, 41, 1, 3, 0},  {"page=%202%20", true, 40, 2, 2, 20},
        {"page=", true, 0, 1, 0, 0},     {"page=x", false, 0, 0, 0, 0},   {"page=2.5", false, 0, 0, 0, 0},
        {"page=1%20or%201", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto requested = kit::requested_page(request(RequestBuilder("/admin/a.asp").query(c.query)));
        ASSERT_EQ(requested.has_value(), c.number) << c.query;
        // A refused query has nothing to clamp, so its zero columns are never compared.
        if (!c.number) continue;
        const kit::ListPage p = kit::list_page(c.total, 20, *requested);
        EXPECT_EQ(p.page, c.page) << c.query;
        EXPECT_EQ(p.pages, c.pages) << c.query;
        EXPECT_EQ(p.skip(), c.skip) << c.query;
    }
}

// carried copies message but uses a query-only action and carries two fields; ads uses
// kPlainBarLook with its own address. The loop lists ads at 12 per page, so 15 ads make 2 pages,
// and the others at 20.
TEST(Kit, PageBarText) {
    const kit::PageBar message{.action = "admin_message.asp", .noun = "共有公告 ", .unit = " 篇"};
    kit::PageBar carried = message;
    carried.action = "?clasid=3";
    // The keyword's space, ampersand, angle bracket and quote show both encodings at once:
    // form-encoded in the links, attribute-escaped in the jump form's hidden input.
    carried.carried = {{"clasid", "3"}, {"keyword", "a b&<\""}};
    carried.jump_button = "GO";
    const kit::PageBar ads{.action = "admin_adcolumn.asp",
                           .address = "admin_adcolumn.asp",
                           .noun = "共有广告 ",
                           .look = kit::kPlainBarLook};
    // The page drop-down for 41 rows with page 2 selected; only the page-2 case expects it, right
    // after the jump label.
    const std::string message_options = "<select name=page size=1 onchange=\"javascript:submit()\"><option value=1>第1页"
                                        "</option><option value=2 selected>第2页</option><option value=3>第3页</option>"
                                        "</select>";
    struct Case {
        const kit::PageBar* bar;
        long total, page;
        std::string text;  // between the bar's opening cell and its closing
    } cases[] = {
        {&message, 41, 1,
         "共有公告 <font COLOR=#FF0000><B>41</B></font> 篇&nbsp;首 页&nbsp;上一页&nbsp;<a href=?page=2>下一页</a>&nbsp;"
         "<a href=?page=3>尾 页</a> &nbsp;页次：<strong><font color=red>1</font>/3</strong>页 &nbsp;转到："},
        {&message, 41, 2,
         "<a href=?page=1>首 页</a>&nbsp;<a href=?page=1>上一页</a>&nbsp;<a href=?page=3>下一页</a>&nbsp;"
         "<a href=?page=3>尾 页</a> &nbsp;页次：<strong><font color=red>2</font>/3</strong>页 &nbsp;转到：" +
             message_options},
        {&message, 5, 1,
         "共有公告 <font COLOR=#FF0000><B>5</B></font> 篇&nbsp;首 页&nbsp;上一页&nbsp;下一页&nbsp;尾 页 &nbsp;页次："
         "<strong><font color=red>1</font>/1</strong>页 &nbsp;转到："},
        {&ads, 15, 1,
         "共有广告 <font color=red><b>15</b></font> 首 页 上一页 <a href=\"admin_adcolumn.asp?page=2\">下一页</a> "
         "<a href=\"admin_adcolumn.asp?page=2\">尾 页</a> 页次：1/2页 转到："},
        {&ads, 15, 2,
         "<a href=\"admin_adcolumn.asp?page=1\">首 页</a> <a href=\"admin_adcolumn.asp?page=1\">上一页</a> 下一页 尾 页 "
         "页次：2/2页 转到："},
        {&carried, 41, 2,
         "<a href=?page=1&amp;clasid=3&amp;keyword=a+b%26%3C%22>首 页</a>&nbsp;<a href=?page=1&amp;clasid=3&amp;keyword=a+b"
         "%26%3C%22>上一页</a>&nbsp;<a href=?page=3&amp;clasid=3&amp;keyword=a+b%26%3C%22>下一页</a>"},
        {&carried, 41, 2, "转到：<input name=page size=3> <input type=submit name=Submit value='GO'></td>"},
    };
    for (const auto& c : cases) {
        // Each expected text only has to appear somewhere in the bar, so a case can pin the
        // counts, the links or the jump field alone.
        const std::string bar = kit::page_bar(*c.bar, kit::list_page(c.total, c.bar == &ads ? 12 : 20, c.page));
        EXPECT_NE(bar.find(c.text), std::string::npos) << c.text << "\n" << bar;
    }
    // The jump is a GET of the list that carries what the links carry.
    EXPECT_EQ(
        kit::page_bar(message, kit::list_page(41, 20, 1)).rfind("<form method=get action=\"admin_message.asp\">", 0),
        0u);
    // rfind(x, 0) == 0 checks that the bar starts with x. With carried fields the form's action is
    // empty, not the query-only action, and each carried pair follows as a hidden input in the
    // order given.
    EXPECT_EQ(kit::page_bar(carried, kit::list_page(41, 20, 1))
                  .rfind("<form method=get action=\"\"><input type=hidden name=clasid value=\"3\">"
                         "<input type=hidden name=keyword value=\"a b&amp;&lt;&quot;\">",
                         0),
              0u);
}

// A token is kept only if, once spaces are trimmed, it is a whole number above zero: x, 0 and -2
// are dropped, a bracketed expression with no comma drops whole, and so does the ten-digit
// 1234567890. A name sent twice gives both values. in_list joins ids with a comma and a space.
TEST(Kit, SelectedIdsKeepOnlyWholeNumbersAboveZero) {
    struct Case {
        const char* form;
        std::vector<long> ids;
    } cases[] = {
        {"sel=3%2C+5%2C+8", {3, 5, 8}},
        {"sel=3%2C+x%2C+5", {3, 5}},
        {"sel=101%29+or+%281%3D1", {}},
        {"sel=0%2C-2%2C7", {7}},
        {"sel=+12+%2C13", {12, 13}},
        {"sel=1234567890", {}},
        {"sel=4&sel=6", {4, 6}},  // the same box name sent twice
        {"other=1", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::selected_ids(request(RequestBuilder("/admin/a.asp").form(c.form)), "sel"), c.ids) << c.form;
    EXPECT_EQ(kit::in_list({3, 5, 8}), "3, 5, 8");
}

// With host localhost:8080, a referrer comes back only if it is a path on this site or an http or
// https address naming that host and port, with scheme and host matched regardless of case. A host
// that merely begins with localhost:8080, a // or slash-backslash start, a javascript: address and
// an empty header all give an empty string.
TEST(Kit, BackOnlyToThisSite) {
    struct Case {
        const char* referrer;
        bool kept;
    } cases[] = {
        {"admin_message.asp?page=2", true},
        {"/admin/admin_message.asp", true},
        {"http://localhost:8080/admin/a.asp?x=1", true},
        {"HTTPS://LOCALHOST:8080/admin/", true},
        {"http://localhost:8080.evil.example/", false},
        {"http://evil.example/admin/a.asp", false},
        {"//evil.example/a.asp", false},
        {"/\\evil.example/a.asp", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto req = request(RequestBuilder("/admin/a.asp").header("Host", "localhost:8080").header("Referer", c.referrer));
        // A kept referrer is returned as sent, so the uppercase one stays uppercase.
        EXPECT_EQ(kit::same_site_referrer(req), c.kept ? c.referrer : "") << c.referrer;
    }
}

// By default, and with Kind::Html, a value is escaped in full, so &amp; becomes &amp;amp;.
// Kind::Encoded keeps entities already present: an attribute gets only its quote escaped, and
// text_area keeps the markup but escapes a closing textarea tag and a script tag. confirm_submit's
// message sits in a JavaScript string inside onclick, so the apostrophe gets a backslash, the
// newline is written as backslash n and double quotes become &quot;.
TEST(Kit, ControlsEscapeWhatTheyHold) {
    using orvane::escape::Kind;
    // The second value holds a quote, which is written as 1&quot; in the attribute, while the
    // selected and checked match uses the raw value.
    const kit::Choice places[] = {{"0", "所有"}, {"1\"", "下载"}};
    struct Case {
        std::string markup, expected;
    } cases[] = {
        {kit::text_input({.name = "title", .value = "a\"b<c>&amp;", .size = 50}),
         "<input type=text name=\"title\" size=50 value=\"a&quot;b&lt;c&gt;&amp;amp;\">"},
        {kit::text_input({.name = "title", .value = "a\"b&lt;c&gt;", .size = 50, .kind = Kind::Encoded}),
         "<input type=text name=\"title\" size=50 value=\"a&quot;b&lt;c&gt;\">"},
        {kit::text_input({.name = "w", .value = "5", .size = 6, .max_length = 5, .id = "w"}),
         "<input type=text name=\"w\" id=\"w\" size=6 maxlength=5 value=\"5\">"},
        {kit::hidden_field("content1", "<p class=\"x\">'</p>", "body"),
         "<input type=hidden name=content1 id=body value=\"&lt;p class=&quot;x&quot;&gt;&#39;&lt;/p&gt;\">"},
        {kit::text_area("content1", "a<BR>&nbsp;b</textarea><script>", "rows=2", Kind::Encoded),
         "<textarea name=content1 rows=2>a<BR>&nbsp;b&lt;/textarea&gt;&lt;script&gt;</textarea>"},
        {kit::text_area("Remark", "<p>&amp;</p>", "rows=2", Kind::Html),
         "<textarea name=Remark rows=2>&lt;p&gt;&amp;amp;&lt;/p&gt;</textarea>"},
        {kit::drop_down("statid", places, "0"),
         "<select name=statid><option value=\"0\" selected>所有</option><option value=\"1&quot;\">下载</option></select>"},
        {kit::radio_group("isTop", places, "1\""),
         "<input type=radio name=isTop value=\"0\">所有 <input type=radio name=isTop value=\"1&quot;\" checked>下载 "},
        {kit::check_box("updatetime", "yes", "更新时间"), "<input type=checkbox name=updatetime value=\"yes\">更新时间"},
        {kit::button("button", "查看内容长度", "checklength(document.myform)"),
         "<input type=button value=\"查看内容长度\" onclick=\"checklength(document.myform)\">"},
        {kit::confirm_submit("清空", "it's \"all\"\n确定?", "formaction=\"?action=delall\""),
         "<input type=submit value=\"清空\" onclick=\"return confirm('it\\'s &quot;all&quot;\\n确定?');\" "
         "formaction=\"?action=delall\">"},
    };
    // Equality is exact, so attribute order, spacing and the space after each radio label all
    // count.
    for (const auto& c : cases) EXPECT_EQ(c.markup, c.expected);
    // form_row puts the label and the control in two forumRow cells of a row carrying the given
    // id, and ends it with CRLF.
    EXPECT_EQ(kit::form_row("标题：", "<input>", "settable0"),
              "<tr id=\"settable0\"><td class=forumRow width=\"20%\" align=right>标题：</td><td class=forumRow><input>"
              "</td></tr>\r\n");
}

}  // namespace
