#include "publish/list_navigation.h"

#include <algorithm>

#include "host/text.h"
#include "publish/page_frame.h"

namespace orvane::publish {

std::string list_page_bar(const std::string& caption, const std::function<std::string(long)>& link, long per_page,
                          long count, long k) {
    const long n = std::max(page_count(count, per_page), 1L);
    auto a = [&](long m, const std::string& label) { return "<a href=" + link(m) + ">" + label + "</a>"; };
    // The drop-down moves to the page itself; a form that also submitted
    // on change would post over that move (to a static file, which refuses it).
    std::string bar = "<table cellspacing=1 width='100%' border=0><form method=Post><tr><td "
                      "align=center> \r\n<font color='red'>" + caption + "</font> \r\n" + std::to_string(count);
    bar += k < 2 ? "个&nbsp;&nbsp;首 页&nbsp;&nbsp;上一页&nbsp;&nbsp;"
                 : "个&nbsp;&nbsp;" + a(1, "首 页") + "&nbsp;&nbsp;" + a(k - 1, "上一页") + "&nbsp;&nbsp;";
    bar += n - k < 1 ? "下一页&nbsp;&nbsp;尾 页 " : a(k + 1, "下一页") + "&nbsp;&nbsp;" + a(n, "尾 页");
    bar += "\r\n&nbsp;页次：<strong><font color=red>" + std::to_string(k) + "</font>/" + std::to_string(n) +
           "</strong>页&nbsp;<b>" + std::to_string(per_page) + "</b>个/页\r\n";
    bar += "&nbsp;转到：<select name='page' size='1' style=\"font-size: 9pt\" "
           "onChange='javascript:window.open(this.options[this.selectedIndex].value,\"_top\")'>\r\n";
    for (long i = 1; i <= n; ++i)
        bar += "&nbsp;<option value='" + link(i) + "' " + (i == k ? "selected " : "") + ">第" + std::to_string(i) +
               "页</option>";
    return bar + "&nbsp;</select> \r\n</td></tr></FORM></table>\r\n";
}

std::vector<std::string> setting_types(const DownLoad_Cls& kernel, std::int16_t setting) {
    const std::string text = slot([&] { return kernel.Setting(setting); });
    std::vector<std::string> types;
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
        if (!selected.empty() && selected == types[i]) page = host::replace_all(page, "{$Selected}", "selected");
        page = host::replace_all(page, name_mark, shown(types[i]));
        page = host::replace_all(page, "{$NewFileName}", link(i, types[i]));
    }
    return page;
}

}  // namespace orvane::publish
