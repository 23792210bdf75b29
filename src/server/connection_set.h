#pragma once
// The open connections of a server, so a stop can reach each of them.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace server {

class Connection;

class ConnectionSet {
public:
    void add(const std::shared_ptr<Connection>& connection);
    // Called by a connection as it goes away.
    void remove(const Connection* connection);
    void for_each(const std::function<void(Connection&)>& action);
    // False when connections are still open at the deadline.
    bool wait_empty(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex mutex_;
    std::condition_variable empty_;
    std::map<const Connection*, std::weak_ptr<Connection>> open_;
};

}  // namespace server
