#pragma once
// Counts the large request bodies being received and answered at once, so
// that only a few of them take disk space and time together.
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace server {

class BodyQuota {
public:
    explicit BodyQuota(std::size_t limit) : limit_(limit) {}

    // A place for one large body, given back when the slot goes.
    class Slot {
    public:
        explicit Slot(std::atomic<std::size_t>& used) : used_(&used) {}
        Slot(Slot&& other) noexcept : used_(std::exchange(other.used_, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept {
            std::swap(used_, other.used_);
            return *this;
        }
        ~Slot() {
            if (used_) --*used_;
        }

    private:
        std::atomic<std::size_t>* used_;
    };

    // A slot, or nothing when all are taken.
    std::optional<Slot> take() {
        std::size_t now = used_.load();
        do {
            if (now >= limit_) return std::nullopt;
        } while (!used_.compare_exchange_weak(now, now + 1));
        return Slot(used_);
    }

private:
    std::size_t limit_;
    std::atomic<std::size_t> used_ = 0;
};

}  // namespace server
