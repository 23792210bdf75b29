/*
 * Keeps values derived from site content under a name together with the content version they were
 * built at, and shares them between requests behind one mutex. get looks an item up, waits for
 * another request already building the same name and version, or builds it itself and keeps the
 * result. find and keep are the locked doors onto find_locked and keep_locked, which get reuses
 * while it holds the lock. make_room bounds the map when a new name would pass the limit.
 */
#include "publish/content_cache.h"

#include <algorithm>
#include <vector>

namespace orvane::publish {

std::shared_ptr<const void> ContentCache::find(const std::string& name, std::uint64_t version,
                                               Clock::duration max_age) const {
    std::lock_guard lock(mutex_);
    return find_locked(name, version, max_age);
}

void ContentCache::keep(const std::string& name, std::uint64_t version, std::shared_ptr<const void> value) {
    std::lock_guard lock(mutex_);
    keep_locked(name, version, std::move(value));
}

std::shared_ptr<const void> ContentCache::find_locked(const std::string& name, std::uint64_t version,
                                                      Clock::duration max_age) const {
    const auto it = items_.find(name);
    if (it == items_.end() || it->second.version != version) return nullptr;
    const auto now = Clock::now();
    // kForever skips the age test; otherwise an item exactly `max_age` old already counts as
    // stale.
    if (max_age != kForever && now - it->second.made >= max_age) return nullptr;
    // `used` is mutable, so a const lookup can still mark the item as recently used for make_room.
    it->second.used = now;
    return it->second.value;
}

void ContentCache::keep_locked(const std::string& name, std::uint64_t version, std::shared_ptr<const void> value) {
    // Replacing a name that is already kept adds nothing, so room is made only for a new name.
    if (items_.size() >= most_items_ && !items_.contains(name)) make_room(version);
    Item& item = items_[name];
    // A request that began before a change must not put back what the change replaced.
    if (item.value && item.version > version) return;
    const auto now = Clock::now();
    item = {version, now, std::move(value), now};
}

std::shared_ptr<const void> ContentCache::get(const std::string& name, std::uint64_t version,
                                              Clock::duration max_age, const Build& build) {
    std::promise<std::shared_ptr<const void>> promise;
    {
        std::unique_lock lock(mutex_);
        if (auto found = find_locked(name, version, max_age)) return found;
        const auto it = making_.find(name);
        // Only a build of the same version is worth waiting for; one of another version is
        // overwritten below by this request's own build.
        if (it != making_.end() && it->second.version == version) {
            const auto made = it->second.made;
            lock.unlock();
            if (made.wait_for(kMostWait) == std::future_status::ready) try {
                    if (auto value = made.get()) return value;
                } catch (...) {
                    // the other request's build failed: make it here
                }
            // After a timeout, a failed build or a null value, this request builds for itself and
            // returns without keeping or announcing the result.
            return build();
        }
        making_[name] = {version, promise.get_future().share()};
    }
    auto done = [&] {
        const auto it = making_.find(name);
        // A later request for a newer version may have replaced the entry under this name, so only
        // this request's own entry is removed.
        if (it != making_.end() && it->second.version == version) making_.erase(it);
    };
    std::shared_ptr<const void> made;
    try {
        made = build();
    } catch (...) {
        // Waiting requests are woken with the same exception before the entry is removed, and then
        // fall back to their own build.
        promise.set_exception(std::current_exception());
        std::lock_guard lock(mutex_);
        done();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        keep_locked(name, version, made);
        done();
    }
    // The value is kept before waiters are woken, so a request arriving after the wake finds it
    // through find_locked.
    promise.set_value(made);
    return made;
}

std::size_t ContentCache::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void ContentCache::make_room(std::uint64_t version) {
    // First drops every item built at an older version than the one being kept, since those can no
    // longer be found by current requests.
    std::erase_if(items_, [&](const auto& entry) { return entry.second.version < version; });
    if (items_.size() < most_items_) return;
    std::vector<Clock::time_point> used;
    used.reserve(items_.size());
    for (const auto& [name, item] : items_) used.push_back(item.used);
    const auto middle = used.begin() + static_cast<std::ptrdiff_t>(used.size() / 2);
    std::nth_element(used.begin(), middle, used.end());
    const Clock::time_point cut = *middle;
    // Items used at or before the middle time go: with four items used at t1<t2<t3<t4, index 2
    // holds t3 after nth_element, so t1, t2 and t3 are dropped.
    std::erase_if(items_, [&](const auto& entry) { return entry.second.used <= cut; });
}

}  // namespace orvane::publish
