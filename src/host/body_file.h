#pragma once
// A posted body kept in a file rather than in memory (large uploads). The
// file belongs to the request: it is removed when the last holder lets go.
#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

class BodyFile {
public:
    explicit BodyFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~BodyFile();
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const;
    // Up to n bytes from `offset` on ("" past the end or when unreadable).
    std::string read(std::uint64_t offset, std::size_t n) const;

private:
    std::filesystem::path path_;
};

}  // namespace host
