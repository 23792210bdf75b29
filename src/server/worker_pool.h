#pragma once
// The threads pages run on: a fixed number of workers and a bounded queue,
// so a burst of requests waits (or is refused) instead of starting threads
// without end. Each job runs entirely on one worker.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t queue_limit);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool has stopped.
    bool submit(std::function<void()> job);
    // Waits until no job is queued or running; false when the deadline came first.
    bool wait_idle(std::chrono::steady_clock::time_point deadline);
    // Takes no more jobs, drops the queued ones and joins the workers once
    // their running jobs end.
    void stop();

private:
    void work();

    std::size_t queue_limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
