/*
 * Reads a section's category rows for pages. Each reader has two paths. When keeps_content holds,
 * the whole tree is read once into a table kept under the category table's name, and lookups,
 * child lists, subtree ids and ancestor names come from that table in memory. Otherwise each call
 * runs its own query. Database errors are absorbed by ignore_errors, so a failed read gives an
 * empty or missing result rather than an exception. category_path builds the breadcrumb on top of
 * ancestor_names.
 */
#include "publish/category_reader.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "publish/content_cache.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

namespace {

// Starts with a comma and ends with "[" so that callers put the id and name columns before it and
// the table name plus "]" after it.
constexpr const char* kCategoryColumns = ",rootid,depth,ParentID,strParent,Child,orders,Readme from [";

// The id and name columns come from the section, and the remaining fields are read by their fixed
// names.
CategoryRow category_of(const host::Recordset& rs, const Section& section) {
    return CategoryRow{long_field(rs, section.category_id), long_field(rs, "rootid"),
                       long_field(rs, "depth"),             long_field(rs, "ParentID"),
                       long_field(rs, "Child"),             text_field(rs, section.category_name),
                       text_field(rs, "strParent"),         long_field(rs, "orders"),
                       text_field(rs, "Readme")};
}

// Every category of the section by id: a public page reads the tree once
// for as long as the site's content stays as it was.
using CategoryTable = std::unordered_map<long, CategoryRow>;

// None (and nothing kept) when the tree cannot be read.
std::shared_ptr<const CategoryTable> category_table(const host::Variant& connection, DownLoad_Cls& kernel,
                                                    const Section& section) {
    // Starts as an empty table so that, when the read below fails, callers still get a non-null
    // table to search and find nothing.
    std::shared_ptr<const CategoryTable> table = std::make_shared<const CategoryTable>();
    host::ignore_errors([&] {
        // The lambda reads every row of the tree. An error it raises leaves the empty default in
        // place.
        table = kept<CategoryTable>(kernel, std::string("Categories_") + section.categories, [&] {
            CategoryTable rows;
            auto rs = open_keyset(connection, kernel,
                                  std::string("select ") + section.category_id + "," + section.category_name +
                                      kCategoryColumns + section.categories + "]");
            for (; !rs->eof(); rs->MoveNext()) {
                CategoryRow row = category_of(*rs, section);
                // emplace keeps the first row read for a duplicate id.
                rows.emplace(row.id, std::move(row));
            }
            return rows;
        });
    });
    return table;
}

}  // namespace

std::optional<CategoryRow> read_category(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                                         long id) {
    // A missing id in the kept table gives nullopt, as an empty query result does below.
    if (keeps_content(kernel)) {
        const auto table = category_table(connection, kernel, section);
        const auto it = table->find(id);
        if (it == table->end()) return std::nullopt;
        return it->second;
    }
    std::optional<CategoryRow> category;
    host::ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              std::string("select ") + section.category_id + "," + section.category_name +
                                  kCategoryColumns + section.categories + "] where " + section.category_id + " = " +
                                  std::to_string(id));
        if (!rs->eof()) category = category_of(*rs, section);
    });
    return category;
}

std::vector<CategoryRow> categories_under(const host::Variant& connection, DownLoad_Cls& kernel,
                                          const Section& section, std::optional<long> parent) {
    std::vector<CategoryRow> rows;
    if (keeps_content(kernel)) {
        for (const auto& [id, row] : *category_table(connection, kernel, section))
            if (parent ? row.ParentID == *parent : row.depth == 0) rows.push_back(row);
        // Children sort by orders and roots by rootid, with ties broken by id, as the query's
        // ORDER BY does. For example, orders 2,1,1 with ids 9,7,5 sort to ids 5,7,9.
        std::sort(rows.begin(), rows.end(), [&](const CategoryRow& a, const CategoryRow& b) {
            const long x = parent ? a.orders : a.rootid, y = parent ? b.orders : b.rootid;
            return x != y ? x < y : a.id < b.id;
        });
        return rows;
    }
    // Ties (equal order numbers) in the id's order, as the kept tree sorts them.
    const std::string where = (parent ? "Parentid=" + std::to_string(*parent) + " order by orders"
                                      : std::string("depth=0 order by rootid")) +
                              "," + section.category_id;
    host::ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              std::string("select ") + section.category_id + "," + section.category_name +
                                  kCategoryColumns + section.categories + "] where " + where);
        for (; !rs->eof(); rs->MoveNext()) rows.push_back(category_of(*rs, section));
    });
    return rows;
}

std::vector<long> tree_ids(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section, long id) {
    std::vector<long> ids;
    if (keeps_content(kernel)) {
        // A category counts as below id when any comma-separated part of its strParent parses to
        // id.
        for (const auto& [other, row] : *category_table(connection, kernel, section))
            for (const auto& part : host::split(row.strParent, ","))
                if (whole_number(part) == id) {
                    ids.push_back(other);
                    break;
                }
    } else {
        // Parts that do not parse, and id itself, are dropped here because id is appended once at
        // the end.
        for (const auto& part : host::split(scope_ids(kernel, section.categories, section.category_id, id), ","))
            if (const auto value = whole_number(part); value && *value != id) ids.push_back(*value);
    }
    // In both paths id comes last, so the result always holds at least id.
    ids.push_back(id);
    return ids;
}

namespace {

// The categories in the id list `ancestors`, from the root down.
std::vector<std::pair<long, std::string>> ancestor_names(const host::Variant& connection, DownLoad_Cls& kernel,
                                                         const Section& section, const std::string& ancestors) {
    std::vector<std::pair<long, std::string>> names;
    if (keeps_content(kernel)) {
        const auto table = category_table(connection, kernel, section);
        std::vector<const CategoryRow*> rows;
        // Parts that do not parse and ids absent from the table are skipped. A category named
        // twice is kept once, found by comparing pointers.
        for (const auto& part : host::split(ancestors, ",")) {
            const auto id = whole_number(part);
            const auto it = id ? table->find(*id) : table->end();
            if (it != table->end() && std::find(rows.begin(), rows.end(), &it->second) == rows.end())
                rows.push_back(&it->second);
        }
        // A stable sort by depth puts the root first, and rows of equal depth keep their order in
        // the list.
        std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
        for (const CategoryRow* row : rows) names.emplace_back(row->id, row->name);
        return names;
    }
    host::ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              std::string("select ") + section.category_id + "," + section.category_name + " from [" +
                                  section.categories + "] where " + section.category_id + " in(" + ancestors +
                                  ") order by depth");
        for (; !rs->eof(); rs->MoveNext())
            names.emplace_back(long_field(*rs, section.category_id), text_field(*rs, section.category_name));
    });
    return names;
}

}  // namespace

std::string category_path(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                          const CategoryRow& category, const std::function<std::string(long)>& target) {
    auto link = [&](long id, const std::string& name) {
        return "<a href='" + target(id) + "'>" + escape::text(section.category_name_kind, name) + "</a>";
    };
    std::string path;
    // Ancestors are shown only when the category has a parent and id_list gives a non-empty list,
    // so a root shows just its own link.
    const std::string ancestors = id_list(category.strParent);
    if (category.ParentID != 0 && !ancestors.empty())
        for (const auto& [id, name] : ancestor_names(connection, kernel, section, ancestors))
            path += link(id, name) + "→";
    // The category itself always comes last, with no arrow after it. For example, ancestors A and
    // B then C give the links A→B→C.
    return path + link(category.id, category.name);
}

}  // namespace orvane::publish
