#pragma once
// The navigation of the site-wide lists of either section: the bar of a
// paged list, the menu of types on a latest-list page, and the types a
// section's setting names.
#include <functional>
#include <string>
#include <vector>

#include "kernel/download_cls.h"

namespace orvane::publish {

// The navigation bar of a paged list: "caption" is the list's name, `link(m)`
// the address of page m; `count` rows at `per_page` (a positive number) a
// page, page `k` shown. An empty list still shows page 1 of 1.
std::string list_page_bar(const std::string& caption, const std::function<std::string(long)>& link, long per_page,
                          long count, long k);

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
