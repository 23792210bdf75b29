#pragma once
// `orvane call`: creates an object in an in-memory request, calls one member
// by name and prints the result and what the response received.
#include <string>
#include <vector>

namespace orvane::cli {

int call_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
