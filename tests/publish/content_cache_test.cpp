// The cache of what public pages derive from the site's content.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "publish/content_cache.h"

namespace {

using orvane::publish::ContentCache;

TEST(ContentCache, AnItemServesOnlyTheVersionItWasBuiltAt) {
    ContentCache cache;
    const auto first = std::make_shared<const int>(1), second = std::make_shared<const int>(2);
    EXPECT_EQ(cache.find("counts", 2, ContentCache::kForever), nullptr);
    cache.keep("counts", 2, first);
    EXPECT_EQ(cache.find("counts", 2, ContentCache::kForever), first);
    EXPECT_EQ(cache.find("counts", 3, ContentCache::kForever), nullptr);
    EXPECT_EQ(cache.find("boxes", 2, ContentCache::kForever), nullptr);
    // A request that began before the change does not put back the older item.
    cache.keep("counts", 3, second);
    cache.keep("counts", 2, first);
    EXPECT_EQ(cache.find("counts", 3, ContentCache::kForever), second);
    // An item kept briefly is gone once its age is reached.
    EXPECT_EQ(cache.find("counts", 3, std::chrono::seconds(0)), nullptr);
    EXPECT_EQ(cache.find("counts", 3, std::chrono::seconds(60)), second);
}

TEST(ContentCache, TheNumberOfItemsIsBounded) {
    ContentCache cache(4);
    const auto value = std::make_shared<const int>(0);
    cache.keep("old", 1, value);
    for (int i = 0; i < 10; ++i) {
        cache.keep("item" + std::to_string(i), 2, value);
        EXPECT_LE(cache.size(), 4u);
        EXPECT_EQ(cache.find("item" + std::to_string(i), 2, ContentCache::kForever), value);
    }
    EXPECT_EQ(cache.find("old", 1, ContentCache::kForever), nullptr);

    // What requests keep using stays; what was used longest ago goes first.
    ContentCache used(4);
    used.keep("shared", 2, value);
    for (int i = 0; i < 10; ++i) {
        used.keep("item" + std::to_string(i), 2, value);
        EXPECT_EQ(used.find("shared", 2, ContentCache::kForever), value) << i;
    }
}

// A request that wants an item another is making waits for it; when that
// build fails, it makes its own and nothing is kept.
TEST(ContentCache, AnItemBeingMadeIsMadeOnce) {
    for (const bool fails : {false, true}) {
        ContentCache cache;
        std::atomic<int> builds = 0;
        std::promise<void> release;
        auto first = std::async(std::launch::async, [&] {
            return cache.get("home", 1, ContentCache::kForever, [&]() -> std::shared_ptr<const void> {
                ++builds;
                release.get_future().wait();
                if (fails) throw std::runtime_error("database gone");
                return std::make_shared<const int>(1);
            });
        });
        while (builds == 0) std::this_thread::yield();
        auto second = std::async(std::launch::async, [&] {
            return cache.get("home", 1, ContentCache::kForever, [&]() -> std::shared_ptr<const void> {
                ++builds;
                return std::make_shared<const int>(2);
            });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
        if (fails) {
            EXPECT_THROW(first.get(), std::runtime_error);
            EXPECT_EQ(*std::static_pointer_cast<const int>(second.get()), 2);
            EXPECT_EQ(builds, 2);
            EXPECT_EQ(cache.find("home", 1, ContentCache::kForever), nullptr);
        } else {
            EXPECT_EQ(first.get(), second.get());
            EXPECT_EQ(builds, 1);
        }
    }
}

}  // namespace
