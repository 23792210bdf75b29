#include "cli/passwd_command.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/site_options.h"
#include "host/com_error.h"
#include "host/database.h"
#include "site/password.h"

namespace orvane::cli {

namespace {
// Reads a line from the terminal without echoing it.
std::string read_secret(const char* prompt) {
    std::cerr << prompt << std::flush;
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    return line;
}
}  // namespace

int passwd_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    std::string password;
    bool create = false;
    if (!take_site_options(args, site)) return 2;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) password = args[++i];
        else if (args[i] == "--create") create = true;
        else names.push_back(args[i]);
    }
    if (names.size() != 1) {
        std::cerr << "usage: orvane passwd NAME [--password P] [--create] [--site DIR]\n"
                     "  sets the password of administrator NAME (asked twice when --password is not given);\n"
                     "  --create adds NAME as a super administrator when there is none of that name\n";
        return 2;
    }
    if (password.empty()) {
        password = read_secret("new password: ");
        if (read_secret("again: ") != password) {
            std::cerr << "the two passwords differ; nothing changed\n";
            return 1;
        }
    }
    if (password.size() < 8) {
        std::cerr << "a password needs at least 8 characters; nothing changed\n";
        return 1;
    }
    try {
        const auto layout = open_site(site);
        const auto settings = server::SiteSettings::load(layout);
        auto db = host::open_session(settings.connection, layout.root.string());
        const host::Variant update[] = {host::Variant(site::hash_password(password)), host::Variant(names[0])};
        if (db->execute("update OV_Admin set password = ? where username = ?", update).affected == 0) {
            if (!create) {
                std::cerr << "no administrator named " << names[0] << " (use --create to add one)\n";
                return 1;
            }
            const host::Variant insert[] = {host::Variant(names[0]), update[0], host::Variant(1), host::Variant("")};
            db->execute("insert into OV_Admin (username, password, flag, purview) values (?, ?, ?, ?)", insert);
        }
        std::cerr << "password of " << names[0] << " set\n";
        return 0;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
        return 1;
    }
}

}  // namespace orvane::cli
