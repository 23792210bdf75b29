#pragma once
// Slows down password guessing where it comes from. Failed logins are
// counted per address and per account at that address: after a few free
// tries each further failure makes the next try from there wait longer (the
// wait doubles), up to a refusal of a quarter of an hour. An account is never
// counted across addresses, so a flood of wrong passwords slows only the
// address that sends it, and its real administrator still signs in from
// anywhere else. A good login clears the address's count and that account's
// there; the counts of other accounts at that address stay, so signing in
// with one known account does not reopen guessing at another. A refused try
// checks no password, so it costs nothing and counts for nothing. The
// records are bounded in number.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace site {

class LoginGuard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int free_tries = 5;
    static constexpr auto first_wait = std::chrono::seconds(2);
    static constexpr auto longest_wait = std::chrono::minutes(15);

    // How long a try from this address for this account must still wait (zero: it may go ahead).
    Clock::duration wait(const std::string& address, const std::string& account, Clock::time_point now = Clock::now());
    void failed(const std::string& address, const std::string& account, Clock::time_point now = Clock::now());
    void succeeded(const std::string& address, const std::string& account);

    // The refusal shown for a wait ("登录失败次数过多，请 N 秒后再试。").
    static std::string refusal(Clock::duration wait);

private:
    struct Record {
        int failures = 0;
        Clock::time_point open_at;  // no try before then
    };
    static std::string address_key(const std::string& address);
    static std::string account_key(const std::string& address, const std::string& account);
    void failed_locked(const std::string& key, Clock::time_point now);
    void forget_old_locked(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Record> records_;
};

}  // namespace site
