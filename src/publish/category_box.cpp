/*
 * Builds the box from one level of the category tree, chosen by the current category. It reads the
 * categories at that level, then counts their records in two batches: roots by rootid, so each
 * covers its whole tree, and every other category by its own id. Each row then fills the
 * template's entry once, with the section's name and count marks replaced.
 */
#include "publish/category_box.h"

#include <optional>
#include <vector>

#include "host/text.h"
#include "kernel/escape.h"
#include "publish/category_scope.h"

namespace orvane::publish {

using host::Variant;

std::string category_box(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                         const CategoryRow* current, const CategoryBoxSlots& slots,
                         const std::function<std::string(long)>& target) {
    std::optional<long> parent;
    // A category without children (Child 0) shows its siblings through ParentID, and one with
    // children shows those children. With no current category, parent stays empty and the roots
    // are read.
    if (current) parent = current->Child == 0 ? current->ParentID : current->id;
    const std::vector<CategoryRow> rows = categories_under(connection, kernel, section, parent);

    std::vector<long> category_ids, root_ids;
    // A root goes into the rootid batch and any deeper row into the category batch. For example, a
    // root with rootid 3 is looked up later as by_root[3].
    for (const auto& r : rows) (r.depth == 0 ? root_ids : category_ids).push_back(r.depth == 0 ? r.rootid : r.id);
    auto by_category = record_counts(connection, kernel, section, section.record_category, category_ids);
    auto by_root = record_counts(connection, kernel, section, "rootid", root_ids);

    std::string box = slots.head;
    if (rows.empty()) box += "<p align=center>还没有任何分类！</p>";
    for (const auto& r : rows) {
        const std::string address = "'" + target(r.id) + "'";
        // operator[] inserts 0 for an id with no counted records, so such a category shows "0".
        const std::string num = std::to_string(r.depth == 0 ? by_root[r.rootid] : by_category[r.id]);
        const std::string name = escape::text(section.category_name_kind, r.name);
        std::string link;
        if (current && r.id == current->id) {
            link = "<A href=" + address + " class=ShowLink><B><FONT color=red>" + name + "</font></B></a>";
        } else {
            // Line breaks and double quotes are removed from the description before it is escaped
            // into the single-quoted title attribute.
            const std::string tip = escape::attr(section.category_readme_kind,
                                                 host::replace_all(host::replace_all(r.readme, "\r\n", ""), "\"", ""));
            link = "<A href=" + address + "  title='" + tip + "<BR>共有" + section.noun + "： " + num + " " +
                   section.box.unit + "'>" + name + "</a>";
        }
        box += host::replace_all(host::replace_all(slots.row, section.box.name, link), section.box.count, num);
    }
    return box + slots.foot;
}

}  // namespace orvane::publish
