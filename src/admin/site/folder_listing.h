#pragma once
// What a folder holds, as the file manager lists it: its subfolders and its
// files by name, with sizes and times. Folder sizes come from a walk with a
// budget of entries for the whole listing, so a view of a large tree stays
// quick; a size the budget cut short is marked as a lower bound.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/site/file_area.h"

namespace orvane::files {

struct Size {
    std::uintmax_t bytes = 0;
    bool whole = true;  // false: at least this much, the walk stopped early
};

struct ListedEntry {
    std::string name;
    Size size;
    std::filesystem::file_time_type modified;
};

struct FolderListing {
    std::vector<ListedEntry> folders;
    std::vector<ListedEntry> files;
    Size total;  // the files and every subfolder
};

// Entries looked at by one listing when it sizes subfolders.
inline constexpr long kWalkBudget = 20000;

// The entries of `folder` that the manager can act on: plain names that
// resolve inside the area's web root. Links inside subfolders are not followed.
FolderListing list_folder(const FileArea& area, const std::filesystem::path& folder, long walk_budget = kWalkBudget);

}  // namespace orvane::files
