#pragma once
// The category-list generator of a section: the start page with its choice
// of orders, and the run, one request that writes the list pages of every
// selected category (all, the flagged ones, an id range) in one order or in
// all of them, telling a run report. A category's regeneration flag is
// cleared once every page of every order reached its file. Each section's
// class says how one category is listed.
#include <functional>
#include <set>
#include <span>
#include <string>

#include "host/request.h"
#include "host/response.h"
#include "kernel/check.h"
#include "kernel/download_cls.h"
#include "publish/run_report.h"
#include "publish/section.h"

namespace orvane::publish {

// A sort order of the list pages.
struct ListOrder {
    std::string keyword;  // in the file names and the links
    std::string column;   // the column it sorts by
    std::string label;    // its choice on the start page
};
// A category's regeneration flag: 1 = every page of its lists, 2 = only the
// pages holding a flagged record (an edit moved no record in any order).
inline constexpr long kWholeLists = 1;
inline constexpr long kRowsOnly = 2;

// The generator's value for a run that writes every order.
inline constexpr const char* kAllOrders = "All";
// The order of a request value; anything unknown takes the first.
const ListOrder& list_order_of(std::span<const ListOrder> orders, const std::string& value);

// What became of one category in a run.
enum class ListOutcome {
    Written,     // every page of every order
    Missing,     // the category is gone
    NotWritten,  // a page could not be written; the category stays flagged
};

class ListRunner {
public:
    // Writes the pages of one category in each of the orders, telling the
    // report of files it could not write; with `stale_rows`, only the pages
    // that hold one of those records.
    using ListCategory = std::function<ListOutcome(long id, std::span<const ListOrder> orders, RunReport& report,
                                                   const std::set<long>* stale_rows)>;

    struct Context {
        DownLoad_Cls& kernel;
        const host::Variant& connection;  // the page's ADODB.Connection
        const host::Request& request;
        host::Response& response;
        Check& check;
        const host::Context& page;
    };
    ListRunner(const Section& section, std::span<const ListOrder> orders, Context context)
        : section_(section), orders_(orders), c_(context) {}

    // The generator page: checks the purview, refuses outside static mode,
    // runs "?action=Create" or shows the start page with `buttons` (a row
    // of links to the other generators). `started` is the timer value of
    // the request.
    void page(float started, const std::string& buttons, const ListCategory& list);

private:
    void menu(const std::string& buttons);
    void run(RunReport& report, float started, const ListCategory& list);
    std::set<long> flagged_records();
    std::string outcome_line(const std::string& name) const;

    const Section& section_;
    std::span<const ListOrder> orders_;
    Context c_;
    // The category just listed, for its progress line.
    ListOutcome listed_ = ListOutcome::Missing;
    std::string count_;
};

}  // namespace orvane::publish
