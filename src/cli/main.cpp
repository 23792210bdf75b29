// orvane: the site's command.
#include <iostream>
#include <string>
#include <vector>

#include "cli/call_command.h"
#include "cli/demo_command.h"
#include "cli/generate_command.h"
#include "cli/passwd_command.h"
#include "cli/serve_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        std::cout << "usage: orvane COMMAND ...\n"
                     "  serve                         run the site (created on first run)\n"
                     "  call PROGID MEMBER [ARG...]   call a member of a library object in an in-memory request\n"
                     "  passwd NAME                   set an administrator's password\n"
                     "  generate softinfo (--all|--update|--new N|--date D|--ids A-B)   write the detail pages\n"
                     "  demo [--software N] [--articles N]   fill the site with a realistic data set\n"
                     "every command takes --site DIR (default ./site)\n";
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "call") return orvane::cli::call_command(args);
    if (command == "serve") return orvane::cli::serve_command(args);
    if (command == "generate") return orvane::cli::generate_command(args);
    if (command == "demo") return orvane::cli::demo_command(args);
    if (command == "passwd") return orvane::cli::passwd_command(args);
    std::cerr << "orvane: unknown command '" << command << "' (try orvane --help)\n";
    return 2;
}
