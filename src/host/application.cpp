/*
 * Holds the site-wide name/value store and each request's handle on it. ApplicationStore guards
 * its values with a shared mutex for readers and adds a recursive writer mutex for changes.
 * Application::Lock holds that writer mutex across calls until UnLock. An Application counts its
 * own Locks, releasing any left open when destroyed, and records each name it sets or removes.
 */
#include "host/application.h"

namespace host {

Variant ApplicationStore::get(std::string_view name) const {
    // Reads take only the shared lock, so they do not wait for a page holding Lock.
    std::shared_lock lock(data_mutex_);
    auto it = values_.find(name);
    return it == values_.end() ? Variant() : it->second;
}

void ApplicationStore::set(std::string_view name, Variant value) {
    // The writer mutex comes first, so a write queues behind another request's Lock. It is
    // recursive, so the request holding Lock can still write.
    std::lock_guard writer(writer_);
    std::unique_lock lock(data_mutex_);
    auto it = values_.find(name);
    if (it == values_.end())
        values_.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

void ApplicationStore::remove(std::string_view name) {
    std::lock_guard writer(writer_);
    std::unique_lock lock(data_mutex_);
    auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

std::size_t ApplicationStore::count() const {
    std::shared_lock lock(data_mutex_);
    return values_.size();
}

void ApplicationStore::clear() {
    std::lock_guard writer(writer_);
    std::unique_lock lock(data_mutex_);
    values_.clear();
}

void ApplicationStore::remove_prefixed(std::string_view prefix) {
    std::lock_guard writer(writer_);
    std::unique_lock lock(data_mutex_);
    std::erase_if(values_, [&](const auto& item) {
        // Names shorter than the prefix are skipped before substr, and the match ignores case.
        return item.first.size() >= prefix.size() && iequals(std::string_view(item.first).substr(0, prefix.size()), prefix);
    });
}

Application::~Application() { release_locks(); }

void Application::release_locks() {
    while (locks_ > 0) UnLock();
}

void Application::set(std::string_view name, Variant value) {
    store_->set(name, std::move(value));
    std::lock_guard lock(changed_mutex_);
    changed_.emplace(name);
}

void Application::Lock() {
    store_->writer_lock().lock();
    // The count lets UnLock and release_locks undo exactly the locks this handle took.
    ++locks_;
}

void Application::UnLock() {
    // An UnLock with nothing held is ignored rather than unlocking the shared mutex.
    if (locks_ == 0) return;
    --locks_;
    store_->writer_lock().unlock();
}

void Application::Remove(std::string_view name) {
    store_->remove(name);
    std::lock_guard lock(changed_mutex_);
    changed_.emplace(name);
}

std::set<std::string, ILess> Application::changed_names() const {
    std::lock_guard lock(changed_mutex_);
    return changed_;
}

}  // namespace host
