#pragma once
#include <string>
#include <vector>

namespace orvane::cli {

// `orvane serve`: runs the site (creating it on first run).
int serve_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
