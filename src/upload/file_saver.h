#pragma once
// Writes an uploaded file into its folder, and nowhere else: the target's
// folder, once every link in it is resolved, must lie in the upload folder,
// and that folder in the site folder. The bytes go to a temporary file that
// is then put in place, so no reader sees half a file; an exclusive save
// never replaces a file that exists (nor a link of that name).
#include <filesystem>
#include <string_view>

namespace orvane::upload {

enum class SaveMode { Replace, Exclusive };
enum class SaveOutcome { Saved, Exists, Failed };

struct SaveTarget {
    std::filesystem::path site_root;      // the site folder
    std::filesystem::path upload_folder;  // the folder saved files must stay in
    std::filesystem::path file;           // the file to write
};

SaveOutcome save_file(const SaveTarget& target, std::string_view bytes, SaveMode mode);

// Whether `inner`, with links resolved, is `outer` or lies below it (both
// must exist).
bool resolves_inside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvane::upload
