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

TEST(LoginGuardTest, CountsPerAddressAndPerAccount) {
    LoginGuard guard;
    const auto t = LoginGuard::Clock::now();
    for (int i = 0; i < 8; ++i) guard.failed("10.0.0.1", "admin" + std::to_string(i), t);  // one address, many names
    for (int i = 0; i < 8; ++i) guard.failed("10.0.1." + std::to_string(i), "Root", t);   // one name, many addresses
    EXPECT_GT(guard.wait("10.0.0.1", "someone", t), 0s);
    EXPECT_GT(guard.wait("10.9.9.9", "root", t), 0s);  // names without regard to case
    EXPECT_EQ(guard.wait("10.9.9.9", "someone", t), 0s);

    guard.succeeded("10.0.0.1", "root");
    EXPECT_EQ(guard.wait("10.0.0.1", "root", t), 0s);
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
