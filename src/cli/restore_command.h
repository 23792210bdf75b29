#pragma once
// `orvane restore`: a site made again from a backup archive, onto SQLite or
// PostgreSQL, after the archive's manifest and every check sum are proven.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/backup_manifest.h"
#include "server/site_settings.h"

namespace orvane::cli {

struct RestoreOptions {
    std::string db;        // the database to restore onto (empty: the site's own SQLite file)
    bool replace = false;  // restore over a site folder (and a database) holding something
};

struct RestoreSummary {
    BackupManifest manifest;
    std::size_t schema = 0;  // after bringing the database up to date
    std::string connection;  // the site's database now
    std::size_t files = 0;
};

// Reads the whole archive and proves it against its manifest; raises
// ArchiveError with what is wrong.
BackupManifest verify_archive(const std::filesystem::path& archive);

// Verifies the archive, then unpacks it beside the site and moves it into
// place only once the database is in: a failure leaves the target as it was.
RestoreSummary restore_backup(const std::filesystem::path& archive, const server::SiteLayout& layout,
                              const RestoreOptions& options);

int restore_command(const std::vector<std::string>& args);

}  // namespace orvane::cli
