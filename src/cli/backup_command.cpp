/*
 * Writes a site's backup archive and is the `orvane backup` command. make_backup first snapshots
 * the database into an SQLite file inside a temporary WorkFolder, which fills the manifest and
 * yields a site plan. GeneratedPages is built from that plan and, unless pages are wanted, drops
 * generator-written files from the web root listing. Every entry is then streamed through
 * ArchiveWriter, with ProgressBar fed by byte counts, and the manifest text goes in last.
 * backup_command parses flags, picks and checks the destination, and turns every failure into a
 * message and exit code 1.
 */
#include "cli/backup_command.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "admin/site/kept_backups.h"
#include "cli/archive.h"
#include "cli/db_copy.h"
#include "cli/flag_values.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/crypto.h"
#include "host/db_pool.h"
#include "host/text.h"
#include "publish/feeds.h"
#include "publish/outputs.h"
#include "publish/section.h"
#include "server/site_config_row.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;

// A folder of work files, gone with the object.
class WorkFolder {
public:
    // The folder gets a random hex suffix under `parent`, so concurrent backups do not collide.
    // Its permissions are replaced with owner-only access because it holds a copy of the database.
    explicit WorkFolder(const fs::path& parent) : path_(parent / (".backup-" + host::random_hex(6))) {
        fs::create_directories(path_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    }
    // Errors are swallowed through the error_code overload, so unwinding after a failed backup is
    // never interrupted by a second exception.
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The file of an SQLite connection string (relative paths from the site folder).
fs::path sqlite_file(const std::string& connection, const fs::path& root) {
    // Drops the first seven characters, which is the length of "sqlite:", after trimming. A
    // relative path is joined to the site root, so "sqlite:data/site.db" becomes
    // root/data/site.db.
    fs::path path = host::trim(connection).substr(7);
    return path.is_relative() ? root / path : path;
}

// Copies an SQLite database in one read transaction, through the engine's
// online backup: writers of the site carry on meanwhile.
void copy_sqlite(const fs::path& from, const fs::path& to) {
    // Checked first because the source is opened without SQLITE_OPEN_CREATE, and this gives a
    // clearer message than the engine's open error.
    if (!fs::exists(from)) throw ArchiveError("no database file at " + from.string());
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    const auto close = [&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
    };
    const auto fail = [&](const std::string& what, sqlite3* db) {
        // A null handle after open means SQLite could not allocate one, so there is no handle to
        // ask for the error text.
        const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        close();
        throw ArchiveError(message);
    };
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open " + from.string(), source);
    // Waits up to 10 seconds on a locked source before a call reports SQLITE_BUSY.
    sqlite3_busy_timeout(source, 10000);
    if (sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail("cannot create " + to.string(), target);
    // On failure the error is recorded on the destination handle, which is why `target` is passed
    // to fail.
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) fail("cannot start the copy of the database", target);
    int rc = SQLITE_OK;
    // Every page in one step: one snapshot of the source.
    for (int tries = 0; tries < 100; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(100);
    }
    // Finished before rc is checked, so the backup object is released on both the success and the
    // failure path.
    sqlite3_backup_finish(backup);
    // Only SQLITE_DONE means every page was copied. A step that stayed busy after all tries lands
    // here as well.
    if (rc != SQLITE_DONE) fail("cannot copy the database", target);
    close();
}

// Gives the "YYYY-MM-DD HH:MM:SS" UTC text the manifest's `made` field expects. Nineteen
// characters fit the 32-byte buffer.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// A name with its runs of digits as "#", so "Commend_1.html" stands for every page of the list.
std::string shape(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] >= '0' && name[i] <= '9') {
            while (i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9') ++i;
            out += '#';
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        }
    }
    return out;
}

// Whether a file below the web root is one the page generators write (they
// write it again with `orvane generate all`): record and list pages of the
// sections, the files of the static outputs, feeds, sitemaps, the home page
// and a robots.txt the site wrote.
class GeneratedPages {
public:
    // setup_ is the set-up folder with leading slashes removed and a trailing slash added, so
    // "/admin" becomes "admin/". An empty value stays empty and every path matches the prefix.
    // Each section folder is shaped with a "1/" suffix, so "list" gives "list#/" and that one
    // prefix covers list1/, list27/ and so on.
    explicit GeneratedPages(const site::PlanSite& site) : home_(shape(site.home_file)) {
        std::string dir = site.setup_dir;
        while (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
        if (!dir.empty() && dir.back() != '/') dir += '/';
        setup_ = dir;
        for (const auto* section : {&publish::kSoftware, &publish::kArticles})
            for (const char* folder : {section->record_folder, section->list_folder})
                folders_.push_back(shape(std::string(folder) + "1/"));
        for (const auto& output : publish::outputs())
            if (*output.probe && std::string_view(output.probe) != "{home}") files_.push_back(shape(output.probe));
        for (const auto& feed : publish::feeds()) files_.push_back(shape(feed.file));
        files_.push_back(shape("sitemap.xml"));
        files_.push_back(shape(publish::sitemap_part_file(1)));
    }

    // `relative` is the path below the web root with forward slashes. The set-up prefix is
    // compared before shaping, so it is case-sensitive and digit-exact. Only the rest is shaped,
    // then matched against folder prefixes, the home page and the output files.
    bool contains(const std::string& relative, const fs::path& file) const {
        if (!relative.starts_with(setup_)) return false;
        const std::string name = shape(std::string_view(relative).substr(setup_.size()));
        for (const auto& folder : folders_)
            if (name.starts_with(folder)) return true;
        if (name == home_ || std::find(files_.begin(), files_.end(), name) != files_.end()) return true;
        // robots.txt counts as generated only when publish::robots_unchanged accepts its contents,
        // so a hand-edited one is kept in the backup. The whole file is read to decide.
        if (name == "robots.txt") {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return publish::robots_unchanged(text.str());
        }
        return false;
    }

private:
    std::string setup_, home_;
    std::vector<std::string> folders_, files_;
};

// One archive member. `name` is the member name with forward slashes, `size` is 0 for folders, and
// `modified` is seconds since the epoch.
struct Entry {
    std::string name;  // in the archive
    fs::path path;
    bool folder;
    std::uintmax_t size;
    std::time_t modified;
};

// Goes through file_clock::to_sys because file_time_type's clock is not system_clock.
std::time_t time_of(const fs::file_time_type& t) {
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
}

// What of the web root goes into the archive: folders and files, never a
// link (nor what it points to).
std::vector<Entry> web_root_entries(const fs::path& www, const GeneratedPages* left_out, std::size_t& skipped) {
    std::vector<Entry> entries;
    if (!fs::is_directory(www)) return entries;
    entries.push_back({"www", www, true, 0, time_of(fs::last_write_time(www))});
    for (auto it = fs::recursive_directory_iterator(www, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        const std::string relative = it->path().lexically_relative(www).generic_string();
        const std::string name = "www/" + relative;
        const bool folder = fs::is_directory(status), file = fs::is_regular_file(status);
        if ((!folder && !file) || !safe_member_name(name)) {
            ++skipped;
            // A rejected folder is not descended into, so its contents are neither archived nor
            // counted.
            if (folder) it.disable_recursion_pending();
            continue;
        }
        if (file && left_out && left_out->contains(relative, it->path())) continue;
        entries.push_back({name, it->path(), folder, file ? it->file_size() : 0, time_of(it->last_write_time())});
    }
    return entries;
}

// The database in one snapshot, as an SQLite file at `copy`; the counts of
// its tables and its schema go to the manifest.
void snapshot_database(const server::SiteLayout& layout, const std::string& connection, const fs::path& copy,
                       BackupManifest& manifest, site::PlanSite& plan) {
    // Either way the result at `copy` is an SQLite file. The PostgreSQL source is copied with
    // copy_database using default options.
    const auto engine = host::engine_of(connection);
    manifest.engine = engine == host::DbEngine::Postgres ? "postgresql" : "sqlite";
    if (engine == host::DbEngine::Sqlite) {
        copy_sqlite(sqlite_file(connection, layout.root), copy);
    } else {
        auto source = host::open_postgres(host::trim(connection));
        auto target = host::open_sqlite(copy.string());
        copy_database(*source, *target, {});
    }
    // Reopens the copy, whichever engine produced it, so the cleanup and counts below run on one
    // SQLite database.
    auto db = host::open_sqlite(copy.string());
    // What running nodes keep (sessions, generator runs in hand) does not travel.
    for (const auto& table : db->tables())
        if (host::iequals(table, "OV_Session") || host::iequals(table, "OV_GeneratorLease"))
            db->execute("delete from " + db->quote_name(table), {});
    // A schema of 0 also makes BackupManifest::parse reject the archive, so it is refused here
    // before anything is written.
    manifest.schema = host::schema_version(*db);
    if (manifest.schema == 0) throw ArchiveError("the site's database holds no schema version");
    // Counted after the deletions, so the manifest's row counts describe exactly what the archive
    // holds.
    for (const auto& table : copied_tables(*db))
        manifest.tables.emplace_back(
            table, db->execute("select count(*) from " + db->quote_name(table), {}).rows.at(0).at(0).to_long());
    // The plan is read from the snapshot rather than the live database, so the pages left out
    // match the state that was backed up.
    plan = server::plan_site(*db, layout);
    // One plain file in the archive.
    db->execute_script("pragma journal_mode=DELETE");
}

// For example 1536 gives "1.5 KB" and 3,145,728 gives "3.0 MB". Anything from 1 MB up, gigabytes
// included, is shown in MB.
std::string size_text(std::uintmax_t bytes) {
    char text[32];
    if (bytes < 1024) return std::to_string(bytes) + " B";
    if (bytes < (1u << 20))
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// A progress bar on standard error, rewritten in place on a terminal.
class ProgressBar {
public:
    ProgressBar() : tty_(isatty(STDERR_FILENO)) {}
    void show(std::uintmax_t done, std::uintmax_t total) {
        // A total of 0 shows 100%. The multiplication happens before the division, so 1 of 3 bytes
        // gives 33.
        const int percent = total ? static_cast<int>(done * 100 / total) : 100;
        const auto now = std::chrono::steady_clock::now();
        // A percent already shown is never redrawn. Below 100 a redraw waits at least 100 ms on a
        // terminal and 2 s otherwise, so a log file gets few lines, while 100% is always printed
        // once.
        if (percent == shown_ || (percent < 100 && now - at_ < std::chrono::milliseconds(tty_ ? 100 : 2000))) return;
        shown_ = percent;
        at_ = now;
        // The bar is 25 columns wide, one per 4%, so 50% gives 12 "#" and 13 ".".
        const int filled = percent / 4;
        // On a terminal, "\r\033[K" returns to the start of the line and clears it, so the bar
        // overwrites itself. Otherwise each update is its own line.
        std::cerr << (tty_ ? "\r\033[K" : "") << "[" << std::string(filled, '#') << std::string(25 - filled, '.')
                  << "] " << percent << "%  " << size_text(done) << " / " << size_text(total) << (tty_ ? "" : "\n")
                  << std::flush;
        dirty_ = tty_;
    }
    // Ends the line a terminal bar left open, so later output starts on a fresh line.
    ~ProgressBar() {
        if (dirty_) std::cerr << "\n";
    }

private:
    bool tty_, dirty_ = false;
    int shown_ = -1;
    std::chrono::steady_clock::time_point at_{};
};

}  // namespace

// Fills the manifest's program, time and pages first. The work folder sits under data/ but is
// never listed, because the data entries are named one by one. A ComError while reading the
// database is rewrapped as ArchiveError, so callers see one kind of failure.
BackupSummary make_backup(const server::SiteLayout& layout, const fs::path& file, const BackupOptions& options) {
    BackupSummary summary;
    auto& manifest = summary.manifest;
    manifest.program = std::string(program_version());
    manifest.made = utc_now();
    manifest.pages = options.pages;

    const auto settings = server::SiteSettings::load(layout);
    WorkFolder work(layout.data());
    const fs::path db_copy = work.path() / "site.db";
    site::PlanSite plan;
    try {
        snapshot_database(layout, settings.connection, db_copy, manifest, plan);
    } catch (const host::ComError& e) {
        throw ArchiveError("cannot read the site's database: " + e.description());
    }

    const GeneratedPages generated(plan);
    std::vector<Entry> entries = {
        {"data", layout.data(), true, 0, std::time(nullptr)},
        {"data/site.db", db_copy, false, fs::file_size(db_copy), std::time(nullptr)},
    };
    // site.conf and the secret go in only when they exist as regular files. A missing secret does
    // not stop the backup.
    for (const auto& [name, path] :
         {std::pair{"data/site.conf", layout.settings_file()}, std::pair{"data/secret", layout.secret_file()}})
        if (fs::is_regular_file(path)) entries.push_back({name, path, false, fs::file_size(path), std::time(nullptr)});
    const auto www = web_root_entries(layout.www(), options.pages ? nullptr : &generated, summary.skipped);
    entries.insert(entries.end(), www.begin(), www.end());

    // `total` comes from the sizes at listing time, so `done` can pass it if a file grows before
    // it is read.
    std::uintmax_t total = 0, done = 0;
    for (const auto& e : entries) total += e.size;
    const auto moved = [&](std::uintmax_t bytes) {
        done += bytes;
        if (options.progress) options.progress(done, total);
    };
    ArchiveWriter archive(file);
    for (const auto& e : entries) {
        if (e.folder) {
            archive.add_folder(e.name, e.modified);
            // A folder's manifest entry has size 0 and no checksum.
            manifest.members.push_back({e.name, true, 0, {}});
            ++summary.folders;
            continue;
        }
        // A file may change between the listing and now: the manifest takes what went in.
        std::uintmax_t size = 0;
        // add_file reports each chunk it writes, so the recorded size and the returned checksum
        // describe the bytes actually archived.
        const std::string sum = archive.add_file(e.name, e.path, [&](std::uintmax_t bytes) {
            size += bytes;
            moved(bytes);
        });
        manifest.members.push_back({e.name, false, size, sum});
        ++summary.files;
    }
    // The manifest is added after every other member, which makes it the archive's last member.
    archive.add_bytes(std::string(BackupManifest::kName), manifest.text(), std::time(nullptr));
    archive.finish();
    // Read after finish(), so it is the size of the complete archive file.
    summary.archive_bytes = fs::file_size(file);
    return summary;
}

namespace {

// Defaults: the site is the folder "site" under the working directory, there is no destination,
// and generated pages are included.
struct BackupFlags {
    std::string site = "site";
    std::string to;
    bool pages = true;
};

// Only --site, --to and --no-pages are known. flag_value reads the value for a flag that takes
// one, and anything else throws FlagError.
BackupFlags take_flags(const std::vector<std::string>& args) {
    BackupFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--site")
            flags.site = flag_value(args, i);
        else if (args[i] == "--to")
            flags.to = flag_value(args, i);
        else if (args[i] == "--no-pages")
            flags.pages = false;
        else
            throw FlagError("unknown option " + args[i]);
    }
    return flags;
}

// Both paths are canonicalised, then compared as a prefix with a '/' boundary. So "/s/www/a" is
// inside "/s/www", while "/s/www2/a" and "/s/www" itself are not.
bool inside(const fs::path& path, const fs::path& folder) {
    const auto p = fs::weakly_canonical(path).generic_string(), f = fs::weakly_canonical(folder).generic_string();
    return p.size() > f.size() && p.starts_with(f) && p[f.size()] == '/';
}

}  // namespace

// Flag errors go through command_line_error. Everything else that fails is printed with "(no
// backup was written)" and returns 1.
int backup_command(const std::vector<std::string>& args) {
    BackupFlags flags;
    try {
        flags = take_flags(args);
    } catch (const FlagError& e) {
        return command_line_error("backup", e.what());
    }
    try {
        const server::SiteLayout layout{fs::absolute(flags.site)};
        // A site is recognised by its data/site.conf. The command never creates one.
        if (!fs::exists(layout.settings_file()))
            throw ArchiveError("no site at " + layout.root.string() + " (its data/site.conf is missing)");
        fs::path to;
        // With no --to, the archive goes to data/backups under a name from kept_name for the
        // current time. While that path exists, a repeat number counting from 2 is tried.
        if (flags.to.empty()) {
            const auto folder = layout.data() / "backups";
            fs::create_directories(folder);
            const std::time_t now = std::time(nullptr);
            to = folder / backups::kept_name(now);
            for (int repeat = 2; fs::exists(to); ++repeat) to = folder / backups::kept_name(now, repeat);
        } else {
            to = fs::absolute(flags.to);
            if (fs::is_directory(to)) throw ArchiveError(to.string() + " is a folder; name the archive file");
            // The archive holds the site's secret and database: never where visitors can fetch it.
            if (inside(to, layout.www()))
                throw ArchiveError("--to: " + to.string() + " is below the web root, where visitors could fetch it");
        }
        std::cout << "backup of " << layout.root.string() << std::endl;
        BackupSummary summary;
        {
            ProgressBar bar;
            BackupOptions options;
            options.pages = flags.pages;
            options.progress = [&bar](std::uintmax_t done, std::uintmax_t total) { bar.show(done, total); };
            summary = make_backup(layout, to, options);
        }
        long long rows = 0;
        // Total rows over all tables in the snapshot, for the summary line only.
        for (const auto& [table, count] : summary.manifest.tables) rows += count;
        std::cout << "written: " << to.string() << " (" << size_text(summary.archive_bytes) << ")\n"
                  << "  " << summary.files << " files in " << summary.folders << " folders, " << rows << " rows in "
                  << summary.manifest.tables.size() << " tables (schema version " << summary.manifest.schema << ", "
                  << summary.manifest.engine << ")" << (flags.pages ? "" : "; generated pages left out") << "\n";
        if (summary.skipped)
            std::cout << "  left out " << summary.skipped
                      << " links or unusual names (a backup holds files and folders)\n";
        return 0;
    } catch (const ArchiveError& e) {
        std::cerr << "orvane backup: " << e.what() << " (no backup was written)\n";
    } catch (const CopyError& e) {
        std::cerr << "orvane backup: " << e.what() << " (no backup was written)\n";
    } catch (const host::ComError& e) {
        std::cerr << "orvane backup: " << e.description() << " (no backup was written)\n";
    } catch (const std::exception& e) {
        std::cerr << "orvane backup: " << e.what() << " (no backup was written)\n";
    }
    return 1;
}

}  // namespace orvane::cli
