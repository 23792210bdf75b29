#pragma once
// What a generator run tells about itself as it works: how many items the
// whole run takes, each item done and what became of it, files it could not
// write, and how the request ends (the run goes on in another request, it is
// over, or it was refused). The back-end page shows it as HTML; whoever
// starts a page can lend the request a report of its own (the command line
// does), which then takes the place of the page's.
#include <string>

#include "host/context.h"

namespace orvane::publish {

class RunReport {
public:
    enum class Outcome {
        Written,  // the item's page or file was produced
        LeftOut,  // left out on purpose (such as a record in the recycle bin)
        Failed,   // could not be produced
    };

    virtual ~RunReport() = default;

    // The number of items the whole run takes, as its first request counted them.
    virtual void total(long items) = 0;
    // Item `k` of the whole run (counted from 1) has been worked on.
    virtual void step(long k) = 0;
    // What became of the item just worked on, with its name as stored.
    virtual void item(Outcome outcome, const std::string& name) = 0;
    // A file (its path below the site root) that could not be written.
    virtual void not_written(const std::string& file) = 0;
    // The run goes on with another request to `address` (the same page).
    virtual void next_request(const std::string& address) = 0;
    // The run is over after `items` items; `result_address` is the page that
    // shows its result ("" for none).
    virtual void end(long items, const std::string& result_address) = 0;
    // The run had nothing to do and goes back to `address`.
    virtual void nothing_to_do(const std::string& address) = 0;
    // The run was refused (a bad request, the wrong page mode).
    virtual void refused(const std::string& message) = 0;
};

// The report a generator tells: the one lent to its request, else the
// page's own.
inline RunReport& report_for(const host::Context& context, RunReport& page) {
    RunReport* lent = context.service<RunReport>();
    return lent ? *lent : page;
}

}  // namespace orvane::publish
