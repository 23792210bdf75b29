/*
 * Bounds how many callers run their work at once: a caller takes a free slot, waits for one while
 * the queue still has room, or is refused at once.
 */
#include "site/hashing_pool.h"

namespace site {

bool HashingPool::run(const std::function<void()>& work) {
    {
        std::unique_lock lock(mutex_);
        if (busy_ >= slots_) {
            if (waiting_ >= waiting_limit_) return false;
            ++waiting_;
            freed_.wait(lock, [this] { return busy_ < slots_; });
            --waiting_;
        }
        ++busy_;
    }
    // Gives the slot back and wakes one waiting caller even when the work throws, so a failed hash
    // never leaves a slot taken for good.
    struct Release {
        HashingPool& pool;
        ~Release() {
            {
                std::lock_guard lock(pool.mutex_);
                --pool.busy_;
            }
            pool.freed_.notify_one();
        }
    } release{*this};
    work();
    return true;
}

}  // namespace site
