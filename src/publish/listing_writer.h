#pragma once
// The static list pages of one category in one order: one ordered pass over
// the category's rows, each page taking the next rows and going to its own
// file as soon as it is full.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/recordset.h"
#include "kernel/download_cls.h"
#include "publish/run_report.h"
#include "publish/section.h"

namespace orvane::publish {

// A text with a placeholder, cut once where the placeholder stands so that
// each copy is only joined around its value.
class SplitText {
public:
    SplitText(const std::string& text, const std::string& placeholder);
    // The text with every occurrence of the placeholder replaced by `value`.
    std::string with(const std::string& value) const;

private:
    std::vector<std::string> parts_;
};

struct ListingPass {
    const Section& section;
    long category;
    std::string order;  // the order's keyword in the file names
    long per_page;      // rows a page (a positive number)
    // When given, only the pages holding one of these records are written
    // (an edit that moved no record in any order changes no other page).
    const std::set<long>* stale_rows = nullptr;
};

// The rows of one page, each through `row`.
using ListingRow = std::function<std::string(const host::Recordset& rs)>;
// The whole text of page `page` of a list of `count` rows, with its rows;
// a category without rows gets one page, with `count` 0 and no rows.
using ListingPage = std::function<std::string(long page, long count, const std::string& rows)>;

// Writes every page of the pass from `rs` (open, on its first row, in the
// list's order) below the site root; tells whether every page reached its
// file. A page that could not be written does not stop the pages after it;
// it is told to `report` when one is given.
bool write_listing(DownLoad_Cls& kernel, const ListingPass& pass, host::Recordset& rs, const ListingRow& row,
                   const ListingPage& page, RunReport* report = nullptr);

}  // namespace orvane::publish
