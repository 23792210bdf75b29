/*
 * Gives the list condition and record counts for category list pages, excluding locked records
 * (isLock=0) throughout. When keeps_content holds, the whole section is counted once, grouped both
 * by category column and by rootid, and the maps are kept. Counts are then looked up in those
 * maps. Otherwise each call runs its own grouped or plain count query.
 */
#include "publish/category_scope.h"

#include "host/recordset.h"
#include "publish/content_cache.h"
#include "publish/record_reader.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

namespace {

// The whole section's counts by its category column and by root.
struct SectionCounts {
    // Both maps come from the same unlocked records, grouped two ways.
    RecordCounts by_category, by_root;
    long total = 0;
};

// Counts by `column`, of the ids in `ids` ("" for every value); raises when
// the statement fails.
RecordCounts count_by(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                      const std::string& column, const std::string& ids) {
    RecordCounts counts;
    auto rs = open_keyset(connection, kernel,
                          "select " + column + ",count(" + section.record_id + ") from " + section.records +
                              " where isLock=0" + (ids.empty() ? "" : " and " + column + " in (" + ids + ")") +
                              " group by " + column);
    // The columns are read by position: 0 is the grouping value and 1 its count. += adds up any
    // rows that share a key.
    for (; !rs->eof(); rs->MoveNext()) counts[rs->field(Variant(0)).to_long()] += rs->field(Variant(1)).to_long();
    return counts;
}

// The whole section's counts; none (and nothing kept) when they cannot be read.
std::shared_ptr<const SectionCounts> section_counts(const Variant& connection, DownLoad_Cls& kernel,
                                                    const Section& section) {
    // An empty default on failure makes every later lookup give 0.
    std::shared_ptr<const SectionCounts> counts = std::make_shared<const SectionCounts>();
    ignore_errors([&] {
        counts = kept<SectionCounts>(kernel, std::string("RecordCounts_") + section.records, [&] {
            SectionCounts all{count_by(connection, kernel, section, section.record_category, ""),
                              count_by(connection, kernel, section, "rootid", "")};
            // The total sums the per-category counts, so each record is counted once.
            for (const auto& [id, n] : all.by_category) all.total += n;
            return all;
        });
    });
    return counts;
}

long value_of(const RecordCounts& counts, long id) {
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
}

std::string joined(const std::vector<long>& ids) {
    std::string list;
    for (long id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return list;
}

// The list condition of `category`; `ids` are its tree's ids (tree_ids) when
// it is below a root.
std::string condition_of(const Section& section, const CategoryRow* category, const std::vector<long>& ids) {
    if (!category) return "where isLock=0";
    // A root is matched by the records' rootid column rather than by a list of ids.
    if (category->depth == 0) return "where isLock=0 and rootid=" + std::to_string(category->rootid);
    return std::string("where isLock=0 and ") + section.record_category + " in (" + joined(ids) + ")";
}

// The ids condition_of needs: none for the whole section or a root.
std::vector<long> ids_below_root(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                                 const CategoryRow* category) {
    if (!category || category->depth == 0) return {};
    return tree_ids(connection, kernel, section, category->id);
}

}  // namespace

RecordCounts record_counts(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                           const std::string& column, const std::vector<long>& ids) {
    // An empty id list returns an empty map without running a query.
    if (ids.empty()) return {};
    if (!keeps_content(kernel)) {
        RecordCounts counts;
        ignore_errors([&] { counts = count_by(connection, kernel, section, column, joined(ids)); });
        return counts;
    }
    const auto all = section_counts(connection, kernel, section);
    // Any column other than "rootid" is answered from the category map.
    const RecordCounts& from = column == "rootid" ? all->by_root : all->by_category;
    RecordCounts counts;
    // Every requested id gets an entry, 0 when it has no records. The query path returns only ids
    // that have records.
    for (long id : ids) counts[id] = value_of(from, id);
    return counts;
}

std::string scope_condition(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                            const CategoryRow* category) {
    return condition_of(section, category, ids_below_root(connection, kernel, section, category));
}

CountedScope counted_scope(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                           const CategoryRow* category) {
    const std::vector<long> ids = ids_below_root(connection, kernel, section, category);
    CountedScope scope{condition_of(section, category, ids)};
    if (keeps_content(kernel)) {
        const auto all = section_counts(connection, kernel, section);
        if (!category) scope.count = all->total;
        else if (category->depth == 0) scope.count = value_of(all->by_root, category->rootid);
        else for (long id : ids) scope.count += value_of(all->by_category, id);
        return scope;
    }
    ignore_errors([&] {
        const std::string sql =
            "select count(" + std::string(section.record_id) + ") from " + section.records + " " + scope.condition;
        // If the query fails, count stays 0.
        scope.count = open_keyset(connection, kernel, sql)->field(Variant(0)).to_long();
    });
    return scope;
}

}  // namespace orvane::publish
