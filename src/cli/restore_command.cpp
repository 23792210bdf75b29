#include "cli/restore_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <map>
#include <optional>

#include "cli/archive.h"
#include "cli/db_copy.h"
#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/crypto.h"
#include "host/db_pool.h"
#include "host/text.h"
#include "server/first_run.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestManifest = 64u << 20;

// Where a backup's members may go: the web root and the site's own data files.
bool restorable(const BackupManifest::Member& m) {
    if (m.folder) return m.name == "www" || m.name == "data" || m.name.starts_with("www/");
    return m.name.starts_with("www/") || m.name == "data/site.db" || m.name == "data/site.conf" ||
           m.name == "data/secret";
}

[[noreturn]] void refuse(const fs::path& archive, const std::string& what) {
    throw ArchiveError(archive.string() + ": " + what);
}

// A folder beside the site where the archive is unpacked; gone unless kept.
class Staging {
public:
    explicit Staging(const fs::path& root) : made_root_(!fs::exists(root)), root_(root) {
        fs::create_directories(root);
        path_ = root / (".restore-" + host::random_hex(6));
        fs::create_directory(path_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~Staging() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        if (made_root_ && !done_) fs::remove_all(root_, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& path() const { return path_; }
    void done() { done_ = true; }

private:
    bool made_root_, done_ = false;
    fs::path root_, path_;
};

// Writes a member's contents to a new file (never through a link).
class MemberFile {
public:
    MemberFile(const fs::path& path, bool private_file) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, private_file ? 0600 : 0644);
        if (fd_ < 0) throw ArchiveError("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    ~MemberFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw ArchiveError("cannot write " + path_.string() + ": " + std::strerror(errno));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw ArchiveError("cannot write " + path_.string() + ": " + std::strerror(errno));
    }

private:
    fs::path path_;
    int fd_ = -1;
};

// A backup holds no links; the ones this orvane's static files make (the
// back end's editor folder) are made again, where nothing else took their place.
void restore_links(const fs::path& www) {
    const fs::path from = server::default_webroot();
    std::error_code error;
    if (!fs::is_directory(www) || !fs::is_directory(from, error)) return;
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_symlink()) continue;
        const fs::path target = www / it->path().lexically_relative(from);
        std::error_code missing;
        if (fs::is_directory(target.parent_path()) && !fs::exists(fs::symlink_status(target, missing)))
            fs::copy_symlink(it->path(), target, missing);
    }
}

}  // namespace

BackupManifest verify_archive(const fs::path& archive) {
    ArchiveReader reader(archive);
    struct Seen {
        bool folder;
        std::uintmax_t size;
        std::string sum;
    };
    std::map<std::string, Seen> seen;
    std::optional<std::string> manifest_text;
    while (auto member = reader.next()) {
        if (manifest_text) refuse(archive, "members follow the manifest; the archive was altered");
        if (member->name == BackupManifest::kName) {
            if (member->size > kLargestManifest) refuse(archive, "the manifest is too large");
            std::string text;
            reader.read([&](std::string_view bytes) { text += bytes; });
            manifest_text = std::move(text);
            continue;
        }
        const auto sum = member->folder ? std::string() : reader.read();
        if (!seen.emplace(member->name, Seen{member->folder, member->size, sum}).second)
            refuse(archive, "member " + member->name + " appears twice");
    }
    if (!manifest_text) refuse(archive, "no manifest: not a backup of this program, or cut short");
    auto manifest = BackupManifest::parse(*manifest_text);

    std::size_t listed = 0;
    bool has_database = false;
    for (const auto& m : manifest.members) {
        if (!safe_member_name(m.name) || !restorable(m))
            refuse(archive, "the manifest names " + m.name + ", which a backup does not restore");
        const auto it = seen.find(m.name);
        if (it == seen.end()) refuse(archive, "member " + m.name + " is missing");
        if (it->second.folder != m.folder || it->second.size != m.size || it->second.sum != m.sha256)
            refuse(archive, "member " + m.name + " does not match its check sum");
        has_database = has_database || m.name == "data/site.db";
        ++listed;
    }
    if (listed != seen.size()) refuse(archive, "it holds members its manifest does not list");
    if (!has_database) refuse(archive, "it holds no database");
    const std::size_t newest = host::schema_scripts(host::DbEngine::Sqlite).size();
    if (manifest.schema > newest)
        refuse(archive, "it was made by a newer orvane (" + manifest.program + ", schema version " +
                            std::to_string(manifest.schema) + "; this one knows " + std::to_string(newest) + ")");
    return manifest;
}

RestoreSummary restore_backup(const fs::path& archive, const server::SiteLayout& layout,
                              const RestoreOptions& options) {
    RestoreSummary summary;
    summary.manifest = verify_archive(archive);
    const auto& manifest = summary.manifest;

    std::error_code error;
    if (fs::exists(layout.root) && !fs::is_empty(layout.root, error) && !options.replace)
        throw ArchiveError("the folder " + layout.root.string() +
                           " is not empty; nothing was restored (--replace restores over it)");

    Staging staging(layout.root);
    std::map<std::string, const BackupManifest::Member*> listed;
    for (const auto& m : manifest.members) listed[m.name] = &m;

    // The archive again, checked once more as it is unpacked (it may have
    // changed since it was verified).
    ArchiveReader reader(archive);
    while (auto member = reader.next()) {
        if (member->name == BackupManifest::kName) continue;
        const auto it = listed.find(member->name);
        if (it == listed.end() || it->second->folder != member->folder)
            refuse(archive, "member " + member->name + " changed while it was restored");
        const fs::path target = staging.path() / member->name;
        if (member->folder) {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        MemberFile file(target, member->name.starts_with("data/"));
        const std::string sum = reader.read([&](std::string_view bytes) { file.write(bytes); });
        file.close();
        if (sum != it->second->sha256) refuse(archive, "member " + member->name + " changed while it was restored");
        ++summary.files;
    }

    // The database: as the backup holds it, then up to date, then onto its engine.
    const fs::path staged_db = staging.path() / "data/site.db";
    const bool onto_sqlite = options.db.empty();
    summary.connection = onto_sqlite ? "sqlite:data/site.db" : options.db;
    {
        auto db = host::open_sqlite(staged_db.string());
        if (host::schema_version(*db) != manifest.schema)
            refuse(archive, "its database is not at the schema version its manifest names");
        for (const auto& [table, rows] : manifest.tables) {
            const auto found = db->execute("select count(*) from " + db->quote_name(table), {}).rows.at(0).at(0);
            if (found.to_long() != rows)
                refuse(archive, "its database holds " + std::to_string(found.to_long()) + " rows in " + table +
                                    ", its manifest " + std::to_string(rows));
        }
        host::install_schema(*db);
        summary.schema = host::schema_version(*db);
        if (!onto_sqlite) {
            std::unique_ptr<host::DbSession> target;
            try {
                target = host::open_postgres(host::trim(options.db));
            } catch (const host::ComError& e) {
                throw ArchiveError("cannot reach the database " + shown_connection(options.db) + ": " +
                                   e.description());
            }
            CopyOptions copy;
            copy.replace = options.replace;
            copy_database(*db, *target, copy);
        }
    }

    // Into place.
    const fs::path data = layout.data();
    if (options.replace) {
        fs::remove_all(layout.www());
        for (const char* name : {"site.conf", "secret"}) fs::remove(data / name);
        if (onto_sqlite)
            for (const char* name : {"site.db", "site.db-wal", "site.db-shm"}) fs::remove(data / name);
    }
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    if (fs::exists(staging.path() / "www")) fs::rename(staging.path() / "www", layout.www());
    for (const char* name : {"site.conf", "secret"})
        if (fs::exists(staging.path() / "data" / name)) fs::rename(staging.path() / "data" / name, data / name);
    if (onto_sqlite) fs::rename(staged_db, data / "site.db");
    restore_links(layout.www());
    switch_site_database(layout, summary.connection);
    staging.done();
    return summary;
}

namespace {

struct RestoreFlags {
    std::string archive, site;
    RestoreOptions options;
};

RestoreFlags take_flags(const std::vector<std::string>& args) {
    RestoreFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--site") {
            flags.site = flag_value(args, i);
        } else if (arg == "--db") {
            const std::string value = flag_value(args, i), lower = host::lower(host::trim(value));
            if (!lower.starts_with("postgresql://") && !lower.starts_with("postgres://"))
                throw FlagError(
                    "--db: restore onto PostgreSQL with postgresql://... (without --db the site gets "
                    "its own SQLite file)");
            flags.options.db = value;
        } else if (arg == "--replace") {
            flags.options.replace = true;
        } else if (arg.starts_with("--") || !flags.archive.empty()) {
            throw FlagError("unknown option " + arg);
        } else {
            flags.archive = arg;
        }
    }
    if (flags.archive.empty()) throw FlagError("name the archive to restore");
    if (flags.site.empty()) throw FlagError("name the site folder to restore into with --site");
    return flags;
}

}  // namespace

int restore_command(const std::vector<std::string>& args) {
    RestoreFlags flags;
    try {
        flags = take_flags(args);
    } catch (const FlagError& e) {
        return command_line_error("restore", e.what());
    }
    try {
        const server::SiteLayout layout{fs::absolute(flags.site)};
        std::cout << "checking " << flags.archive << std::endl;
        const auto summary = restore_backup(flags.archive, layout, flags.options);
        const auto& m = summary.manifest;
        long long rows = 0;
        for (const auto& [table, count] : m.tables) rows += count;
        std::cout << "restored the backup of " << m.made << " UTC (orvane " << m.program << ") into "
                  << layout.root.string() << "\n"
                  << "  " << summary.files << " files; " << rows << " rows in " << m.tables.size() << " tables onto "
                  << shown_connection(summary.connection) << "\n";
        if (summary.schema != m.schema)
            std::cout << "  schema version " << m.schema << " -> " << summary.schema << " (brought up to date)\n";
        const std::string site = "--site " + layout.root.string();
        if (!m.pages)
            std::cout << "the backup left the generated pages out: run `orvane generate all " << site
                      << "`, then `orvane serve " << site << "`\n";
        else
            std::cout << "next: `orvane serve " << site << "`\n";
        return 0;
    } catch (const ArchiveError& e) {
        std::cerr << "orvane restore: " << e.what() << "\n";
    } catch (const CopyError& e) {
        std::cerr << "orvane restore: " << e.what() << " (nothing was restored)\n";
    } catch (const host::ComError& e) {
        std::cerr << "orvane restore: " << e.description() << " (nothing was restored)\n";
    } catch (const std::exception& e) {
        std::cerr << "orvane restore: " << e.what() << " (nothing was restored)\n";
    }
    return 1;
}

}  // namespace orvane::cli
