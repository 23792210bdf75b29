#pragma once
// Files of the web root that are never served, though pages may read them
// from disk: databases (the exported skin database, say), known by their
// names, and whatever lies below the folders of the host setting
// private_folders. A request for one is answered as for a missing file.
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Whether a file name is one of a database or of its journals (.db,
// .db-wal, .db-shm, .db-journal, .sqlite, .sqlite3; any letter case).
bool is_database_file_name(std::string_view name);

class PrivateFiles {
public:
    // Database names only.
    PrivateFiles() = default;
    // `root` is the web root; `folders` comma-separated paths relative to it.
    PrivateFiles(const std::filesystem::path& root, std::string_view folders);

    // Whether `path` (absolute, as found or as its links resolve) is not served.
    bool hides(const std::filesystem::path& path) const;

private:
    bool below_folder(const std::filesystem::path& path) const;

    // Below the web root: each as named, and where it resolves to when the
    // server starts (a link), or empty.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> folders_;
};

}  // namespace server
