// The cache of what public pages derive from the site's content.
#include <gtest/gtest.h>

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
}

}  // namespace
