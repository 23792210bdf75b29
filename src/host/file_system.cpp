#include "host/file_system.h"

#include "host/file_io.h"

namespace host {

namespace fs = std::filesystem;

namespace {
using Args = std::span<Variant>;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view trim_separators(std::string_view path) {
    while (path.size() > 1 && is_separator(path.back())) path.remove_suffix(1);
    return path;
}

bool optional_bool(const Variant& v, bool fallback) { return v.is_empty() ? fallback : v.to_bool(); }

fs::path path_arg(std::span<Variant> args, std::size_t i) { return fs::path(arg(args, i).to_string()); }

// Where a move or copy lands: into `destination` when it ends in a separator.
fs::path landing_path(const fs::path& source, const fs::path& destination) {
    // Example: source docs/x.txt with destination out/ lands at out/x.txt. A source with a
    // trailing separator is trimmed first, so its own name is used.
    if (destination.has_filename()) return destination;
    return destination / without_trailing_separator(source).filename();
}

void require_parent_folder(const fs::path& path) {
    const fs::path parent = without_trailing_separator(path).parent_path();
    std::error_code ec;
    // A bare name has an empty parent, meaning the current folder, so it passes.
    if (!parent.empty() && !fs::is_directory(parent, ec)) err::raise(err::PathNotFound, parent.string());
}

void require_free(const fs::path& path) {
    std::error_code ec;
    // symlink_status makes even a dangling link count as taken. An occupied target raises
    // FileExists before a missing parent raises PathNotFound.
    if (fs::exists(fs::symlink_status(path, ec))) err::raise(err::FileExists, path.string());
    require_parent_folder(path);
}

// A rename, or copy and delete when it crosses file systems.
void move_entry(const fs::path& from, const fs::path& to, long missing_error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        // Across file systems, rename fails with cross_device_link. The source is removed only
        // when the recursive copy succeeded, and any error is reported against the destination.
        fs::copy(from, to, fs::copy_options::recursive, ec);
        if (!ec) fs::remove_all(from, ec);
    }
    if (ec) raise_fs_error(ec, to, missing_error);
}

Variant done() { return {}; }
}  // namespace

const Members<FileSystemObject>& FileSystemObject::members() {
    static const Members<FileSystemObject> table = [] {
        using F = FileSystemObject;
        // Omitted optional arguments read as Empty and take these defaults: force is false for the
        // deletes, and overwrite is true for CopyFile and CreateTextFile. OpenTextFile defaults to
        // ForReading with no creation. The name helpers at the end ignore the object.
        Members<F> m;
        m.method("FolderExists", [](F& f, Args a) { return Variant(f.FolderExists(path_arg(a, 0))); });
        m.method("FileExists", [](F& f, Args a) { return Variant(f.FileExists(path_arg(a, 0))); });
        m.method("CreateFolder", [](F& f, Args a) { return Variant(f.CreateFolder(path_arg(a, 0))); });
        m.method("DeleteFile", [](F& f, Args a) {
            f.DeleteFile(path_arg(a, 0), optional_bool(arg(a, 1), false));
            return done();
        });
        m.method("DeleteFolder", [](F& f, Args a) {
            f.DeleteFolder(path_arg(a, 0), optional_bool(arg(a, 1), false));
            return done();
        });
        m.method("MoveFile", [](F& f, Args a) {
            f.MoveFile(path_arg(a, 0), path_arg(a, 1));
            return done();
        });
        m.method("MoveFolder", [](F& f, Args a) {
            f.MoveFolder(path_arg(a, 0), path_arg(a, 1));
            return done();
        });
        m.method("CopyFile", [](F& f, Args a) {
            f.CopyFile(path_arg(a, 0), path_arg(a, 1), optional_bool(arg(a, 2), true));
            return done();
        });
        m.method("GetFolder", [](F& f, Args a) { return Variant(f.GetFolder(path_arg(a, 0))); });
        m.method("GetFile", [](F& f, Args a) { return Variant(f.GetFile(path_arg(a, 0))); });
        m.method("CreateTextFile", [](F& f, Args a) {
            return Variant(f.CreateTextFile(path_arg(a, 0), optional_bool(arg(a, 1), true)));
        });
        m.method("OpenTextFile", [](F& f, Args a) {
            const long mode = arg(a, 1).is_empty() ? ForReading : arg(a, 1).to_long();
            return Variant(f.OpenTextFile(path_arg(a, 0), mode, optional_bool(arg(a, 2), false)));
        });
        m.method("GetFileName", [](F&, Args a) { return Variant(GetFileName(arg(a, 0).to_string())); });
        m.method("GetBaseName", [](F&, Args a) { return Variant(GetBaseName(arg(a, 0).to_string())); });
        m.method("GetExtensionName", [](F&, Args a) { return Variant(GetExtensionName(arg(a, 0).to_string())); });
        m.method("GetParentFolderName",
                 [](F&, Args a) { return Variant(GetParentFolderName(arg(a, 0).to_string())); });
        m.method("BuildPath",
                 [](F&, Args a) { return Variant(BuildPath(arg(a, 0).to_string(), arg(a, 1).to_string())); });
        return m;
    }();
    return table;
}

// Any filesystem error counts as absence here. FileExists below is false for a folder.
bool FileSystemObject::FolderExists(const fs::path& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileSystemObject::FileExists(const fs::path& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::shared_ptr<Folder> FileSystemObject::CreateFolder(const fs::path& path) {
    const fs::path folder = without_trailing_separator(path);
    // Raises FileExists when a file or folder already has the name, and PathNotFound when the
    // parent is missing. Only one level is created.
    require_free(folder);
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec) raise_fs_error(ec, folder, err::PathNotFound);
    return std::make_shared<Folder>(folder);
}

void FileSystemObject::DeleteFile(const fs::path& path, bool force) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::is_regular_file(status)) err::raise(err::FileNotFound, path.string());
    // Without force, only the owner write bit is consulted.
    if (!force && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        err::raise(err::PermissionDenied, path.string() + " is read-only");
    fs::remove(path, ec);
    if (ec) raise_fs_error(ec, path, err::FileNotFound);
}

void FileSystemObject::DeleteFolder(const fs::path& path, bool /*force*/) {
    if (!FolderExists(path)) err::raise(err::PathNotFound, path.string());
    std::error_code ec;
    // force is not consulted: remove_all deletes the folder with everything below it.
    fs::remove_all(path, ec);
    if (ec) raise_fs_error(ec, path, err::PathNotFound);
}

void FileSystemObject::MoveFile(const fs::path& source, const fs::path& destination) {
    if (!FileExists(source)) err::raise(err::FileNotFound, source.string());
    const fs::path target = landing_path(source, destination);
    // Moves never overwrite: an existing target raises FileExists.
    require_free(target);
    move_entry(source, target, err::FileNotFound);
}

void FileSystemObject::MoveFolder(const fs::path& source, const fs::path& destination) {
    if (!FolderExists(source)) err::raise(err::PathNotFound, source.string());
    const fs::path target = without_trailing_separator(landing_path(source, destination));
    require_free(target);
    move_entry(without_trailing_separator(source), target, err::PathNotFound);
}

void FileSystemObject::CopyFile(const fs::path& source, const fs::path& destination, bool overwrite) {
    if (!FileExists(source)) err::raise(err::FileNotFound, source.string());
    const fs::path target = landing_path(source, destination);
    require_parent_folder(target);
    // A folder target is refused up front. copy_file without overwrite reports file_exists, which
    // raise_fs_error turns into FileExists.
    if (FolderExists(target)) err::raise(err::PermissionDenied, target.string() + " is a folder");
    std::error_code ec;
    const auto option = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    fs::copy_file(source, target, option, ec);
    if (ec) raise_fs_error(ec, target, err::PathNotFound);
}

std::shared_ptr<Folder> FileSystemObject::GetFolder(const fs::path& path) const {
    if (!FolderExists(path)) err::raise(err::PathNotFound, path.string());
    // Existence is checked only here; the returned object reads the disk on each property.
    return std::make_shared<Folder>(path);
}

std::shared_ptr<FileItem> FileSystemObject::GetFile(const fs::path& path) const {
    if (!FileExists(path)) err::raise(err::FileNotFound, path.string());
    return std::make_shared<FileItem>(path);
}

std::shared_ptr<TextStream> FileSystemObject::CreateTextFile(const fs::path& path, bool overwrite) {
    // The writer's constructor raises folder, existence and permission errors now. Nothing reaches
    // the target until the stream commits.
    return std::make_shared<TextStream>(std::make_unique<AtomicFileWriter>(path, overwrite));
}

std::shared_ptr<TextStream> FileSystemObject::OpenTextFile(const fs::path& path, long mode, bool create) {
    if (mode != ForReading && mode != ForWriting && mode != ForAppending)
        err::raise(err::InvalidCall, "OpenTextFile mode");
    const bool exists = FileExists(path);
    if (!exists && !create) err::raise(err::FileNotFound, path.string());
    if (mode == ForReading) {
        // A missing file opened for reading with create is made empty at once by committing an
        // empty writer. That writer refuses to overwrite a file created meanwhile.
        if (!exists) AtomicFileWriter(path, false).commit();
        // The whole file is read at open, so later changes on disk are not seen by the stream.
        return std::make_shared<TextStream>(exists ? gbk_decode(read_file(path)) : std::string());
    }
    auto file = std::make_unique<AtomicFileWriter>(path, true);
    // Appending copies the old bytes into the new writer first, so the whole file is rewritten on
    // commit. ForWriting starts empty.
    if (mode == ForAppending && exists) file->write(read_file(path));
    return std::make_shared<TextStream>(std::move(file));
}

std::string FileSystemObject::GetFileName(std::string_view path) {
    path = trim_separators(path);
    if (path.size() == 1 && is_separator(path[0])) return {};
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FileSystemObject::GetBaseName(std::string_view path) {
    const std::string name = GetFileName(path);
    // Without a dot, rfind gives npos and the whole name stays. x.tar.gz gives x.tar, and .profile
    // gives an empty base.
    return name.substr(0, name.rfind('.'));
}

std::string FileSystemObject::GetExtensionName(std::string_view path) {
    const std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FileSystemObject::GetParentFolderName(std::string_view path) {
    path = trim_separators(path);
    const std::size_t cut = path.find_last_of("/\\");
    // Example: a/b/c/ trims to a/b/c, cuts before c and gives a/b. /etc gives the root /, and a
    // name without a separator gives empty.
    if (cut == std::string_view::npos || path.size() == 1) return {};
    if (cut == 0) return std::string(path.substr(0, 1));  // the root
    return std::string(trim_separators(path.substr(0, cut)));
}

std::string FileSystemObject::BuildPath(std::string_view path, std::string_view name) {
    if (path.empty()) return std::string(name);
    const bool ends = is_separator(path.back());
    const bool starts = !name.empty() && is_separator(name.front());
    // Exactly one separator joins the parts: (a/, /b) and (a, b) both give a/b. Only one leading
    // separator is dropped from name.
    if (ends && starts) name.remove_prefix(1);
    return std::string(path) + (ends || starts ? "" : "/") + std::string(name);
}

}  // namespace host
