#include "server/content_version.h"

#include <sys/stat.h>

#include <fstream>

#include "host/crypto.h"

namespace server {

ContentVersion::ContentVersion(std::filesystem::path stamp, std::chrono::milliseconds stamp_interval)
    : stamp_path_(std::move(stamp)),
      interval_(stamp_interval),
      next_look_((std::chrono::steady_clock::now() + interval_).time_since_epoch().count()),
      stamp_(read_stamp()) {}

std::uint64_t ContentVersion::current() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto due = next_look_.load(std::memory_order_relaxed);
    // One thread looks; the others go on with the version they have.
    if (now >= due && next_look_.compare_exchange_strong(due, now + interval_.count())) check_stamp();
    return version_.load(std::memory_order_acquire);
}

void ContentVersion::check_stamp() {
    std::lock_guard lock(stamp_mutex_);
    const Stamp seen = read_stamp();
    if (seen == stamp_) return;
    stamp_ = seen;
    advance();
}

ContentVersion::Stamp ContentVersion::read_stamp() const {
    struct stat st{};
    if (::stat(stamp_path_.c_str(), &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_ino), st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(st.st_size)};
}

std::filesystem::path content_stamp_path(const SiteLayout& layout) { return layout.data() / "content.stamp"; }

void touch_content_stamp(const SiteLayout& layout) {
    // A new file each time (renamed into place): its inode differs even when
    // two touches fall within the file system's time resolution.
    const auto stamp = content_stamp_path(layout);
    const auto tmp = stamp.string() + "." + host::random_hex(6) + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(layout.data(), ec);
    std::ofstream(tmp) << host::random_hex(8) << "\n";
    std::filesystem::rename(tmp, stamp, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace server
