/*
 * Maps site folder addresses to physical paths under the web root. folder_address and
 * parent_address work on the address text alone. FileArea holds the root made canonical; folder
 * and entry build paths from it and accept one only when its canonical form has the root as a
 * prefix, with entry skipping that check for a name that does not exist yet, so a new file can be
 * created there.
 */
#include "admin/site/file_area.h"

#include <algorithm>

#include "host/text.h"
#include "upload/file_names.h"

namespace orvane::files {

namespace fs = std::filesystem;

std::optional<std::string> folder_address(std::string_view requested) {
    // For example, "\images" becomes "/images/", and "images" is then checked as a plain name.
    std::string address = host::replace_all(requested, "\\", "/");
    if (address.empty() || address.front() != '/') return std::nullopt;
    if (address.back() != '/') address += '/';
    const std::string inner = address.substr(1, address.size() - 2);
    if (!inner.empty())
        for (const auto& name : host::split(inner, "/"))
            if (!upload::is_plain_name(name)) return std::nullopt;
    return address;
}

std::string parent_address(std::string_view folder) {
    if (folder.size() < 2) return "/";
    // The search starts before the final '/': "/a/b/" cuts at index 2 and gives "/a/", while "/a/"
    // cuts at index 0 and gives "/".
    const std::size_t cut = folder.rfind('/', folder.size() - 2);
    return cut == std::string_view::npos ? "/" : std::string(folder.substr(0, cut + 1));
}

FileArea::FileArea(fs::path web_root) : root_(std::move(web_root)) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(root_, ec);
    // If the root cannot be resolved, the path given is kept as the root.
    if (!ec) root_ = resolved;
}

bool FileArea::inside(const fs::path& path) const {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) return false;
    // Compares whole path elements, so "/www2/x" is not inside "/www"; a path that cannot be
    // resolved (nonexistent, broken link) is never inside.
    const auto [stop, _] = std::mismatch(root_.begin(), root_.end(), resolved.begin(), resolved.end());
    return stop == root_.end();
}

bool FileArea::exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a broken link still exists.
    return fs::exists(fs::symlink_status(path, ec));
}

std::optional<fs::path> FileArea::folder(std::string_view address) const {
    const auto regular = folder_address(address);
    if (!regular) return std::nullopt;
    fs::path physical = root_;
    for (const auto& name : host::split(regular->substr(1), "/"))
        if (!name.empty()) physical /= name;
    std::error_code ec;
    if (!fs::is_directory(physical, ec) || !inside(physical)) return std::nullopt;
    return physical;
}

std::optional<fs::path> FileArea::entry(const fs::path& folder, std::string_view name) const {
    if (!upload::is_plain_name(name)) return std::nullopt;
    fs::path physical = folder / std::string(name);
    // Absent names pass, so callers can get a path to create a new entry.
    if (exists(physical) && !inside(physical)) return std::nullopt;
    return physical;
}

}  // namespace orvane::files
