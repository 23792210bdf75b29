/*
 * Runs `orvane db migrate` and `orvane db copy` against an existing site or against connection
 * strings given outright. take_flags validates flags for the chosen subcommand and checks
 * connection strings before they can be echoed. migrate opens one database and installs or
 * upgrades its schema. copy opens two distinct existing databases, copies every table with a
 * progress line each, and with --site switches the site to the target. db_command maps each error
 * type to a message and exit code 1, and flag errors to command_line_error.
 */
#include "cli/db_command.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>

#include "cli/db_copy.h"
#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/db_pool.h"
#include "host/text.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;

// A refusal or failure told to the administrator as it stands.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `site` is optional so the code can tell a --site that was given from the default "site".
struct DbFlags {
    std::optional<std::string> site;  // --site, when given
    std::string db, from, to;
    bool replace = false;
};

// A connection string of a kind the host knows (checked before anything
// could echo it with its password).
const std::string& connection_value(std::string_view flag, const std::string& value) {
    // Only the prefix is checked, case-insensitively and after trimming. The value is returned as
    // the user typed it.
    const std::string s = host::lower(host::trim(value));
    if (!s.starts_with("sqlite:") && !s.starts_with("postgresql://") && !s.starts_with("postgres://"))
        throw FlagError(std::string(flag) + ": a database is sqlite:PATH or postgresql://...");
    return value;
}

// Each flag is accepted only for its subcommand: --db for migrate, --from, --to and --replace for
// copy, and --site for both. Any other combination is an unknown option.
DbFlags take_flags(const std::vector<std::string>& args, std::string_view command) {
    DbFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--site") flags.site = flag_value(args, i);
        else if (flag == "--db" && command == "migrate") flags.db = connection_value(flag, flag_value(args, i));
        else if (flag == "--from" && command == "copy") flags.from = connection_value(flag, flag_value(args, i));
        else if (flag == "--to" && command == "copy") flags.to = connection_value(flag, flag_value(args, i));
        else if (flag == "--replace" && command == "copy") flags.replace = true;
        else throw FlagError("unknown option " + flag);
    }
    return flags;
}

// An existing site (never made here: a database command works on what is there).
server::SiteLayout existing_site(const std::string& dir) {
    server::SiteLayout layout{fs::absolute(dir)};
    if (!fs::exists(layout.settings_file()))
        throw DbError("no site at " + layout.root.string() + " (its data/site.conf is missing)");
    return layout;
}

// The file an SQLite connection string names (relative paths from `base`).
fs::path sqlite_file(const std::string& connection, const fs::path& base) {
    // Skips the seven characters of "sqlite:". A relative path is taken from `base`, which is the
    // site root or the working directory.
    fs::path path = host::trim(connection).substr(7);
    return path.is_relative() ? base / path : path;
}

// Opens a database that must exist already: a missing SQLite file is not
// made up as a new empty one.
std::unique_ptr<host::DbSession> open_existing(const std::string& connection, const fs::path& base) {
    // The shown form is computed before the try, so any error message carries it rather than the
    // raw string.
    const std::string shown = shown_connection(connection);
    try {
        if (host::engine_of(connection) == host::DbEngine::Sqlite) {
            const fs::path file = sqlite_file(connection, base);
            // Checked because opening a missing SQLite file would create an empty database.
            // DbError is not a ComError, so it passes through the catch unchanged.
            if (!fs::exists(file)) throw DbError("no database file at " + file.string());
            return host::open_sqlite(file.string());
        }
        return host::open_postgres(host::trim(connection));
    } catch (const host::ComError& e) {
        throw DbError("cannot reach the database " + shown + ": " + e.description());
    }
}

// The same database named twice (the same string, or the same SQLite file).
bool same_database(const std::string& a, const std::string& b, const fs::path& base) {
    // Identical trimmed strings match for either engine. Otherwise only two SQLite files are
    // compared, by canonical path, so "sqlite:a.db" and "sqlite:./a.db" from the same base match.
    // PostgreSQL strings that differ only in case or order do not.
    if (host::trim(a) == host::trim(b)) return true;
    if (host::engine_of(a) != host::DbEngine::Sqlite || host::engine_of(b) != host::DbEngine::Sqlite) return false;
    return fs::weakly_canonical(sqlite_file(a, base)) == fs::weakly_canonical(sqlite_file(b, base));
}

int migrate(const DbFlags& flags) {
    std::string connection = flags.db;
    fs::path base = fs::current_path();
    // The site is read when no --db is given, or when --site is given explicitly. With both, the
    // site only supplies the base for relative SQLite paths.
    if (connection.empty() || flags.site) {
        const auto layout = existing_site(flags.site.value_or("site"));
        base = layout.root;
        if (connection.empty()) connection = server::SiteSettings::load(layout).connection;
    }
    auto db = open_existing(connection, base);
    const std::size_t before = host::schema_version(*db);
    // Schema 0 with no tables is an empty database and gets installed. Schema 0 with tables is
    // refused untouched.
    if (before == 0 && !db->tables().empty())
        throw DbError("the database holds tables but no schema version: not a site database, left as it is");
    host::install_schema(*db);
    const std::size_t after = host::schema_version(*db);
    std::cout << shown_connection(connection) << ": schema version ";
    // An empty database reports as "0 (empty) -> N".
    if (before == after) std::cout << after << ", up to date\n";
    else std::cout << before << (before == 0 ? " (empty)" : "") << " -> " << after << "\n";
    return 0;
}

int copy(const DbFlags& flags) {
    std::optional<server::SiteLayout> layout;
    fs::path base = fs::current_path();
    if (flags.site) {
        layout = existing_site(*flags.site);
        base = layout->root;
    }
    // The source is --from if given, otherwise the site's configured connection. With neither, the
    // throw expression raises a FlagError.
    const std::string from = !flags.from.empty() ? flags.from
                             : layout            ? server::SiteSettings::load(*layout).connection
                                                 : throw FlagError("name the source with --from (or the site with --site)");
    if (flags.to.empty()) throw FlagError("name the target with --to");
    if (same_database(from, flags.to, base)) throw DbError("--from and --to name the same database");
    // Both ends must already exist. An SQLite target file is never created by this command.
    auto source = open_existing(from, base);
    auto target = open_existing(flags.to, base);

    std::cout << "copying " << shown_connection(from) << " to " << shown_connection(flags.to) << "\n";
    CopyOptions options;
    options.replace = flags.replace;
    // Prints one aligned line per table as copy_database reports it.
    options.progress = [](const TableCopied& t) {
        std::cout << "  " << std::left << std::setw(20) << t.table << std::right << std::setw(9) << t.rows << " rows\n"
                  << std::flush;
    };
    const auto tables = copy_database(*source, *target, options);
    long long rows = 0;
    for (const auto& t : tables) rows += t.rows;
    std::cout << "copied " << rows << " rows in " << tables.size() << " tables; the counts match\n";
    // The site is switched only when --site was given and switch_site_database reports a change.
    if (layout && switch_site_database(*layout, flags.to))
        std::cout << "the site " << layout->root.string() << " now uses " << shown_connection(flags.to)
                  << " (data/site.conf); restart its server\n";
    return 0;
}

}  // namespace

int db_command(const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    // The first argument picks the subcommand, and the rest are its flags.
    if (what != "migrate" && what != "copy") return command_line_error("db", "say migrate or copy (orvane db migrate | copy)");
    try {
        const auto flags = take_flags({args.begin() + 1, args.end()}, what);
        return what == "migrate" ? migrate(flags) : copy(flags);
    } catch (const FlagError& e) {
        return command_line_error("db", e.what());
    } catch (const DbError& e) {
        std::cerr << "orvane db " << what << ": " << e.what() << "\n";
    } catch (const CopyError& e) {
        std::cerr << "orvane db copy: " << e.what() << "\n";
    } catch (const host::ComError& e) {
        std::cerr << "orvane db " << what << ": " << e.description()
                  << (what == "copy" ? " (nothing was copied)" : "") << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
