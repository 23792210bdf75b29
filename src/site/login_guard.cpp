#include "site/login_guard.h"

#include <algorithm>

#include "host/text.h"

namespace site {

namespace {
// Records kept at most; a flood of names or addresses cannot grow it further.
constexpr std::size_t max_records = 100000;
}  // namespace

std::string LoginGuard::address_key(const std::string& address) { return "address " + address; }
// The address comes first and ends at the newline, which no address holds.
std::string LoginGuard::account_key(const std::string& address, const std::string& account) {
    return "account " + address + "\n" + host::lower(account);
}

LoginGuard::Clock::duration LoginGuard::wait(const std::string& address, const std::string& account,
                                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Clock::duration longest{0};
    for (const auto& key : {address_key(address), account_key(address, account)})
        if (auto it = records_.find(key); it != records_.end()) longest = std::max(longest, it->second.open_at - now);
    return longest;
}

void LoginGuard::failed(const std::string& address, const std::string& account, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (records_.size() >= max_records) forget_old_locked(now);
    failed_locked(address_key(address), now);
    failed_locked(account_key(address, account), now);
}

void LoginGuard::failed_locked(const std::string& key, Clock::time_point now) {
    Record& r = records_[key];
    ++r.failures;
    if (r.failures <= free_tries) return;
    const int doublings = std::min(r.failures - free_tries - 1, 20);
    r.open_at = now + std::min<Clock::duration>(first_wait * (1 << doublings), longest_wait);
}

void LoginGuard::succeeded(const std::string& address, const std::string& account) {
    std::lock_guard lock(mutex_);
    records_.erase(address_key(address));
    records_.erase(account_key(address, account));
}

// Drops the records whose refusal ended long ago; when that is not enough,
// starts afresh rather than grow without bound.
void LoginGuard::forget_old_locked(Clock::time_point now) {
    std::erase_if(records_, [&](const auto& item) { return now - item.second.open_at > longest_wait; });
    if (records_.size() >= max_records) records_.clear();
}

std::string LoginGuard::refusal(Clock::duration wait) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    const std::string when = seconds > 60 ? std::to_string((seconds + 59) / 60) + " 分钟" : std::to_string(seconds) + " 秒";
    return "登录失败次数过多，请 " + when + "后再试。";
}

}  // namespace site
