// The limits per address of what visitors do, and their bounded memory.
#include "site/address_quota.h"

#include <gtest/gtest.h>

namespace {

using site::AddressQuota;
using Verdict = AddressQuota::Verdict;
using std::chrono::hours;
using std::chrono::seconds;

TEST(AddressQuota, SpacingAndDailyCountPerAddress) {
    AddressQuota quota({seconds(30), 3, 100});
    const auto t0 = AddressQuota::Clock::time_point{} + hours(1000);
    EXPECT_EQ(quota.take("a", t0), Verdict::Allowed);
    EXPECT_EQ(quota.take("a", t0 + seconds(29)), Verdict::TooSoon);
    EXPECT_EQ(quota.take("b", t0 + seconds(29)), Verdict::Allowed);  // another address
    EXPECT_EQ(quota.take("a", t0 + seconds(30)), Verdict::Allowed);  // a refused try did not count
    EXPECT_EQ(quota.take("a", t0 + seconds(60)), Verdict::Allowed);
    EXPECT_EQ(quota.check("a", t0 + seconds(90)), Verdict::TooMany);
    EXPECT_EQ(quota.take("a", t0 + hours(23)), Verdict::TooMany);
    EXPECT_EQ(quota.take("a", t0 + hours(24)), Verdict::Allowed);  // a new day
}

TEST(AddressQuota, KeepsABoundedNumberOfAddresses) {
    AddressQuota quota({seconds(30), 30, 1000});
    const auto t0 = AddressQuota::Clock::time_point{} + hours(1000);
    for (int i = 0; i < 10000; ++i) {
        EXPECT_EQ(quota.take("10.0." + std::to_string(i), t0 + seconds(i)), Verdict::Allowed);
        ASSERT_LE(quota.size(), 1000u);
    }
    // The newest addresses are still held to their limits.
    EXPECT_EQ(quota.take("10.0.9999", t0 + seconds(10000)), Verdict::TooSoon);
}

}  // namespace
