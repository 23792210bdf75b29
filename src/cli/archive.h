#pragma once
// The backup archive format: a POSIX tar stream (ustar headers, pax records
// for longer names and sizes) compressed with gzip, and the SHA-256 of every
// member as it goes in or comes out. Reading refuses anything a backup does
// not hold: links, devices, absolute names, ".." and a damaged stream.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sodium/crypto_hash_sha256.h>

namespace orvane::cli {

struct ArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether a member name stays inside the folder it is unpacked into:
// relative, "/"-separated, no empty, "." or ".." part, no backslash or
// control character.
bool safe_member_name(std::string_view name);

// SHA-256 of bytes fed piece by piece, as lowercase hex.
class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    std::string hex();

private:
    crypto_hash_sha256_state state_;
};

// Writes an archive to a temporary file beside `file` (mode 0600), renamed
// to `file` by finish(); destroyed unfinished, it leaves nothing behind.
class ArchiveWriter {
public:
    explicit ArchiveWriter(std::filesystem::path file);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void add_folder(const std::string& name, std::time_t modified);
    // A member from a file on disk; `progress` hears the bytes as they go.
    // Returns the SHA-256 of what was written. Raises when the file changes
    // size while it is read.
    std::string add_file(const std::string& name, const std::filesystem::path& from,
                         const std::function<void(std::uintmax_t)>& progress = {});
    std::string add_bytes(const std::string& name, std::string_view bytes, std::time_t modified);
    // The end of the archive, on disk and in place.
    void finish();

private:
    void header(const std::string& name, char type, std::uintmax_t size, std::time_t modified, unsigned mode);
    void write(std::string_view bytes);
    void pad(std::uintmax_t size);

    std::filesystem::path file_, temporary_;
    void* gz_ = nullptr;
    bool finished_ = false;
};

// Reads an archive member by member.
class ArchiveReader {
public:
    explicit ArchiveReader(const std::filesystem::path& file);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    struct Member {
        std::string name;
        bool folder = false;
        std::uintmax_t size = 0;
    };
    // The next member, or nothing at the end of the archive (after which the
    // whole compressed stream has been read and its check sums verified).
    std::optional<Member> next();
    // The current member's contents, piece by piece; returns their SHA-256.
    std::string read(const std::function<void(std::string_view)>& sink = {});

private:
    std::size_t raw_read(char* to, std::size_t size);
    void read_exactly(char* to, std::size_t size);
    void skip_rest();

    std::filesystem::path file_;
    void* gz_ = nullptr;
    std::uintmax_t left_ = 0, padding_ = 0;  // of the current member
    bool ended_ = false;
};

}  // namespace orvane::cli
