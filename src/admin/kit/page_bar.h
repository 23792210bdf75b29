#pragma once
// The page bar of a back-end list, described by data: what it counts, where
// its links and its jump go, and the look of its pieces. One bar serves
// every list of the back end.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/kit/list_page.h"

namespace orvane::kit {

// The pieces whose markup differs between lists. "{n}" in `count` is the row
// count; "{p}" and "{n}" in `position` are the page and the page count.
struct PageBarLook {
    std::string_view width = "100%";  // of the bar's table
    std::string_view count = "<font COLOR=#FF0000><B>{n}</B></font>";
    std::string_view gap = "&nbsp;";  // after the count and between the four links
    std::string_view after_last = " ";
    std::string_view position = "&nbsp;页次：<strong><font color=red>{p}</font>/{n}</strong>页 &nbsp;转到：";
    bool quoted_links = false;
    std::string_view first = "首 页";  // the first and last page's links
    std::string_view last = "尾 页";
};

// The ad list's bar: plain spaces, quoted links, no emphasis on the page.
inline constexpr PageBarLook kPlainBarLook{"95%", "<font color=red><b>{n}</b></font>", " ", " ", "页次：{p}/{n}页 转到：",
                                          true};

struct PageBar {
    std::string action = {};   // the list's own address ("admin_message.asp", "?clasid=3"): the jump's target
    std::string address = {};  // the page its links name before "?page=m" ("" for the page itself)
    // Request values every link carries after the page number, in order.
    std::vector<std::pair<std::string, std::string>> carried = {};
    std::string caption = {};      // markup shown in red before the count; none when empty
    std::string noun = {};         // "共有公告 "
    std::string unit = {};         // " 篇"
    std::string jump_button = {};  // empty: a drop-down of the pages that posts on change;
                              // else a page field and a button with this text
    PageBarLook look = {};
};

// The address of page m of the bar, escaped for an attribute.
std::string page_link(const PageBar& bar, long m);

// The whole bar for `page`: its form and table, the count, the first /
// previous / next / last links (plain text where they would lead nowhere),
// the position and the jump.
std::string page_bar(const PageBar& bar, const ListPage& page);

}  // namespace orvane::kit
