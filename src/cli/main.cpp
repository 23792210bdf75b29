// orvane: the site's command.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backup_command.h"
#include "cli/call_command.h"
#include "cli/db_command.h"
#include "cli/demo_command.h"
#include "cli/generate_command.h"
#include "cli/passwd_command.h"
#include "cli/restore_command.h"
#include "cli/serve_command.h"
#include "cli/usage.h"

namespace {
using Args = std::vector<std::string>;

struct Command {
    std::string_view name;
    int (*run)(const Args&);
};

// The subcommands, searched by exact name in main.
constexpr Command kCommands[] = {
    {"serve", orvane::cli::serve_command},   {"generate", orvane::cli::generate_command},
    {"demo", orvane::cli::demo_command},     {"passwd", orvane::cli::passwd_command},
    {"call", orvane::cli::call_command},     {"db", orvane::cli::db_command},
    {"backup", orvane::cli::backup_command}, {"restore", orvane::cli::restore_command},
};

bool asks_for_help(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }
}  // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    // With no arguments, the full usage goes to stderr and exits 2 as an error. An explicit
    // request for help sends it to stdout and exits 0.
    if (args.empty() || asks_for_help(args[0])) {
        (args.empty() ? std::cerr : std::cout) << orvane::cli::full_usage();
        return args.empty() ? 2 : 0;
    }
    const std::string name = args[0];
    args.erase(args.begin());
    for (const auto& command : kCommands) {
        if (command.name != name) continue;
        // A "--help" or "-h" anywhere after a known command name shows that command's usage
        // instead of running it; the word "help" counts only as the first argument.
        for (const auto& arg : args)
            if (arg == "--help" || arg == "-h") {
                std::cout << orvane::cli::usage_of(name);
                return 0;
            }
        // The command receives its arguments without its own name.
        return command.run(args);
    }
    // An unknown name exits with 2, the same code as other usage errors.
    std::cerr << "orvane: unknown command '" << name << "' (orvane --help lists the commands)\n";
    return 2;
}
