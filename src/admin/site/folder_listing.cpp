/*
 * Lists a folder's direct entries that FileArea::entry accepts, splits them into subfolders and
 * regular files (other kinds are dropped), and sorts each list by name. Subfolders are then sized
 * in name order from one shared entry budget, and the total adds every entry.
 */
#include "admin/site/folder_listing.h"

#include <algorithm>

namespace orvane::files {

namespace fs = std::filesystem;

namespace {

// The bytes of the regular files below `folder`, counting at most `budget`
// entries (what is left is handed back through it).
Size walk_size(const fs::path& folder, long& budget) {
    Size size;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Each visited entry costs one; at a budget of 3, the fourth entry marks the size partial.
        // Once the budget is spent, later non-empty folders stop at their first entry, while an
        // empty folder stays whole.
        if (--budget < 0) {
            size.whole = false;
            break;
        }
        std::error_code entry_ec;
        // Links are neither counted nor followed; the iterator does not descend into linked
        // folders.
        if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
        const auto bytes = it->file_size(entry_ec);
        if (!entry_ec) size.bytes += bytes;
    }
    if (ec) size.whole = false;
    return size;
}

bool by_name(const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; }

}  // namespace

FolderListing list_folder(const FileArea& area, const fs::path& folder, long walk_budget) {
    FolderListing out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!area.entry(folder, name)) continue;
        std::error_code entry_ec;
        ListedEntry entry{name, {}, it->last_write_time(entry_ec)};
        if (it->is_directory(entry_ec)) {
            out.folders.push_back(std::move(entry));
        } else if (it->is_regular_file(entry_ec)) {
            entry.size.bytes = it->file_size(entry_ec);
            out.files.push_back(std::move(entry));
        }
    }
    std::sort(out.folders.begin(), out.folders.end(), by_name);
    std::sort(out.files.begin(), out.files.end(), by_name);
    // Sizing runs after sorting, so folders earlier by name draw on the budget first.
    for (auto& sub : out.folders) sub.size = walk_size(folder / sub.name, walk_budget);
    for (const auto& list : {&out.folders, &out.files})
        for (const auto& entry : *list) {
            out.total.bytes += entry.size.bytes;
            // The total is whole only when every entry's size is.
            out.total.whole = out.total.whole && entry.size.whole;
        }
    return out;
}

}  // namespace orvane::files
