#include "server/private_files.h"

#include <algorithm>
#include <array>
#include <optional>

#include "host/text.h"

namespace server {

namespace fs = std::filesystem;

namespace {
constexpr std::array<std::string_view, 6> database_endings{".db",         ".db-wal", ".db-shm",
                                                           ".db-journal", ".sqlite", ".sqlite3"};

// "skin\\export/" → "skin/export"; nothing for an entry that names no folder
// below the root.
std::optional<fs::path> folder_entry(std::string_view text) {
    std::string entry = host::trim(text);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    fs::path folder;
    for (const auto& part : host::split(entry, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        folder /= part;
    }
    if (folder.empty()) return std::nullopt;
    return folder;
}

// Whether `path` is `folder` or lies below it; names compare without regard
// to case, as the web root looks them up.
bool within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (const auto& part : folder) {
        if (p == path.end() || !host::iequals(p->string(), part.string())) return false;
        ++p;
    }
    return true;
}
}  // namespace

bool is_database_file_name(std::string_view name) {
    const std::string lower = host::lower(name);
    return std::any_of(database_endings.begin(), database_endings.end(),
                       [&](std::string_view ending) { return lower.ends_with(ending); });
}

PrivateFiles::PrivateFiles(const fs::path& root, std::string_view folders) {
    for (const auto& text : host::split(folders, ","))
        if (auto folder = folder_entry(text)) {
            const fs::path named = root / *folder;
            std::error_code ec;
            fs::path resolved = fs::weakly_canonical(named, ec);
            if (ec || resolved == named) resolved.clear();
            folders_.emplace_back(named, resolved);
        }
}

bool PrivateFiles::hides(const fs::path& path) const {
    return is_database_file_name(path.filename().string()) || below_folder(path);
}

// A folder counts both as named and as resolved, so a private folder that is
// itself a link hides what its target holds.
bool PrivateFiles::below_folder(const fs::path& path) const {
    return std::any_of(folders_.begin(), folders_.end(), [&](const auto& folder) {
        return within(path, folder.first) || (!folder.second.empty() && within(path, folder.second));
    });
}

}  // namespace server
