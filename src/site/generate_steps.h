#pragma once
// What `orvane generate KIND ...` and the back end's page of changed pages
// run: the generator pages, each step's first request, how a step over every
// record or category splits into id ranges that run side by side, and one
// step run in-process from its first request to the generator's end.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "host/context.h"
#include "publish/run_lock.h"
#include "publish/run_report.h"

namespace site {

// One generator page.
struct Generator {
    const char* kind;
    const char* path;  // the back-end page
    const char* prog_id;
    const char* entry;
    bool counts_items;  // its runs are made of items (records, categories, lists) it counts
    // What a whole run goes over, for splitting it into id ranges: the
    // table and its key ("" when the run cannot be split).
    const char* table = "";
    const char* key = "";
    bool category_run = false;  // the range goes in the form ("seid=1"), not in the address
};

// One request sequence to run: a generator, its first request and the
// label of its lines.
struct Step {
    const Generator* generator;
    std::string query, form, label;
    bool whole = false;  // over every record (or category): may be split into id ranges
    int phase = 0;       // steps of one phase may run side by side; phases run in turn
    const char* output = "";  // the static output it writes, in a changed-pages run
};

// The steps of `generate KIND ARGS...`; empty for an unknown kind or bad options.
std::vector<Step> steps_for(const std::string& kind, const std::vector<std::string>& args);

// The sort orders of a list generator's pages ("sorting", "listing").
std::span<const std::string_view> list_orders(std::string_view kind);

// `step` (a whole run) over the ids from `first` to `last` only.
Step id_range_step(const Step& step, long first, long last);

// Cuts the sorted `ids` into at most `parts` ranges of about equal count;
// each range is [first, last] of ids that occur.
std::vector<std::pair<long, long>> id_ranges(const std::vector<long>& ids, std::size_t parts);

// Takes the run lock of every generator of `steps` for the caller (held
// while the returned locks live), with a token of `holder`'s; nothing when
// another run holds one of them.
std::optional<std::vector<orvane::publish::RunLock>> hold_runs(const orvane::publish::RunLockPlace& place,
                                                               const std::vector<Step>& steps);

// Runs `step` in-process (the caller holds its generator's run lock): its first request and every continuation of the
// same page up to the generator's end, each request in a context from
// `context_for` with `items` lent as the generator's report (only where
// the run goes next and how it ends are kept back). Returns whether the
// generator reached its end; else `refusal` says why, when it did.
using ContextFor = std::function<std::shared_ptr<host::Context>(host::RawRequest)>;
bool run_step(const Step& step, const ContextFor& context_for, orvane::publish::RunReport& items, std::string& refusal);

// Where the generators' pages go when a run reports what they did instead.
class DiscardSink : public host::ResponseSink {
public:
    void send(host::Response&, std::string_view) override {}
    void finish(host::Response&, std::string_view) override {}
};

// What one step did: the pages written, and the items and files that failed.
class StepCount : public orvane::publish::RunReport {
public:
    void total(long) override {}
    void step(long) override {}
    void item(Outcome outcome, const std::string& name) override {
        if (outcome == Outcome::Written) ++written;
        else if (outcome == Outcome::Failed) failed.push_back(name);
    }
    void not_written(const std::string& file) override { failed.push_back(file); }
    void next_request(const std::string&) override {}
    void end(long, const std::string&) override {}
    void nothing_to_do(const std::string&) override {}
    void refused(const std::string&) override {}

    long written = 0;
    std::vector<std::string> failed;
};

}  // namespace site
