#include "publish/content_cache.h"

namespace orvane::publish {

std::shared_ptr<const void> ContentCache::find(const std::string& name, std::uint64_t version,
                                               Clock::duration max_age) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(name);
    if (it == items_.end() || it->second.version != version) return nullptr;
    if (max_age != kForever && Clock::now() - it->second.made >= max_age) return nullptr;
    return it->second.value;
}

void ContentCache::keep(const std::string& name, std::uint64_t version, std::shared_ptr<const void> value) {
    std::lock_guard lock(mutex_);
    Item& item = items_[name];
    // A request that began before a change must not put back what the change replaced.
    if (item.value && item.version > version) return;
    item = {version, Clock::now(), std::move(value)};
}

}  // namespace orvane::publish
