#pragma once
// What public pages derive from the site's content and share between
// requests (record counts, boxes that are the same on every page): an item
// is kept with the content version it was built at and used again only by
// requests of that version, and no longer than its maximum age (for items
// that also show visitors' counts or the day). A request without a content
// version (the back end, which changes the content in the request; the
// command line) builds afresh every time.
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "kernel/download_cls.h"

namespace orvane::publish {

class ContentCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kForever = Clock::duration::max();
    // Items kept at most (the related-records rows are one item per title key).
    static constexpr std::size_t kMostItems = 20000;

    explicit ContentCache(std::size_t most_items = kMostItems) : most_items_(most_items) {}

    // The item `name` kept at `version`, no older than `max_age`; null for none.
    std::shared_ptr<const void> find(const std::string& name, std::uint64_t version, Clock::duration max_age) const;
    void keep(const std::string& name, std::uint64_t version, std::shared_ptr<const void> value);
    std::size_t size() const;

    // The item kept, else made by `build` and kept. Requests that want an
    // item another request is making for the same version wait for it (up
    // to `kMostWait`) instead of making it too; when that build fails, each
    // makes its own (and nothing is kept).
    using Build = std::function<std::shared_ptr<const void>()>;
    std::shared_ptr<const void> get(const std::string& name, std::uint64_t version, Clock::duration max_age,
                                    const Build& build);
    static constexpr std::chrono::seconds kMostWait{5};

private:
    struct Item {
        std::uint64_t version;
        Clock::time_point made;
        std::shared_ptr<const void> value;
        mutable Clock::time_point used;  // last found (or made)
    };
    // Makes room for one more item: drops those of older versions, then the
    // half that was used longest ago (what many requests share, such as the
    // search's records kept in memory, stays).
    void make_room(std::uint64_t version);

    std::shared_ptr<const void> find_locked(const std::string& name, std::uint64_t version,
                                            Clock::duration max_age) const;
    void keep_locked(const std::string& name, std::uint64_t version, std::shared_ptr<const void> value);

    struct Making {
        std::uint64_t version;
        std::shared_future<std::shared_ptr<const void>> made;
    };

    const std::size_t most_items_;
    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;    // one per name: a newer version replaces the older
    std::map<std::string, Making> making_;  // items a request is making now
};

// Lent to every request of one generator run (the slices of a step), which
// has no content version: what its pages derive from the site's content is
// made once for the run (the run changes only the regeneration flags).
class RunMemo {
public:
    template <class T, class Build>
    std::shared_ptr<const T> get(const std::string& name, Build&& build) {
        {
            std::lock_guard lock(mutex_);
            if (const auto it = items_.find(name); it != items_.end()) return std::static_pointer_cast<const T>(it->second);
        }
        auto made = std::make_shared<const T>(build());
        std::lock_guard lock(mutex_);
        if (items_.size() < kMostItems) items_.emplace(name, made);
        return made;
    }

private:
    static constexpr std::size_t kMostItems = 50000;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const void>> items_;
};

// Whether this request keeps what it derives (it has a content version, or
// is part of a generator run).
inline bool keeps_content(DownLoad_Cls& kernel) {
    return kernel.context()->service<host::ContentSnapshot>() || kernel.context()->service<RunMemo>();
}

// How long an item may be kept: while the content stays as it was, or also
// no longer than the host's short life (an item that shows the day or the
// visitors' counts).
enum class Keep { WhileContentLasts, Briefly };

// The item `name` of type T for this request: kept, or made by `build` (and
// kept when the request has a content version, or for a generator's run). Names are the callers' own;
// one name always holds one type.
template <class T, class Build>
std::shared_ptr<const T> kept(DownLoad_Cls& kernel, const std::string& name, Build&& build,
                              Keep keep = Keep::WhileContentLasts) {
    const auto* snapshot = kernel.context()->service<host::ContentSnapshot>();
    if (!snapshot) {
        if (auto* memo = kernel.context()->service<RunMemo>()) return memo->get<T>(name, std::forward<Build>(build));
        return std::make_shared<const T>(build());
    }
    const auto max_age = keep == Keep::Briefly ? ContentCache::Clock::duration(snapshot->short_life)
                                               : ContentCache::kForever;
    auto& cache = kernel.Application().store().shared<ContentCache>();
    return std::static_pointer_cast<const T>(cache.get(
        name, snapshot->version, max_age, [&]() -> std::shared_ptr<const void> { return std::make_shared<const T>(build()); }));
}

// A page (without its advertisements) that is the same for every visitor of
// a skin, such as a home page: kept briefly, as it shows hits and today
// marks. `name` is the page's own prefix.
template <class Build>
std::string kept_page(DownLoad_Cls& kernel, const std::string& name, Build&& build) {
    return *kept<std::string>(kernel, name + kernel.skinid.text(), std::forward<Build>(build), Keep::Briefly);
}

}  // namespace orvane::publish
