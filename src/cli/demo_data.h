#pragma once
// A realistic data set for newcomers and benchmarks: category trees of a few
// levels, download server groups, software with two download addresses and
// comments, articles, advertisements. Deterministic for a given seed.
#include <cstdint>

#include "host/database.h"

namespace orvane::cli {

// The file every record's second download address names on the site's own
// server (its folder is the upload folder); the demo command writes it.
inline constexpr const char* kDemoDownload = "/demo.zip";

struct DemoSize {
    long software = 200;
    long articles = 100;
    std::uint32_t seed = 20261213;
};

struct DemoCounts {
    long software = 0, articles = 0, soft_categories = 0, article_categories = 0, comments = 0, article_comments = 0;
};

// Adds the data in one transaction per table group. The starter categories
// of a new site give way when still unchanged and unused; the site's own
// rows (configuration, skin, administrator) are left alone.
DemoCounts fill_demo_data(host::DbSession& db, const DemoSize& size);

// The records a site holds already (software, articles): the demo is meant
// for a new site, whose sections are empty.
struct HeldRecords {
    long software = 0, articles = 0;
    bool any() const { return software > 0 || articles > 0; }
};
HeldRecords held_records(host::DbSession& db);

}  // namespace orvane::cli
