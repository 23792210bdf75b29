/*
 * Stores bytes at a SaveTarget after checking, with links resolved, that the target's folder lies
 * in the upload folder and that folder in the site root. save_file writes into a TempFile beside
 * the target. It then renames that file over the target (Replace) or hard-links it under the
 * target name (Exclusive), where an existing name yields Exists.
 */
#include "upload/file_saver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "host/crypto.h"

namespace orvane::upload {

namespace fs = std::filesystem;

namespace {

// A temporary file in the target's folder, removed unless it was moved.
class TempFile {
public:
    // The name is hidden and random and sits in the target's folder, so rename and link stay on
    // one filesystem.
    explicit TempFile(const fs::path& target)
        : path_(target.parent_path() / ("." + target.filename().string() + "." + host::random_hex(8) + ".tmp")) {}
    ~TempFile() {
        if (!moved_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool write(std::string_view bytes) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            moved_ = true;  // nothing of ours to remove
            return false;
        }
        bool ok = true;
        while (ok && !bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            // Interrupted writes are retried; a zero-byte write counts as failure so the loop
            // cannot spin.
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return ::close(fd) == 0 && ok;
    }
    const fs::path& path() const { return path_; }
    void moved() { moved_ = true; }

private:
    fs::path path_;
    bool moved_ = false;
};

}  // namespace

bool resolves_inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec1, ec2;
    const fs::path a = fs::canonical(inner, ec1), b = fs::canonical(outer, ec2);
    if (ec1 || ec2) return false;
    // Inside when every component of canonical outer starts canonical inner; equal paths count
    // too.
    const auto [stop, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return stop == b.end();
}

SaveOutcome save_file(const SaveTarget& target, std::string_view bytes, SaveMode mode) {
    const fs::path folder = target.file.parent_path();
    if (target.file.filename().empty() || !resolves_inside(target.upload_folder, target.site_root) ||
        !resolves_inside(folder, target.upload_folder))
        return SaveOutcome::Failed;
    std::error_code ec;
    // A directory at the target name is refused before anything is written.
    if (fs::is_directory(fs::symlink_status(target.file, ec))) return SaveOutcome::Failed;

    TempFile temp(target.file);
    if (!temp.write(bytes)) return SaveOutcome::Failed;
    if (mode == SaveMode::Replace) {
        // rename replaces a link of that name instead of writing through it
        if (std::rename(temp.path().c_str(), target.file.c_str()) != 0) return SaveOutcome::Failed;
        temp.moved();
        return SaveOutcome::Saved;
    }
    // The temp file is never marked moved here, so its destructor unlinks it and only the linked
    // name remains.
    if (::link(temp.path().c_str(), target.file.c_str()) != 0)
        return errno == EEXIST ? SaveOutcome::Exists : SaveOutcome::Failed;
    return SaveOutcome::Saved;
}

}  // namespace orvane::upload
