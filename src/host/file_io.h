#pragma once
// File access shared by the file objects: reading a whole file, writing one
// so that readers never see it half written, and turning filesystem failures
// into the host's errors.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace host {

// The bytes of a file; raises FileNotFound when it is missing or a folder.
std::string read_file(const std::filesystem::path& path);

// "a/b/" names the entry "a/b"; the root stays as it is.
std::filesystem::path without_trailing_separator(std::filesystem::path path);

// Raises the host error for a failed filesystem call on `path`; a missing
// path raises `missing_error` (FileNotFound or PathNotFound, by context).
[[noreturn]] void raise_fs_error(const std::error_code& ec, const std::filesystem::path& path,
                                 long missing_error);

// Whether a file name is one AtomicFileWriter gives its temporary files
// (".name.<16 hex digits>.tmp"): such a file is never a page to serve.
bool is_temp_file_name(std::string_view name);

// Removes the temporary files in `folder` (not below it) that were last
// changed longer than `age` ago: what an interrupted write left behind. A
// younger one may belong to a write still under way and stays. Returns how
// many were removed; failures are skipped.
std::size_t remove_stale_temp_files(const std::filesystem::path& folder, std::chrono::seconds age);

// Writes under a temporary name in the target's folder and renames the file
// into place on commit. Committed on destruction if not done before. A file
// of up to kMemoryLimit bytes is kept in memory until the commit and, when
// the target already holds exactly those bytes, not written at all: the
// file keeps its inode and time, readers their caches and copies their
// work (a site written again is mostly unchanged).
class AtomicFileWriter {
public:
    static constexpr std::size_t kMemoryLimit = 1 << 20;

    // Raises PathNotFound when the folder is missing, FileExists when the
    // file exists and `overwrite` is false, PermissionDenied for a folder
    // (or a folder that cannot be written).
    AtomicFileWriter(std::filesystem::path target, bool overwrite);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Moves the file into place; further calls do nothing.
    void commit();
    const std::filesystem::path& target() const { return target_; }

private:
    void check_target() const;
    void open_temp();
    void write_temp(std::string_view bytes);
    bool target_holds_pending() const;
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;  // empty until the bytes go to disk
    std::ofstream out_;
    std::string pending_;  // the bytes, while they fit kMemoryLimit
    bool overwrite_;
    bool done_ = false;
};

}  // namespace host
