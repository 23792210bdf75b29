/*
 * Maps a URL path to a file or directory inside the web root, refusing climbs out of it, private
 * files and temporary files. look_up tries the exact path first, then matches each missing
 * component without regard to case, and classify checks the result after resolving links. resolve
 * keeps recent hits in a table shared under its mutex.
 */
#include "server/web_root.h"

#include <optional>
#include <vector>

#include "host/file_io.h"
#include "host/text.h"

namespace server {

namespace fs = std::filesystem;

namespace {
// The path's components, or nothing when one of them would climb out.
std::optional<std::vector<std::string>> components(std::string_view url_path) {
    // Backslashes and NULs refuse the whole path instead of being split or passed on.
    if (url_path.find('\\') != std::string_view::npos || url_path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    for (auto& seg : host::split(url_path, "/")) {
        // Empty and "." segments are dropped, so "/a//./b" gives a, b; any ".." refuses the whole
        // path instead of climbing.
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") return std::nullopt;
        parts.push_back(std::move(seg));
    }
    return parts;
}

// An entry of `dir` whose name equals `name` without regard to case.
std::optional<fs::path> find_any_case(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // An error while reading the directory ends the search with nothing; among several case
    // variants the first one listed wins.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (host::iequals(it->path().filename().string(), name)) return it->path();
    return std::nullopt;
}
}  // namespace

WebRoot::WebRoot(const fs::path& www, std::string_view private_folders) {
    std::error_code ec;
    root_ = fs::weakly_canonical(www, ec);
    // weakly_canonical resolves links in the part that exists, so inside() compares against the
    // real root.
    if (ec) root_ = fs::absolute(www);
    private_ = PrivateFiles(root_, private_folders);
}

WebRoot::Found WebRoot::resolve(std::string_view url_path) const {
    constexpr std::size_t kMostKept = 4096;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(kept_->mutex);
        const auto it = kept_->paths.find(std::string(url_path));
        // A hit younger than kKeptFor is returned without touching the disk, so a file removed in
        // the meantime still resolves until it expires.
        if (it != kept_->paths.end() && now - it->second.at < kKeptFor) return it->second.found;
    }
    Found found = look_up(url_path);
    // Misses are not kept, so a file created later is found on the next request.
    if (found.kind == Kind::Missing) return found;
    std::lock_guard lock(kept_->mutex);
    // The lock was released during look_up, so two threads may store the same path and the later
    // one wins; at 4096 paths the whole table is dropped instead of evicting one entry.
    if (kept_->paths.size() >= kMostKept) kept_->paths.clear();
    kept_->paths.insert_or_assign(std::string(url_path), Kept{found, now});
    return found;
}

WebRoot::Found WebRoot::look_up(std::string_view url_path) const {
    const auto parts = components(url_path);
    if (!parts) return {};
    fs::path exact = root_;
    for (const auto& p : *parts) exact /= p;
    std::error_code ec;
    if (fs::exists(exact, ec)) return classify(exact);

    fs::path walk = root_;
    for (const auto& p : *parts) {
        fs::path next = walk / p;
        // symlink_status makes a broken link count as present, so it is passed to classify and
        // refused there instead of being replaced by a case variant.
        if (!fs::exists(fs::symlink_status(next, ec))) {
            auto other = find_any_case(walk, p);
            if (!other) return {};
            next = *other;
        }
        walk = std::move(next);
    }
    return classify(walk);
}

WebRoot::Found WebRoot::classify(const fs::path& candidate) const {
    std::error_code ec;
    const fs::path canonical = fs::canonical(candidate, ec);
    if (ec || !inside(canonical)) return {};
    // Both the asked-for path and the resolved one are checked, so a link into a private folder is
    // hidden as well.
    if (private_.hides(candidate) || private_.hides(canonical)) return {};
    // A page being written (or one whose write broke off) is not served.
    if (host::is_temp_file_name(canonical.filename().string())) return {};
    const auto status = fs::status(canonical, ec);
    if (ec) return {};
    if (fs::is_regular_file(status)) return {Kind::File, canonical};
    if (fs::is_directory(status)) return {Kind::Directory, canonical};
    return {};
}

bool WebRoot::inside(const fs::path& canonical) const {
    auto r = root_.begin();
    auto c = canonical.begin();
    // The comparison is by component, so /srv/www2 is not inside /srv/www as a plain string prefix
    // would make it.
    for (; r != root_.end(); ++r, ++c)
        if (c == canonical.end() || *r != *c) return false;
    return true;
}

}  // namespace server
