#pragma once
// Password hashing is slow on purpose, so it runs on a few slots of its own:
// logins can never take every page worker or every core, and public pages
// keep their speed while someone guesses passwords. A login that finds every
// slot busy and the queue full is turned away at once.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace site {

class HashingPool {
public:
    static constexpr std::size_t default_slots = 1;
    static constexpr std::size_t default_waiting = 4;

    explicit HashingPool(std::size_t slots = default_slots, std::size_t waiting = default_waiting)
        : slots_(slots), waiting_limit_(waiting) {}

    // Runs `work` on this thread once a slot is free. False, with nothing
    // run, when too many logins wait already.
    bool run(const std::function<void()>& work);

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t slots_;
    std::size_t waiting_limit_;
    std::size_t busy_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace site
