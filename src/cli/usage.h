#pragma once
// What each command takes, in one place: `orvane --help` lists them all,
// `orvane COMMAND --help` shows one, and a command's own refusals point to it.
#include <string>
#include <string_view>

namespace orvane::cli {

// The usage text of a command ("" for an unknown one).
std::string_view usage_of(std::string_view command);

// Every command with every option.
std::string full_usage();

// Reports a bad command line ("orvane serve: --listen: ...") with a pointer
// to the command's help; returns the exit code for it.
int command_line_error(std::string_view command, std::string_view message);

}  // namespace orvane::cli
