/*
 * Builds the paging bars and type menus of the section lists as HTML strings. list_page_bar and
 * the two category bars share one rule: first and previous become plain text on page 1, and next
 * and last become plain text on the final page. category_bar_head holds that shared part for the
 * category bars. StaticCategoryBar builds its drop-down options once in the constructor and
 * records where each page's "selected " goes, so html(p) only splices that word in. type_menu
 * grows a page's text item by item and replaces markers across the whole text each time.
 */
#include "publish/list_navigation.h"

#include <algorithm>

#include "host/text.h"
#include "publish/page_frame.h"

namespace orvane::publish {

std::string list_page_bar(const std::string& caption, const std::function<std::string(long)>& link, long per_page,
                          long count, long k) {
    // Clamped to at least 1, so an empty list shows page 1 of 1 and a drop-down with one option.
    const long n = std::max(page_count(count, per_page), 1L);
    auto a = [&](long m, const std::string& label) { return "<a href=" + link(m) + ">" + label + "</a>"; };
    // The drop-down moves to the page itself; a form that also submitted
    // on change would post over that move (to a static file, which refuses it).
    std::string bar = "<table cellspacing=1 width='100%' border=0><form method=Post><tr><td "
                      "align=center> \r\n<font color='red'>" + caption + "</font> \r\n" + std::to_string(count);
    // k < 2 covers page 1 and any smaller k: first and previous are then plain text.
    bar += k < 2 ? "个&nbsp;&nbsp;首 页&nbsp;&nbsp;上一页&nbsp;&nbsp;"
                 : "个&nbsp;&nbsp;" + a(1, "首 页") + "&nbsp;&nbsp;" + a(k - 1, "上一页") + "&nbsp;&nbsp;";
    // n - k < 1 means page k is the last or beyond it, and next and last are plain text. Example:
    // with n = 3 and k = 2, both next and last link page 3.
    bar += n - k < 1 ? "下一页&nbsp;&nbsp;尾 页 " : a(k + 1, "下一页") + "&nbsp;&nbsp;" + a(n, "尾 页");
    bar += "\r\n&nbsp;页次：<strong><font color=red>" + std::to_string(k) + "</font>/" + std::to_string(n) +
           "</strong>页&nbsp;<b>" + std::to_string(per_page) + "</b>个/页\r\n";
    bar += "&nbsp;转到：<select name='page' size='1' style=\"font-size: 9pt\" "
           "onChange='javascript:window.open(this.options[this.selectedIndex].value,\"_top\")'>\r\n";
    // Every page gets an option whose value is its address; the onChange above opens it in the top
    // window.
    for (long i = 1; i <= n; ++i)
        bar += "&nbsp;<option value='" + link(i) + "' " + (i == k ? "selected " : "") + ">第" + std::to_string(i) +
               "页</option>";
    return bar + "&nbsp;</select> \r\n</td></tr></FORM></table>\r\n";
}

std::string category_bar_head(const std::string& form_open, const std::string& caption, const char* unit, long p,
                              long n, long count, const std::function<std::string(long, const char*)>& link) {
    std::string html = form_open + "\r\n<font color='red'>" + caption + "</font> 共有 <font COLOR=#FF0000><strong>" +
                       std::to_string(count) + "</strong></font> " + unit + "&nbsp;";
    if (p < 2) html += "首 页&nbsp;上一页&nbsp;";
    else html += link(1, "首 页") + "&nbsp;" + link(p - 1, "上一页") + "&nbsp;";
    if (n - p < 1) html += "下一页&nbsp;尾 页";
    else html += link(p + 1, "下一页") + "&nbsp;" + link(n, "尾 页");
    html += "\r\n&nbsp;页次：<strong><font color=red>" + std::to_string(p) + "</font>/" + std::to_string(n) +
            "</strong>页 &nbsp;转到：";
    return html;
}

StaticCategoryBar::StaticCategoryBar(const Section& section, std::string caption, const char* unit, std::string order,
                                     long count, long per_page)
    : section_(section), caption_(std::move(caption)), order_(std::move(order)), unit_(unit), count_(count),
      n_(page_count(count, per_page)) {
    // Each option is "&nbsp;<option value='file' " followed by ">第i页</option>". marks_ records the
    // offset between the two parts, so page i's mark is marks_[i - 1].
    for (long i = 1; i <= n_; ++i) {
        options_ += "&nbsp;<option value='" + file(i) + "' ";
        marks_.push_back(options_.size());
        options_ += ">第" + std::to_string(i) + "页</option>";
    }
}

std::string StaticCategoryBar::file(long m) const {
    // Example: order "Hits" and page 2 give the section's list_file followed by
    // "_Hits_Desc_2.html".
    return std::string(section_.list_file) + "_" + order_ + "_Desc_" + std::to_string(m) + ".html";
}

std::string StaticCategoryBar::html(long p) const {
    std::string bar = category_bar_head(
        "<table cellspacing=1 width='100%' border=0><form method=Post><tr><td align=center> ", caption_, unit_, p, n_,
        count_, [&](long i, const char* label) { return "<a href=" + file(i) + ">" + label + "</a>"; });
    bar += "<select name='page' size='1' style=\"font-size: 9pt\" "
           "onChange='javascript:window.open(this.options[this.selectedIndex].value,\"_top\")'>\r\n";
    // p must lie between 1 and n_. The options text is split at page p's mark and "selected " is
    // inserted there, leaving the other options as built.
    const std::size_t at = marks_[static_cast<std::size_t>(p - 1)];
    bar.append(options_, 0, at).append("selected ").append(options_, at);
    return bar + "&nbsp;</select> \r\n</td></tr></FORM></table>\r\n";
}

std::string dynamic_category_bar(const std::string& query, const std::string& caption, const char* unit, long p,
                                 long n, long count) {
    // The form posts back to this page with the same query, and its text field named page lets a
    // page number be typed in.
    return category_bar_head("<table cellspacing=1 width='100%' border=0><form method=Post action=?" + query +
                                 "><tr><td align=center> ",
                             caption, unit, p, n, count,
                             [&](long i, const char* label) {
                                 return "<a href=?page=" + std::to_string(i) + "&" + query + ">" + label + "</a>";
                             }) +
           "<input name=page size=3> <input type=submit name=Submit value='GO'></td></tr></FORM></table>";
}

std::vector<std::string> setting_types(const DownLoad_Cls& kernel, std::int16_t setting) {
    const std::string text = slot([&] { return kernel.Setting(setting); });
    std::vector<std::string> types;
    // The check comes before splitting, so a setting of only spaces gives no types.
    if (host::trim(text).empty()) return types;
    for (const auto& t : host::split(text, ",")) types.push_back(host::trim(t));
    return types;
}

std::string type_menu(std::string page, const std::string& item, const std::vector<std::string>& types,
                      const std::string& selected, const char* name_mark,
                      const std::function<std::string(const std::string&)>& shown,
                      const std::function<std::string(std::size_t, const std::string&)>& link) {
    for (std::size_t i = 0; i < types.size(); ++i) {
        page += item;
        // The replacement covers all of `page`, so "{$Selected}" in earlier items and in the
        // starting text becomes "selected" too; later items keep their marker.
        if (!selected.empty() && selected == types[i]) page = host::replace_all(page, "{$Selected}", "selected");
        // Name and address markers are also replaced across the whole text, so any markers in the
        // starting text are filled by the first type.
        page = host::replace_all(page, name_mark, shown(types[i]));
        page = host::replace_all(page, "{$NewFileName}", link(i, types[i]));
    }
    return page;
}

}  // namespace orvane::publish
