/*
 * Tracks open connections by weak reference, keyed by their address, so a stop can reach each live
 * one without keeping it alive. remove wakes every waiter once the map empties, and wait_empty
 * blocks on that signal.
 */
#include "server/connection_set.h"

#include <vector>

#include "server/connection.h"

namespace server {

void ConnectionSet::add(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    open_.emplace(connection.get(), connection);
}

void ConnectionSet::remove(const Connection* connection) {
    std::lock_guard lock(mutex_);
    open_.erase(connection);
    if (open_.empty()) empty_.notify_all();
}

void ConnectionSet::for_each(const std::function<void(Connection&)>& action) {
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        // A connection that is already gone but not yet removed fails the lock and is skipped.
        for (const auto& [key, weak] : open_)
            if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    // Outside the lock: dropping the last reference runs remove().
    for (const auto& c : live) action(*c);
}

bool ConnectionSet::wait_empty(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return empty_.wait_until(lock, deadline, [this] { return open_.empty(); });
}

}  // namespace server
