#pragma once
#include <string>
#include <vector>

namespace orvane::cli {

// `orvane demo`: fills a site with a realistic data set.
int demo_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
