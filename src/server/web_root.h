#pragma once
// The web root (www/) as seen from a URL path. Nothing outside it is ever
// reached: ".." and backslashes are refused, and a symbolic link counts only
// when its target lies inside. A name that does not exist as written is looked
// up without regard to letter case, component by component, because the
// generated links and the files written differ in case. Private files (see
// PrivateFiles) are missing as far as a URL can tell.
//
// What a path was found to be is kept for a second (at most a few thousand
// paths), so a busy file costs no walk of its folders per request; a path
// found missing is looked up again each time, so a page just written is
// served at once. The file's own size and time are still read per request.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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
    // How long a path found is kept before its folders are walked again.
    static constexpr std::chrono::milliseconds kKeptFor{1000};
    const std::filesystem::path& path() const { return root_; }
    const PrivateFiles& private_files() const { return private_; }

private:
    Found look_up(std::string_view url_path) const;
    Found classify(const std::filesystem::path& candidate) const;
    bool inside(const std::filesystem::path& canonical) const;

    std::filesystem::path root_;  // canonical
    PrivateFiles private_;

    struct Kept {
        Found found;
        std::chrono::steady_clock::time_point at;
    };
    struct KeptPaths {
        std::mutex mutex;
        std::unordered_map<std::string, Kept> paths;
    };
    std::shared_ptr<KeptPaths> kept_ = std::make_shared<KeptPaths>();
};

}  // namespace server
