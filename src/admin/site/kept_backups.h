#pragma once
// The backups a site keeps of itself (data/backups): their names, the list
// the back end shows, pruning to the newest few, and the one object through
// which the server and the back end make a backup (one at a time).
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::backups {

// "backup-20261214-103000.tar.gz" for a backup made at that time (UTC);
// another one of the same second gets "-2", "-3" ... before the extension.
std::string kept_name(std::time_t made, int repeat = 1);
// Whether a file name is one kept_name() gives.
bool is_kept_name(std::string_view name);

struct KeptBackup {
    std::string name;
    std::uintmax_t size = 0;
    std::time_t made = 0;  // the file's time
};

// The kept backups of `folder`, newest first (nothing when it is missing).
std::vector<KeptBackup> list_kept(const std::filesystem::path& folder);

// Removes all but the `keep` newest; returns the names removed.
std::vector<std::string> prune_kept(const std::filesystem::path& folder, std::size_t keep);

// How the site makes a backup and where they are kept; set by the host
// that runs the site (the back end's page offers nothing without it).
// Thread-safe: one backup is made at a time.
class SiteBackups {
public:
    // Writes a whole backup to the file named; raises with a message.
    using Maker = std::function<void(const std::filesystem::path& file)>;

    void set(std::filesystem::path folder, std::size_t keep, Maker make);
    bool available() const;
    std::filesystem::path folder() const;
    // Makes a backup in the folder under a new kept name and prunes the
    // folder to the newest `keep`; returns the new file's name.
    std::string make_now();

private:
    mutable std::mutex mutex_;  // guards the settings
    std::mutex making_;         // one backup at a time
    std::filesystem::path folder_;
    std::size_t keep_ = 7;
    Maker make_;
};

}  // namespace orvane::backups
