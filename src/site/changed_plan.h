#pragma once
// The changed-pages run planned from what changed: the marks the back end
// left (whole inputs, former titles, outputs to run again), the flags of
// records and categories, the values the pages show that nobody marks
// (record counts per category, site-wide boxes) compared with those of the
// last run, and the outputs missing on disk. Each output of
// publish::outputs() whose inputs changed is written whole, or only where
// the change reaches (a record's page, the pages whose boxes show it, the
// lists of its categories), through the steps `generate` knows.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/database.h"
#include "site/generate_steps.h"

namespace site {

// Where the site's pages are written.
struct PlanSite {
    std::filesystem::path www;  // the web root
    std::string setup_dir = "/";  // the installation's URL folder (SetupDir)
    std::string home_file;      // the home page file (setting 6)
};

struct ChangedPlan {
    std::vector<Step> steps;
    std::vector<std::string> reasons;  // what changed, in words (for the back end's page)
    long long last_mark = 0;           // the marks up to this one are taken care of by the steps
    // Flags the steps write from (pages of records whose boxes changed,
    // categories whose boxes changed, outputs missing on disk).
    std::vector<std::string> flag_statements;
    // The values the pages will show once the steps ran (OV_PublishState).
    std::vector<std::pair<std::string, std::string>> state;

    bool empty() const { return steps.empty(); }
};

// What `generate changed` runs now. Reads only.
ChangedPlan plan_changed(host::DbSession& db, const PlanSite& site);
// What `generate all` runs (every output), with the marks it takes care of.
ChangedPlan plan_everything(host::DbSession& db);

// Before the steps: sets the flags they write from.
void prepare_changed(host::DbSession& db, const ChangedPlan& plan);
// After the steps: the marks they took care of go, except that an output in
// `failed` (Step::output) is marked to run whole next time; the values the
// pages show are kept for the next plan.
void finish_changed(host::DbSession& db, const ChangedPlan& plan, const std::vector<std::string>& failed);

}  // namespace site
