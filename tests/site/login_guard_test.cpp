// The login guard's waits and the hashing pool's bounds, on their own.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "site/hashing_pool.h"
#include "site/login_guard.h"

using site::HashingPool;
using site::LoginGuard;
using namespace std::chrono_literals;

TEST(LoginGuardTest, WaitGrowsWithEachFailureUpToTheRefusal) {
    LoginGuard guard;
    const auto t = LoginGuard::Clock::now();
    const struct {
        int failures;
        LoginGuard::Clock::duration wait;
    } steps[] = {{1, 0s}, {5, 0s}, {6, 2s}, {7, 4s}, {8, 8s}, {15, 15min}, {40, 15min}};
    int done = 0;
    for (const auto& step : steps) {
        for (; done < step.failures; ++done) guard.failed("10.0.0.1", "admin", t);
        EXPECT_EQ(guard.wait("10.0.0.1", "admin", t), step.wait) << step.failures;
    }
    EXPECT_EQ(guard.wait("10.0.0.1", "admin", t + 15min), 0s);  // the refusal is temporary
}

TEST(LoginGuardTest, SlowsTheAddressThatFailsNotTheAccountEverywhere) {
    LoginGuard guard;
    const auto t = LoginGuard::Clock::now();
    for (int i = 0; i < 20; ++i) guard.failed("10.0.0.1", "admin", t);  // a flood at one account from one address
    for (int i = 0; i < 8; ++i) guard.failed("10.0.0.2", "user" + std::to_string(i), t);  // one address, many names
    for (int i = 0; i < 8; ++i) guard.failed("10.0.1." + std::to_string(i), "root", t);   // one name, many addresses
    const struct {
        const char* address;
        const char* account;
        bool slowed;
    } cases[] = {
        {"10.0.0.1", "admin", true},   {"10.0.0.1", "someone", true},  // the address itself is slowed
        {"10.9.9.9", "admin", false},  // the real administrator elsewhere goes in at once
        {"10.0.0.2", "someone", true}, {"10.9.9.9", "root", false},   {"10.0.1.1", "root", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.wait(c.address, c.account, t) > 0s, c.slowed) << c.address << " " << c.account;

    // Signing in with another account clears the address, not the guessed
    // account there (names without regard to case).
    guard.succeeded("10.0.0.1", "someone");
    EXPECT_EQ(guard.wait("10.0.0.1", "someone", t), 0s);
    EXPECT_GT(guard.wait("10.0.0.1", "ADMIN", t), 0s);
    guard.succeeded("10.0.0.1", "Admin");
    EXPECT_EQ(guard.wait("10.0.0.1", "admin", t), 0s);
}

TEST(LoginGuardTest, RefusalSaysHowLongToWait) {
    EXPECT_EQ(LoginGuard::refusal(1500ms), "登录失败次数过多，请 2 秒后再试。");
    EXPECT_EQ(LoginGuard::refusal(15min), "登录失败次数过多，请 15 分钟后再试。");
}

TEST(HashingPoolTest, BusySlotsAndAFullQueueTurnLoginsAway) {
    HashingPool pool(1, 0);
    std::promise<void> entered, leave;
    auto left = leave.get_future().share();
    std::thread busy([&] { pool.run([&] {
        entered.set_value();
        left.wait();
    }); });
    entered.get_future().wait();
    bool ran = false;
    EXPECT_FALSE(pool.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    leave.set_value();
    busy.join();
    EXPECT_TRUE(pool.run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}
