#pragma once
// The static list pages of one category in one order: one ordered pass over
// the category's rows, each page taking the next rows and going to its own
// file as soon as it is full; or, when only some records' rows changed, the
// pages that show them.
#include <functional>
#include <memory>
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

// What a list shows: its columns, and the rest of its statement (" from ...
// where ... order by ...") in the list's order.
struct ListStatement {
    std::string columns;
    std::string rest;
};
// Opens a statement; null or closed when it cannot be read.
using ListOpen = std::function<std::shared_ptr<host::Recordset>(const std::string& sql)>;
// One row of a page, through `row`; `position` is its place in the whole list (from 1).
using ListingRow = std::function<std::string(const host::Recordset& rs, long position)>;
// The whole text of page `page` of a list of `count` rows, with its rows;
// a category without rows gets one page, with `count` 0 and no rows.
using ListingPage = std::function<std::string(long page, long count, const std::string& rows)>;

// Writes the pages of the pass below the site root; tells whether the list
// could be read and every page reached its file. A whole pass reads the
// list's rows once, each page taking the next rows; a pass of stale rows
// reads the list's ids, then the rows of the pages holding a stale record
// only. A page that could not be written does not stop the pages after it;
// it is told to `report` when one is given.
bool write_listing(DownLoad_Cls& kernel, const ListingPass& pass, const ListOpen& open,
                   const ListStatement& statement, const ListingRow& row, const ListingPage& page,
                   RunReport* report = nullptr);

}  // namespace orvane::publish
