/*
 * Keeps built pages in a list ordered by last use, newest first, with a map from each key to the
 * list positions of that key's entries, one per set of cookie reads; mutex_ guards both and
 * bytes_. lookup() serves the first entry whose recorded cookies match, if it is still fresh, and
 * moves it to the front. store() builds page and tag before locking, replaces an entry with equal
 * reads and evicts from the back. A newer version seen by either call empties everything.
 */
#include "server/page_cache.h"

#include <algorithm>
#include <cstdio>

#include "host/crypto.h"

namespace server {

namespace {
// What an entry costs beyond its strings: list node, index slot, the page's blocks.
constexpr std::size_t kEntryOverhead = 256;

std::int64_t wall_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::size_t size_of(const std::string& key, const CookieReads& reads, const Headers& headers,
                    const std::string& body) {
    // The key counts twice, in the entry and as the map key, and each cookie and header adds a
    // fixed allowance: a key of 20, a body of 1000 and nothing else give 256 + 40 + 1000 = 1296.
    std::size_t n = kEntryOverhead + 2 * key.size() + body.size();  // the key is in the index too
    for (const auto& [name, value] : reads) n += name.size() + (value ? value->size() : 0) + 48;
    for (const auto& [name, value] : headers) n += name.size() + value.size() + 64;
    return n;
}
}  // namespace

// One pair per name, in order; a name the visitor did not send is recorded as absent, which later
// matches only visitors who also lack it.
CookieReads cookie_reads(const std::vector<std::string>& names, const host::CookieValues& sent) {
    CookieReads reads;
    for (const auto& name : names) {
        const auto it = sent.find(name);
        reads.emplace_back(name, it == sent.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
    return reads;
}

PageCache::PageCache(PageCacheSettings settings, Clock clock)
    : settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : Clock(wall_seconds)),
      instance_(host::random_hex(4)) {}

std::string PageCache::etag(const std::string& key, const CookieReads& reads, std::uint64_t version,
                            std::int64_t built) const {
    std::string what = key;
    for (const auto& [name, value] : reads) what += '\n' + name + (value ? "=" + *value : "");
    // The slot is the ttl-long window that built falls in, with a ttl of 0 taken as 1 to avoid
    // dividing by zero: ttl 60 and built 1019 give 16, built 1020 gives 17.
    const std::int64_t slot = built / std::max<std::int64_t>(settings_.ttl.count(), 1);
    char buf[96];
    std::snprintf(buf, sizeof buf, "\"%s-%llx-%llx-%zx\"", instance_.c_str(), static_cast<unsigned long long>(version),
                  static_cast<unsigned long long>(slot), std::hash<std::string>{}(what));
    return buf;
}

bool PageCache::matches(const Entry& e, const host::CookieValues& cookies) const {
    for (const auto& [name, value] : e.reads) {
        const auto it = cookies.find(name);
        // A cookie the visitor lacks matches only a recorded absence, and a sent one matches only
        // an equal recorded value; cookies the page did not read are not looked at.
        if (it == cookies.end() ? value.has_value() : (!value || *value != it->second)) return false;
    }
    return true;
}

bool PageCache::fresh(const Entry& e, std::uint64_t version) const {
    // With ttl 60 and built 1000, the entry is fresh up to and including second 1059.
    return e.version == version && clock_() < e.built + settings_.ttl.count();
}

void PageCache::see_version(std::uint64_t version) {
    if (version <= newest_version_) return;
    newest_version_ = version;
    lru_.clear();
    by_key_.clear();
    bytes_ = 0;
}

void PageCache::erase(Lru::iterator it) {
    auto slot = by_key_.find(it->key);
    auto& list = slot->second;
    list.erase(std::find(list.begin(), list.end(), it));
    if (list.empty()) by_key_.erase(slot);
    bytes_ -= it->bytes;
    lru_.erase(it);
}

std::shared_ptr<const CachedPage> PageCache::find(const std::string& key, const host::CookieValues& cookies,
                                                  std::uint64_t version) {
    auto page = lookup(key, cookies, version);
    ++(page ? hits_ : misses_);
    return page;
}

std::shared_ptr<const CachedPage> PageCache::lookup(const std::string& key, const host::CookieValues& cookies,
                                                    std::uint64_t version) {
    std::lock_guard lock(mutex_);
    see_version(version);
    const auto slot = by_key_.find(key);
    if (slot == by_key_.end()) return nullptr;
    // Only the first matching entry counts: a stale one is erased and the call misses without
    // trying later entries.
    for (const auto it : slot->second) {
        if (!matches(*it, cookies)) continue;
        if (!fresh(*it, version)) {
            erase(it);
            return nullptr;
        }
        // splice moves the node without invalidating the iterators held in by_key_.
        lru_.splice(lru_.begin(), lru_, it);
        return it->page;
    }
    return nullptr;
}

std::shared_ptr<const CachedPage> PageCache::store(const std::string& key, CookieReads reads, std::uint64_t version,
                                                   std::int64_t built, Headers headers, std::string body) {
    const std::size_t bytes = size_of(key, reads, headers, body);
    auto page = std::make_shared<CachedPage>();
    page->etag = etag(key, reads, version, built);
    page->headers = std::move(headers);
    page->body = std::make_shared<const std::string>(std::move(body));

    std::lock_guard lock(mutex_);
    see_version(version);
    // The page goes back to the caller even when it is not kept, so it can still be served.
    if (version < newest_version_ || bytes > settings_.max_bytes) return page;
    // The same page for the same cookies replaces the one kept before.
    if (const auto slot = by_key_.find(key); slot != by_key_.end())
        for (const auto it : slot->second)
            if (it->reads == reads) {
                erase(it);
                break;
            }
    lru_.push_front(Entry{key, std::move(reads), version, built, bytes, page});
    by_key_[key].push_back(lru_.begin());
    bytes_ += bytes;
    while (bytes_ > settings_.max_bytes) erase(std::prev(lru_.end()));
    return page;
}

std::size_t PageCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t PageCache::entries() const {
    std::lock_guard lock(mutex_);
    return lru_.size();
}

}  // namespace server
