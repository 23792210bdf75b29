#pragma once
// `orvane backup`: one consistent archive of a site (its database, settings,
// secret and web root), and the making of it that the server's kept
// backups and the back end use as well.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/backup_manifest.h"
#include "server/site_settings.h"

namespace orvane::cli {

struct BackupOptions {
    bool pages = true;  // false: the pages the generators write are left out
    // Told as the work goes on: bytes done and bytes in all.
    std::function<void(std::uintmax_t done, std::uintmax_t total)> progress;
};

struct BackupSummary {
    BackupManifest manifest;
    std::uintmax_t archive_bytes = 0;
    std::size_t files = 0, folders = 0;
    std::size_t skipped = 0;  // links and names an archive cannot hold
};

// Writes the archive of `layout`'s site to `file`; nothing is left there
// when it fails (it raises with a message). The database is read in one
// snapshot while the site goes on serving: SQLite through its online
// backup, PostgreSQL as a portable SQLite copy made in one read-only
// transaction, so the backup restores onto either engine.
BackupSummary make_backup(const server::SiteLayout& layout, const std::filesystem::path& file,
                          const BackupOptions& options = {});

int backup_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
