/*
 * Serves file contents and their gzip form from memory, keyed by path and checked against a size
 * and modification stamp on each call. Lookups and bookkeeping run under one mutex, while disk
 * reads and compression run unlocked. Two threads may therefore read or compress the same file at
 * once: a later read replaces the entry, while for gzip the first stored result is kept and the
 * others are only returned. uses_ orders keys from most to least recent, each entry holds its
 * iterator into it, and bytes_ counts plain and gzipped data together against the capacity.
 */
#include "server/file_cache.h"

#include <fstream>
#include <iterator>

#include "server/compression.h"

namespace server {

std::shared_ptr<const std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return data;
}

FileCache::FileCache(PrivateFiles hidden, std::size_t max_file, std::size_t capacity)
    : hidden_(std::move(hidden)), max_file_(max_file), capacity_(capacity) {}

std::shared_ptr<const std::string> FileCache::get(const std::filesystem::path& file, const FileStamp& stamp) {
    // Checked before any lock or read, so an oversized file or one hidden_ hides costs no disk
    // access.
    if (stamp.size > max_file_ || hidden_.hides(file)) return nullptr;
    const std::string key = file.string();
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            if (it->second.stamp == stamp) {
                uses_.splice(uses_.begin(), uses_, it->second.use);
                return it->second.data;
            }
            // A stale stamp drops the old entry at once, freeing its bytes before the new read.
            erase(it);
        }
    }
    // Read outside the lock; a file changed while read is not kept.
    auto data = read_file(file);
    // A length that differs from the stamp's size means the file changed between stat and read, so
    // nothing is cached.
    if (!data || data->size() != stamp.size) return nullptr;
    std::lock_guard lock(mutex_);
    insert(key, stamp, data);
    return data;
}

std::shared_ptr<const std::string> FileCache::gzipped(const std::filesystem::path& file, const FileStamp& stamp) {
    const auto data = get(file, stamp);
    if (!data) return nullptr;
    const std::string key = file.string();
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        if (it != entries_.end() && it->second.stamp == stamp && it->second.gzip_tried) return it->second.gzipped;
    }
    // Compressed outside the lock; kept with its version.
    auto made = gzip(*data);
    std::shared_ptr<const std::string> compressed =
        made ? std::make_shared<const std::string>(std::move(*made)) : nullptr;
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.stamp != stamp || it->second.gzip_tried) return compressed;
    it->second.gzip_tried = true;
    it->second.gzipped = compressed;
    if (compressed) {
        bytes_ += compressed->size();
        while (bytes_ > capacity_ && uses_.size() > 1 && uses_.back() != key) erase(entries_.find(uses_.back()));
    }
    return compressed;
}

void FileCache::insert(const std::string& key, const FileStamp& stamp, std::shared_ptr<const std::string> data) {
    if (auto it = entries_.find(key); it != entries_.end()) erase(it);
    while (!uses_.empty() && bytes_ + data->size() > capacity_) erase(entries_.find(uses_.back()));
    uses_.push_front(key);
    bytes_ += data->size();
    entries_.emplace(key, Entry{stamp, std::move(data), uses_.begin()});
}

void FileCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    bytes_ -= it->second.data->size() + (it->second.gzipped ? it->second.gzipped->size() : 0);
    uses_.erase(it->second.use);
    entries_.erase(it);
}

}  // namespace server
