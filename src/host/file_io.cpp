/*
 * Implements whole-file reads, the mapping of filesystem error codes to host errors, and
 * AtomicFileWriter. The writer checks the folder and target when constructed. write then keeps up
 * to kMemoryLimit bytes in memory before spilling them to a hidden temporary file beside the
 * target. commit checks the target again, writes any bytes still held, closes the file and renames
 * it over the target. done_ is shared by commit and discard: once it is set, write raises
 * InvalidCall and commit does nothing.
 */
#include "host/file_io.h"

#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "host/com_error.h"

namespace host {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomDigits = 16;

// A name no one else uses: hidden, beside the target, with a random part.
// The generator is seeded once per thread: opening the random device for
// every file costs more than writing a small page.
fs::path temp_name_for(const fs::path& target) {
    // The 64-bit draw printed with %016llx always gives exactly kTempRandomDigits lowercase hex
    // digits. For example, site/index.html gets a temporary file named site/.index.html. followed
    // by 16 digits and .tmp.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    char suffix[kTempRandomDigits + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(engine()));
    return target.parent_path() / ("." + target.filename().string() + "." + suffix + std::string(kTempSuffix));
}

fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}
}  // namespace

bool is_temp_file_name(std::string_view name) {
    // "." + at least one character + "." + the random digits + ".tmp"
    const std::size_t tail = 1 + kTempRandomDigits + kTempSuffix.size();
    // tail is 21: a dot, 16 digits and .tmp. With the leading dot and at least one name character,
    // the shortest match is 23 characters, e.g. .a.0123456789abcdef.tmp. Uppercase digits are
    // rejected because temp_name_for prints lowercase.
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kTempSuffix)) return false;
    const std::string_view digits = name.substr(name.size() - tail, tail - kTempSuffix.size());
    if (digits.front() != '.') return false;
    for (char c : digits.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::size_t remove_stale_temp_files(const fs::path& folder, std::chrono::seconds age) {
    const auto cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_file_name(it->path().filename().string())) continue;
        std::error_code entry_ec;
        // A failure reading the type or the time sets entry_ec and skips the entry. The last test
        // catches last_write_time failing after is_regular_file succeeded.
        if (!it->is_regular_file(entry_ec) || it->last_write_time(entry_ec) > cutoff || entry_ec) continue;
        if (fs::remove(it->path(), entry_ec)) ++removed;
    }
    return removed;
}

fs::path without_trailing_separator(fs::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

std::string read_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) err::raise(err::FileNotFound, path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in) err::raise(err::PermissionDenied, path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) err::raise(err::PermissionDenied, path.string());
    return std::move(bytes).str();
}

void raise_fs_error(const std::error_code& ec, const fs::path& path, long missing_error) {
    const std::string detail = path.string() + " (" + ec.message() + ")";
    // A missing entry and a path through a non-folder both count as missing. Any other failure
    // that is not file_exists becomes PermissionDenied.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        err::raise(missing_error, detail);
    if (ec == std::errc::file_exists) err::raise(err::FileExists, detail);
    err::raise(err::PermissionDenied, detail);
}

AtomicFileWriter::AtomicFileWriter(fs::path target, bool overwrite)
    : target_(std::move(target)), overwrite_(overwrite) {
    std::error_code ec;
    const fs::path folder = folder_of(target_);
    if (!fs::is_directory(folder, ec)) err::raise(err::PathNotFound, target_.string());
    // The target checks run before the write-permission test, so an existing file or a folder
    // target is reported as such rather than as PermissionDenied.
    check_target();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) err::raise(err::PermissionDenied, target_.string());
}

AtomicFileWriter::~AtomicFileWriter() {
    // Errors cannot leave the destructor: a failed commit is swallowed and any temporary file is
    // removed.
    try {
        commit();
    } catch (...) {
        discard();
    }
}

void AtomicFileWriter::check_target() const {
    std::error_code ec;
    const auto status = fs::status(target_, ec);
    if (fs::is_directory(status)) err::raise(err::PermissionDenied, target_.string());
    if (!overwrite_ && fs::exists(status)) err::raise(err::FileExists, target_.string());
}

void AtomicFileWriter::open_temp() {
    temp_ = temp_name_for(target_);
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        // Cleared so that discard does not try to remove a file that was never made, and so that
        // write keeps treating the bytes as held in memory.
        temp_.clear();
        err::raise(err::PermissionDenied, target_.string());
    }
}

void AtomicFileWriter::write_temp(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) err::raise(err::PermissionDenied, target_.string());
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (done_) err::raise(err::InvalidCall, "file already closed: " + target_.string());
    // Example: with 1,000,000 bytes pending, a 100,000-byte write passes 1,048,576. The pending
    // bytes go to a new temporary file first and their memory is released. From then on every
    // write goes straight to disk.
    if (temp_.empty() && pending_.size() + bytes.size() <= kMemoryLimit) {
        pending_.append(bytes);
        return;
    }
    if (temp_.empty()) {
        open_temp();
        write_temp(pending_);
        pending_.clear();
        pending_.shrink_to_fit();
    }
    write_temp(bytes);
}

// Whether the target is a file of exactly the pending bytes.
bool AtomicFileWriter::target_holds_pending() const {
    std::error_code ec;
    // The size test avoids reading the file when the lengths differ. An error reading the status
    // or the size counts as a mismatch.
    if (!fs::is_regular_file(target_, ec) || fs::file_size(target_, ec) != pending_.size() || ec) return false;
    std::ifstream in(target_, std::ios::binary);
    std::string held(pending_.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    return in && held == pending_;
}

void AtomicFileWriter::commit() {
    if (done_) return;
    try {
        check_target();  // someone may have created it meanwhile
        if (temp_.empty()) {
            // Without overwrite_, check_target has already raised for an existing target, so this
            // test only matters when overwriting. Skipping the write leaves the file untouched.
            if (overwrite_ && target_holds_pending()) {
                done_ = true;
                return;
            }
            open_temp();
            write_temp(pending_);
        }
    } catch (...) {
        discard();
        throw;
    }
    // Set before closing, so a later call, including the destructor's, does nothing even if the
    // close or the rename below raises.
    done_ = true;
    out_.close();
    if (out_.fail()) {
        discard();
        err::raise(err::PermissionDenied, target_.string());
    }
    std::error_code ec;
    // rename replaces an existing target in one step, so readers see either the old file or the
    // new one.
    fs::rename(temp_, target_, ec);
    if (ec) {
        discard();
        raise_fs_error(ec, target_, err::PathNotFound);
    }
}

void AtomicFileWriter::discard() noexcept {
    done_ = true;
    out_.close();
    std::error_code ec;
    if (!temp_.empty()) fs::remove(temp_, ec);
}

}  // namespace host
