/*
 * Sets the password of an administrator in the OV_Admin table, or adds the administrator with
 * --create. The flags and the single name are checked before the site is opened. The
 * administrator's existence is checked before any prompt. Without --password, the password is read
 * twice from the terminal. The result of site::hash_password is then stored by an update or an
 * insert.
 */
#include "cli/passwd_command.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/database.h"
#include "site/password.h"

namespace orvane::cli {

namespace {
constexpr std::size_t kShortestPassword = 8;

// Reads a line from the terminal without echoing it.
std::string read_secret(const char* prompt) {
    std::cerr << prompt << std::flush;
    termios old{};
    // Echo is turned off only when stdin is a terminal whose settings can be read; piped input is
    // read as it comes.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        // This restores the saved settings. The newline stands in for the Enter key, which was not
        // echoed.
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
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--password") password = flag_value(args, i);
            else if (args[i] == "--create") create = true;
            else if (args[i].starts_with("--")) throw FlagError("unknown option " + args[i]);
            else names.push_back(args[i]);
        }
        if (names.size() != 1) throw FlagError("name one administrator (orvane passwd NAME)");
        // A password given on the command line is length-checked now, before the site opens; a
        // typed one is checked further down. An empty --password value falls through to the
        // prompt.
        if (!password.empty() && password.size() < kShortestPassword)
            throw FlagError("--password: a password needs at least 8 characters");
    } catch (const FlagError& e) {
        return command_line_error("passwd", e.what());
    }
    const std::string& name = names[0];
    try {
        const auto layout = open_site(site);
        const auto settings = server::SiteSettings::load(layout);
        auto db = host::open_session(settings.connection, layout.root.string());
        const host::Variant who[] = {host::Variant(name)};
        const bool exists =
            db->execute("select count(*) from OV_Admin where username = ?", who).rows.at(0).at(0).to_long() > 0;
        // Say so before anyone types a password for nothing.
        if (!exists && !create) {
            std::cerr << "no administrator named " << name << " (use --create to add one)\n";
            return 1;
        }
        if (password.empty()) {
            password = read_secret("new password: ");
            if (read_secret("again: ") != password) {
                std::cerr << "the two passwords differ; nothing changed\n";
                return 1;
            }
        }
        // The same 8-character minimum applies to both sources, so nothing is written when the
        // password is short.
        if (password.size() < kShortestPassword) {
            std::cerr << "a password needs at least 8 characters; nothing changed\n";
            return 1;
        }
        const host::Variant hash(site::hash_password(password));
        if (exists) {
            const host::Variant update[] = {hash, host::Variant(name)};
            db->execute("update OV_Admin set password = ? where username = ?", update);
        } else {
            // A new administrator gets flag 1 and an empty purview.
            const host::Variant insert[] = {host::Variant(name), hash, host::Variant(1), host::Variant("")};
            db->execute("insert into OV_Admin (username, password, flag, purview) values (?, ?, ?, ?)", insert);
        }
        std::cerr << "password of " << name << " set\n";
        return 0;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
        return 1;
    }
}

}  // namespace orvane::cli
