#pragma once
// The records a category's list pages show, and how many there are: a root
// category lists its whole tree (by the records' rootid), any other category
// its own records and its descendants', a page without a category every
// record; the recycle bin never.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/category_reader.h"
#include "publish/section.h"

namespace orvane::publish {

// The section's records outside the recycle bin, counted by `column` (its
// category column or "rootid") for each of the ids. A public request counts
// the whole section once for as long as the site's content stays as it was;
// any other counts the ids it asks for.
using RecordCounts = std::unordered_map<long, long>;
RecordCounts record_counts(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                           const std::string& column, const std::vector<long>& ids);

// The condition of the list statement ("where ..."), `category` none for the
// whole section.
std::string scope_condition(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                            const CategoryRow* category);

// The condition and how many records it selects (for a page that shows one
// page of the list and the number of pages).
struct CountedScope {
    std::string condition;
    long count = 0;
};
CountedScope counted_scope(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                           const CategoryRow* category);

}  // namespace orvane::publish
