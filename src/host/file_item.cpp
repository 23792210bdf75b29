/*
 * Implements the file, folder and listing objects over std::filesystem. Each object holds only a
 * path, and every property reads the disk. Failures go through raise_fs_error with the virtual
 * missing_error, so a Folder reports PathNotFound where a file reports FileNotFound. A Folder
 * lists one level, sorts it with name_less, and wraps each path in a new FileItem or Folder inside
 * a FileCollection. That collection then looks names up among these fixed items.
 */
#include "host/file_item.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "host/file_io.h"

namespace host {

namespace fs = std::filesystem;

namespace {
using Args = std::span<Variant>;

Date local_date(fs::file_time_type when) {
    using namespace std::chrono;
    // The file clock may differ from the system clock, so the time is converted before becoming a
    // time_t. tm counts years from 1900 and months from 0, hence the offsets.
    const auto sys = time_point_cast<system_clock::duration>(file_clock::to_sys(when));
    const std::time_t t = system_clock::to_time_t(sys);
    std::tm local{};
    localtime_r(&t, &local);
    return Date::from_parts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

template <class T>
void add_entry_members(Members<T>& m) {
    // No setters are given, so a Put on any of these raises WrongArguments.
    m.property("Name", [](T& f, Args) { return Variant(f.Name()); });
    m.property("Path", [](T& f, Args) { return Variant(f.Path()); });
    m.property("Size", [](T& f, Args) { return Variant(f.Size()); });
    m.property("DateLastModified", [](T& f, Args) { return Variant(f.DateLastModified()); });
}

bool name_less(const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string();
    const std::string y = b.filename().string();
    const ILess iless;
    // Only when neither name is ILess than the other does plain byte order decide, e.g. 'A' (65)
    // before 'a' (97). This gives std::sort a strict order.
    if (iless(x, y)) return true;
    if (iless(y, x)) return false;
    return x < y;
}
}  // namespace

// Trailing separators are stripped, so the Name of a/b/ is b, not empty.
FileItem::FileItem(fs::path path) : path_(without_trailing_separator(std::move(path))) {}

const Members<FileItem>& FileItem::members() {
    static const Members<FileItem> table = [] {
        Members<FileItem> m;
        add_entry_members(m);
        return m;
    }();
    return table;
}

long FileItem::missing_error() const { return err::FileNotFound; }

bool FileItem::is_folder() const {
    std::error_code ec;
    return fs::is_directory(path_, ec);
}

std::string FileItem::Name() const {
    const std::string name = path_.filename().string();
    // An empty file name, as for the root, falls back to the whole path.
    return name.empty() ? path_.string() : name;
}

long long FileItem::Size() const {
    std::error_code ec;
    // A Folder whose directory has gone fails is_folder and reaches file_size. That call then
    // raises PathNotFound through the overridden missing_error.
    if (!is_folder()) {
        const auto size = fs::file_size(path_, ec);
        if (ec) raise_fs_error(ec, path_, missing_error());
        return static_cast<long long>(size);
    }
    long long total = 0;
    // Unreadable subfolders are skipped rather than raised. An entry whose type cannot be read
    // fails is_regular_file and adds nothing.
    fs::recursive_directory_iterator it(path_, fs::directory_options::skip_permission_denied, ec);
    if (ec) raise_fs_error(ec, path_, missing_error());
    for (const auto& entry : it) {
        std::error_code entry_ec;
        if (entry.is_regular_file(entry_ec)) total += static_cast<long long>(entry.file_size(entry_ec));
    }
    return total;
}

Date FileItem::DateLastModified() const {
    std::error_code ec;
    const auto when = fs::last_write_time(path_, ec);
    if (ec) raise_fs_error(ec, path_, missing_error());
    return local_date(when);
}

const Members<Folder>& Folder::members() {
    static const Members<Folder> table = [] {
        Members<Folder> m;
        add_entry_members(m);
        m.property("Files", [](Folder& f, Args) { return Variant(f.Files()); });
        m.property("SubFolders", [](Folder& f, Args) { return Variant(f.SubFolders()); });
        return m;
    }();
    return table;
}

long Folder::missing_error() const { return err::PathNotFound; }

std::vector<fs::path> Folder::entries(bool folders) const {
    std::error_code ec;
    fs::directory_iterator it(path(), ec);
    if (ec) raise_fs_error(ec, path(), missing_error());
    std::vector<fs::path> found;
    for (const auto& entry : it) {
        std::error_code entry_ec;
        // Entries that are neither kind, or whose type cannot be read, are left out.
        if (folders ? entry.is_directory(entry_ec) : entry.is_regular_file(entry_ec)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end(), name_less);
    return found;
}

std::shared_ptr<FileCollection> Folder::Files() const {
    std::vector<std::shared_ptr<FileItem>> items;
    for (auto& p : entries(false)) items.push_back(std::make_shared<FileItem>(std::move(p)));
    return std::make_shared<FileCollection>(std::move(items), err::FileNotFound);
}

std::shared_ptr<FileCollection> Folder::SubFolders() const {
    std::vector<std::shared_ptr<FileItem>> items;
    for (auto& p : entries(true)) items.push_back(std::make_shared<Folder>(std::move(p)));
    return std::make_shared<FileCollection>(std::move(items), err::PathNotFound);
}

const Members<FileCollection>& FileCollection::members() {
    static const Members<FileCollection> table = [] {
        Members<FileCollection> m;
        m.property("Count", [](FileCollection& c, Args) { return Variant(c.Count()); });
        m.property("Item", [](FileCollection& c, Args a) { return Variant(c.Item(arg(a, 0).to_string())); });
        return m;
    }();
    return table;
}

std::shared_ptr<FileItem> FileCollection::Item(std::string_view name) const {
    // An exact match is tried first, so when both A.txt and a.txt are listed, each name finds
    // itself. Only then is a match without regard to case accepted.
    for (const auto& item : items_)
        if (item->Name() == name) return item;
    for (const auto& item : items_)
        if (iequals(item->Name(), name)) return item;
    // The error was chosen by whoever built the listing: FileNotFound for Files, PathNotFound for
    // SubFolders.
    err::raise(missing_error_, std::string(name));
}

}  // namespace host
