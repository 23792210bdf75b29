/*
 * Renders a list's page bar as a GET form. The form carries the list's values as hidden fields and
 * the links carry them in their query strings, and the links and jump are chosen from the current
 * page and the page count.
 */
#include "admin/kit/page_bar.h"

#include "admin/kit/form_rows.h"

#include "host/text.h"

namespace orvane::kit {

namespace {

std::string filled(std::string_view pattern, long p, long n) {
    return host::replace_all(host::replace_all(pattern, "{p}", std::to_string(p)), "{n}", std::to_string(n));
}

std::string jump(const PageBar& bar, const ListPage& page) {
    // With a jump_button, the page is typed into a text field. Otherwise a drop-down of every
    // page, with the current one selected, submits the form on change.
    if (!bar.jump_button.empty())
        return "<input name=page size=3> <input type=submit name=Submit value='" + host::html_encode(bar.jump_button) +
               "'>";
    std::string out = "<select name=page size=1 onchange=\"javascript:submit()\">";
    for (long i = 1; i <= page.pages; ++i)
        out += "<option value=" + std::to_string(i) + (i == page.page ? " selected" : "") + ">第" + std::to_string(i) +
               "页</option>";
    return out + "</select>";
}

}  // namespace

std::string page_link(const PageBar& bar, long m) {
    std::string address = bar.address + "?page=" + std::to_string(m);
    // Carried values are URL-encoded, and the whole address is then HTML-encoded, so "&" between
    // parameters becomes "&amp;" in the href.
    for (const auto& [name, value] : bar.carried) address += "&" + name + "=" + host::url_encode(value);
    return host::html_encode(address);
}

std::string page_bar(const PageBar& bar, const ListPage& page) {
    const PageBarLook& look = bar.look;
    const std::string gap(look.gap);
    auto link = [&](long m, std::string_view text) {
        const std::string q = look.quoted_links ? "\"" : "";
        return "<a href=" + q + page_link(bar, m) + q + ">" + std::string(text) + "</a>";
    };
    const long p = page.page, n = page.pages;
    // Going to a page only shows it: the jump is a GET of the list's page
    // with the values the links carry.
    std::string out =
        "<form method=get action=\"" + host::html_encode(bar.action.substr(0, bar.action.find('?'))) + "\">";
    for (const auto& [name, value] : bar.carried) out += hidden_field(name, value);
    out += "<table width=\"" + std::string(look.width) +
           "\" border=0 align=center cellpadding=3 cellspacing=1><tr><td align=center>";
    if (!bar.caption.empty()) out += "<font color=red>" + bar.caption + "</font> ";
    out += bar.noun + filled(look.count, p, page.total) + bar.unit + gap;
    const std::string first(look.first), last(look.last);
    // On page 1, first and previous are plain text; from page 2 on, they link to page 1 and page
    // p-1.
    out += p < 2 ? first + gap + "上一页" + gap : link(1, first) + gap + link(p - 1, "上一页") + gap;
    // On the last page, or with no pages at all (p 1, n 0), next and last are plain text.
    out += n - p < 1 ? "下一页" + gap + last : link(p + 1, "下一页") + gap + link(n, last);
    out += std::string(look.after_last) + filled(look.position, p, n) + jump(bar, page);
    return out + "</td></tr></table></form>\r\n";
}

}  // namespace orvane::kit
