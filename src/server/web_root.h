#pragma once
// The web root (www/) as seen from a URL path. Nothing outside it is ever
// reached: ".." and backslashes are refused, and a symbolic link counts only
// when its target lies inside. A name that does not exist as written is looked
// up without regard to letter case, component by component, because the
// generated links and the files written differ in case. Private files (see
// PrivateFiles) are missing as far as a URL can tell.
#include <filesystem>
#include <string_view>

#include "server/private_files.h"

namespace server {

class WebRoot {
public:
    // `private_folders`: the host setting, comma-separated folders below www.
    explicit WebRoot(const std::filesystem::path& www, std::string_view private_folders = {});

    enum class Kind { Missing, File, Directory };
    struct Found {
        Kind kind = Kind::Missing;
        std::filesystem::path path;  // canonical
    };
    // `url_path` is percent-decoded and starts with "/".
    Found resolve(std::string_view url_path) const;
    const std::filesystem::path& path() const { return root_; }
    const PrivateFiles& private_files() const { return private_; }

private:
    Found classify(const std::filesystem::path& candidate) const;
    bool inside(const std::filesystem::path& canonical) const;

    std::filesystem::path root_;  // canonical
    PrivateFiles private_;
};

}  // namespace server
