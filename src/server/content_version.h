#pragma once
// The site-wide content version: a number that moves forward whenever what
// the public pages show may have changed (a back-end request, a reload of
// the configuration, another process that changed the site). Whatever was
// built from the site's content remembers the version it was built at and is
// not used once the version has moved on.
//
// Other processes (`orvane generate`, `orvane call`) cannot reach the
// server's memory: they touch a stamp file, and the server looks at the
// stamp at most once per interval. Every source of change ends in advance().
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "server/site_settings.h"

namespace server {

class ContentVersion {
public:
    explicit ContentVersion(std::filesystem::path stamp,
                            std::chrono::milliseconds stamp_interval = std::chrono::seconds(1));
    ContentVersion(const ContentVersion&) = delete;
    ContentVersion& operator=(const ContentVersion&) = delete;

    // The version now; notices a changed stamp when it is time to look.
    std::uint64_t current();
    void advance() { version_.fetch_add(1, std::memory_order_acq_rel); }
    // Looks at the stamp now, whatever the interval.
    void check_stamp();

private:
    struct Stamp {
        std::uint64_t inode = 0;
        std::int64_t mtime_ns = 0;
        std::uint64_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp read_stamp() const;

    std::atomic<std::uint64_t> version_{1};
    const std::filesystem::path stamp_path_;
    const std::chrono::steady_clock::duration interval_;
    std::atomic<std::chrono::steady_clock::rep> next_look_;
    std::mutex stamp_mutex_;
    Stamp stamp_;
};

// The stamp of a site (data/content.stamp).
std::filesystem::path content_stamp_path(const SiteLayout& layout);
// Tells a running server of the site that its content changed.
void touch_content_stamp(const SiteLayout& layout);

}  // namespace server
