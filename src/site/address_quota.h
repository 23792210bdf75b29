#pragma once
// How often one address may do something visitors do (post a comment,
// register): at most once per `spacing`, and at most `per_day` times in a
// day (counted from its first time in that day). Only what was done counts
// (`take`); a refused try counts for nothing. The addresses kept are bounded
// in number: when the table is full, those whose day is over go, then the
// half seen longest ago.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace site {

class AddressQuota {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        Clock::duration spacing;
        int per_day;
        std::size_t max_addresses;
    };
    enum class Verdict { Allowed, TooSoon, TooMany };

    explicit AddressQuota(Limits limits) : limits_(limits) {}

    // Whether `address` may act now; when it may, counts the act.
    Verdict take(const std::string& address, Clock::time_point now = Clock::now());
    // Whether it may, without counting anything.
    Verdict check(const std::string& address, Clock::time_point now = Clock::now()) const;
    std::size_t size() const;

private:
    struct Record {
        Clock::time_point last;
        Clock::time_point day_start;
        int count = 0;
    };
    Verdict verdict_locked(const Record* record, Clock::time_point now) const;
    void make_room_locked(Clock::time_point now);

    Limits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace site
