#pragma once
#include <string>
#include <vector>

namespace orvane::cli {

// `orvane db migrate`: brings a site's database to the newest schema.
// `orvane db copy`: moves a site's data to another database.
int db_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
