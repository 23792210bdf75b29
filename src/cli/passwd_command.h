#pragma once
#include <string>
#include <vector>

namespace orvane::cli {

// `orvane passwd NAME`: sets an administrator's password.
int passwd_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
