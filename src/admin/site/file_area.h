#pragma once
// The part of the disk the file manager works on: the web root and what lies
// below it. A folder is named by its site address ("/", "/images/"), an
// entry by its folder and one plain name. Every physical path is resolved,
// links included, and must lie inside the web root, so nothing beside it
// (the site's data folder) is ever reached.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::files {

// The folder address a request names, made regular: "\" turned into "/" and
// a final "/" added. Nothing when it is not "/" followed by plain names.
std::optional<std::string> folder_address(std::string_view requested);

// The folder above: "/a/b/" gives "/a/"; "/" stays "/".
std::string parent_address(std::string_view folder);

class FileArea {
public:
    explicit FileArea(std::filesystem::path web_root);

    // The physical folder of a folder address, when it is a folder that
    // resolves inside the web root.
    std::optional<std::filesystem::path> folder(std::string_view address) const;

    // The physical path of `name` in `folder` (a path folder() gave): nothing
    // unless the name is plain and, when something of that name exists (a
    // link included), it resolves inside the web root.
    std::optional<std::filesystem::path> entry(const std::filesystem::path& folder, std::string_view name) const;

    // Whether `path` exists (a link counts, even a broken one).
    static bool exists(const std::filesystem::path& path);

    const std::filesystem::path& root() const { return root_; }

private:
    bool inside(const std::filesystem::path& path) const;

    std::filesystem::path root_;
};

}  // namespace orvane::files
