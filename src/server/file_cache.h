#pragma once
// Contents of small static files kept in memory, so a hot page costs no disk
// read, and for text files their gzip form, made once per version. An entry is used only while the file still has the
// size and time of change it had when read; the least recently used entries go first when the cache is full. A private
// file is never read into it nor handed out.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/private_files.h"

namespace server {

// What identifies one version of a file.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;
    bool operator==(const FileStamp&) const = default;
};

class FileCache {
public:
    explicit FileCache(PrivateFiles hidden = {}, std::size_t max_file = 1u << 20, std::size_t capacity = 64u << 20);

    // The contents of `file` as of `stamp`; null when the file is private, too
    // large to keep or cannot be read whole.
    std::shared_ptr<const std::string> get(const std::filesystem::path& file, const FileStamp& stamp);
    // Its gzip form as of `stamp`, made once; null when `get` would give
    // nothing or gzip would not make it smaller.
    std::shared_ptr<const std::string> gzipped(const std::filesystem::path& file, const FileStamp& stamp);
    std::size_t max_file() const { return max_file_; }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const std::string> data;
        std::list<std::string>::iterator use;
        std::shared_ptr<const std::string> gzipped;  // null: not smaller, or not made yet
        bool gzip_tried = false;
    };
    void insert(const std::string& key, const FileStamp& stamp, std::shared_ptr<const std::string> data);
    void erase(std::unordered_map<std::string, Entry>::iterator it);

    PrivateFiles hidden_;
    std::size_t max_file_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> uses_;  // most recent first
    std::size_t bytes_ = 0;
};

// Reads a whole file; null when it cannot.
std::shared_ptr<const std::string> read_file(const std::filesystem::path& file);

}  // namespace server
