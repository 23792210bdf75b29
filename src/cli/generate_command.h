#pragma once
#include <string>
#include <vector>

namespace orvane::cli {

// `orvane generate KIND ...`: runs a page generator from the terminal.
int generate_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
