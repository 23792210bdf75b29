#pragma once
// The categories of either tree (software or articles) as a page reads
// them: one row by id, and its breadcrumb of links.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

// A category row; `name` as stored.
struct CategoryRow {
    long id = 0, rootid = 0, depth = 0, ParentID = 0, Child = 0;
    std::string name, strParent;
    long orders = 0;     // place among its siblings
    std::string readme;  // description
};

// The category `id` of the section's tree, none when there is no such row
// (or it cannot be read).
std::optional<CategoryRow> read_category(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                                         long id);

// The root categories in the order of their trees (`parent` none), or the
// children of `parent` in their order.
std::vector<CategoryRow> categories_under(const host::Variant& connection, DownLoad_Cls& kernel,
                                          const Section& section, std::optional<long> parent);

// The ids of the categories below `id` (those whose strParent names it)
// followed by `id` itself: the categories a list page of `id` shows.
std::vector<long> tree_ids(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section, long id);

// The breadcrumb of a category: its ancestors (from strParent, when it has
// a parent), each followed by "→", then the category itself; `target(id)`
// is the address a category links to. The names are escaped here.
std::string category_path(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                          const CategoryRow& category, const std::function<std::string(long)>& target);

}  // namespace orvane::publish
