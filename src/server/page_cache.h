#pragma once
// Public pages of a dynamic site kept in memory after they are built.
//
// A page is found by its key (page, query, host name) and by the cookies
// the page read when it was built: an entry holds those cookies' values
// (or their absence) and serves only a visitor who sends the same, so one
// visitor's page (a skin of their own, a blocked-address cookie) never
// reaches another. An entry serves while the content version it was built
// at is current and for at most `ttl`; the memory bound counts keys,
// cookie values, headers and bodies, and the least recently used entries
// go first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/request.h"
#include "server/reply.h"

namespace server {

struct PageCacheSettings {
    bool enabled = true;
    std::size_t max_bytes = 64u << 20;
    std::chrono::seconds ttl{60};
};

// The cookies a page read: name and the value sent, or none when not sent.
using CookieReads = std::vector<std::pair<std::string, std::optional<std::string>>>;
CookieReads cookie_reads(const std::vector<std::string>& names, const host::CookieValues& sent);

struct CachedPage {
    Headers headers;  // as the page sent them, without Date, Connection and Content-Length
    std::shared_ptr<const std::string> body;
    std::string etag;
    // The body's gzip form, made once when a client that takes it asks
    // (null when it would not be smaller).
    struct Packed {
        std::once_flag made;
        std::shared_ptr<const std::string> body;
    };
    std::shared_ptr<Packed> packed = std::make_shared<Packed>();
};

class PageCache {
public:
    // Seconds on the wall clock; tests put a clock of their own.
    using Clock = std::function<std::int64_t()>;
    explicit PageCache(PageCacheSettings settings, Clock clock = {});
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    bool enabled() const { return settings_.enabled; }
    std::int64_t now() const { return clock_(); }

    // The page kept for `key` and a visitor sending `cookies`, built at `version`.
    std::shared_ptr<const CachedPage> find(const std::string& key, const host::CookieValues& cookies,
                                           std::uint64_t version);
    // Keeps a page built at `version` at time `built` (from now()); a page of
    // an older version than one already seen, or larger than the bound, is
    // not kept. Gives the page with its tag either way.
    std::shared_ptr<const CachedPage> store(const std::string& key, CookieReads reads, std::uint64_t version,
                                            std::int64_t built, Headers headers, std::string body);
    // The tag of a page: version, key, what the page read and the time slot
    // it was built in (so a page built again after the time limit has a new one).
    std::string etag(const std::string& key, const CookieReads& reads, std::uint64_t version,
                     std::int64_t built) const;

    std::size_t bytes() const;
    std::size_t entries() const;
    // Finds that served a kept page, and those that found none (for the metrics).
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }

private:
    struct Entry {
        std::string key;
        CookieReads reads;
        std::uint64_t version = 0;
        std::int64_t built = 0;
        std::size_t bytes = 0;
        std::shared_ptr<const CachedPage> page;
    };
    using Lru = std::list<Entry>;  // most recently used first

    std::shared_ptr<const CachedPage> lookup(const std::string& key, const host::CookieValues& cookies,
                                             std::uint64_t version);
    bool matches(const Entry& e, const host::CookieValues& cookies) const;
    bool fresh(const Entry& e, std::uint64_t version) const;
    // A newer version empties the cache: nothing in it can be served again.
    void see_version(std::uint64_t version);
    void erase(Lru::iterator it);

    const PageCacheSettings settings_;
    const Clock clock_;
    const std::string instance_;  // tags of another run of the server never match
    mutable std::mutex mutex_;
    Lru lru_;
    std::unordered_map<std::string, std::vector<Lru::iterator>> by_key_;
    std::size_t bytes_ = 0;
    std::uint64_t newest_version_ = 0;
    std::atomic<std::uint64_t> hits_ = 0;
    std::atomic<std::uint64_t> misses_ = 0;
};

}  // namespace server
