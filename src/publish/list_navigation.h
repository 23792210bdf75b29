#pragma once
// The navigation of the lists of either section: the bar of a paged
// site-wide list, the bars of a category's list pages (static files and the
// dynamic page), the menu of types on a latest-list page, and the types a
// section's setting names.
#include <functional>
#include <string>
#include <vector>

#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

// The navigation bar of a paged list: "caption" is the list's name, `link(m)`
// the address of page m; `count` rows at `per_page` (a positive number) a
// page, page `k` shown. An empty list still shows page 1 of 1.
std::string list_page_bar(const std::string& caption, const std::function<std::string(long)>& link, long per_page,
                          long count, long k);

// The part of a category list's bar both page modes share: `caption` (HTML)
// in red, the count of `unit`s ("个", "篇"), the first / previous / next / last
// links (plain text at the ends) and "页次" of page `p` of `n`, up to "转到：";
// `link(m, label)` makes a link to page m.
std::string category_bar_head(const std::string& form_open, const std::string& caption, const char* unit, long p,
                              long n, long count, const std::function<std::string(long, const char*)>& link);

// The bar of one category's static pages in one order, with a drop-down of
// every page. The options are built once and only the selected one changes
// from page to page. Its form has no action: the drop-down moves to the page
// itself, and a post to a static file is refused.
class StaticCategoryBar {
public:
    StaticCategoryBar(const Section& section, std::string caption, const char* unit, std::string order, long count,
                      long per_page);
    std::string html(long p) const;

private:
    std::string file(long m) const;

    const Section& section_;
    std::string caption_, order_;
    const char* unit_;
    long count_, n_;
    std::string options_;
    std::vector<std::size_t> marks_;  // where "selected " goes for each page
};

// The bar of a dynamic category page: links to "?page=m&" + `query` (checked
// values only), a form posting to "?" + `query` and a field for the page.
std::string dynamic_category_bar(const std::string& query, const std::string& caption, const char* unit, long p,
                                 long n, long count);

// The types of a setting ("," between them), each trimmed, in their order;
// none when the setting is empty. A type's position numbers its list file.
std::vector<std::string> setting_types(const DownLoad_Cls& kernel, std::int16_t setting);

// The type menu of a latest-list page, appended item by item to `page`
// (the text built so far). The item slot holds "{$Selected}", `name_mark`
// and "{$NewFileName}": the name is `shown(type)`, the address `link(i,
// type)`. When `selected` is one of the types, "{$Selected}" becomes
// "selected" in everything built up to its item; markers left after the
// menu are the caller's to clear.
std::string type_menu(std::string page, const std::string& item, const std::vector<std::string>& types,
                      const std::string& selected, const char* name_mark,
                      const std::function<std::string(const std::string&)>& shown,
                      const std::function<std::string(std::size_t, const std::string&)>& link);

}  // namespace orvane::publish
