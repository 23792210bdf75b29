/*
 * Keeps, for each address, its last counted act, the start of its current day and that day's
 * count, all under one mutex. check and take judge through the same verdict_locked. Only take
 * changes records, and make_room_locked runs only when a new address meets a full table.
 */
#include "site/address_quota.h"

#include <algorithm>
#include <vector>

namespace site {

namespace {
constexpr auto kDay = std::chrono::hours(24);
}  // namespace

AddressQuota::Verdict AddressQuota::verdict_locked(const Record* record, Clock::time_point now) const {
    if (record == nullptr) return Verdict::Allowed;
    // Spacing is tested first, so an address that is both too soon and over its count is told
    // TooSoon.
    if (now - record->last < limits_.spacing) return Verdict::TooSoon;
    if (now - record->day_start < kDay && record->count >= limits_.per_day) return Verdict::TooMany;
    return Verdict::Allowed;
}

AddressQuota::Verdict AddressQuota::check(const std::string& address, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(address);
    return verdict_locked(it == records_.end() ? nullptr : &it->second, now);
}

AddressQuota::Verdict AddressQuota::take(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = records_.find(address);
    const Verdict verdict = verdict_locked(it == records_.end() ? nullptr : &it->second, now);
    if (verdict != Verdict::Allowed) return verdict;
    if (it == records_.end()) {
        if (records_.size() >= limits_.max_addresses) make_room_locked(now);
        it = records_.emplace(address, Record{now, now, 0}).first;
    }
    Record& r = it->second;
    // A finished day starts afresh. With per_day 3, a fourth act 25 hours after the first becomes
    // act 1 of a new day.
    if (now - r.day_start >= kDay) r = Record{now, now, 0};
    r.last = now;
    ++r.count;
    return Verdict::Allowed;
}

// Drops the records whose day is over; when that frees too little, the
// older half by last use.
void AddressQuota::make_room_locked(Clock::time_point now) {
    std::erase_if(records_, [&](const auto& item) { return now - item.second.day_start >= kDay; });
    if (records_.size() < limits_.max_addresses) return;
    std::vector<Clock::time_point> times;
    times.reserve(records_.size());
    for (const auto& [address, r] : records_) times.push_back(r.last);
    // The cut is the median last use. With 8 records it is the one at index 4 once sorted; it and
    // every record no newer are erased, so 5 of 8 go, and more when times tie.
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const Clock::time_point cut = *middle;
    std::erase_if(records_, [&](const auto& item) { return item.second.last <= cut; });
}

std::size_t AddressQuota::size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

}  // namespace site
