/*
 * Names, lists and prunes backup archives named backup-YYYYMMDD-HHMMSS[-N].tar.gz in UTC, newest
 * first. SiteBackups keeps the folder, keep count and maker under mutex_. make_now copies them,
 * releases the lock, runs one backup at a time under making_, picks an unused name, calls the
 * maker and prunes down to keep.
 */
#include "admin/site/kept_backups.h"

#include <algorithm>
#include <chrono>

namespace orvane::backups {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefix = "backup-";
constexpr std::string_view kSuffix = ".tar.gz";

bool digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::time_t time_of(const fs::file_time_type& t) {
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
}
}  // namespace

std::string kept_name(std::time_t made, int repeat) {
    std::tm utc{};
    gmtime_r(&made, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // A repeat of 1 adds nothing; a repeat of 2 adds "-2" before the suffix.
    return std::string(kPrefix) + stamp + (repeat > 1 ? "-" + std::to_string(repeat) : "") + std::string(kSuffix);
}

bool is_kept_name(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    std::string_view stamp = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // YYYYMMDD-HHMMSS[-N]
    if (stamp.size() < 15 || !digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9, 6)))
        return false;
    stamp.remove_prefix(15);
    // The optional tail is '-' plus one to three digits: "-2" and "-999" pass, "-1000" does not.
    return stamp.empty() || (stamp[0] == '-' && stamp.size() <= 4 && digits(stamp.substr(1)));
}

std::vector<KeptBackup> list_kept(const fs::path& folder) {
    std::vector<KeptBackup> kept;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        // Links are skipped even when they point to a regular file.
        if (!is_kept_name(name) || !it->is_regular_file(e) || it->is_symlink(e)) continue;
        KeptBackup backup{name, it->file_size(e), 0};
        if (e) continue;
        backup.made = time_of(it->last_write_time(e));
        kept.push_back(std::move(backup));
    }
    // The names carry the time: they order the backups of the same second too.
    std::sort(kept.begin(), kept.end(), [](const KeptBackup& a, const KeptBackup& b) {
        const auto key = [](const std::string& n) {
            const auto stamp = n.substr(kPrefix.size(), 15);
            const auto rest = n.substr(kPrefix.size() + 15, n.size() - kPrefix.size() - 15 - kSuffix.size());
            // A name without a repeat ranks as 1, and the repeat is compared as a number, so "-10"
            // sorts above "-9" and "-2" above the plain name of the same second.
            return std::make_pair(stamp, rest.empty() ? 1 : std::stoi(rest.substr(1)));
        };
        return key(a.name) > key(b.name);
    });
    return kept;
}

std::vector<std::string> prune_kept(const fs::path& folder, std::size_t keep) {
    std::vector<std::string> removed;
    const auto kept = list_kept(folder);
    // Everything after the first keep entries is deleted; a file that cannot be removed is left
    // out of the returned names.
    for (std::size_t i = keep; i < kept.size(); ++i) {
        std::error_code error;
        if (fs::remove(folder / kept[i].name, error)) removed.push_back(kept[i].name);
    }
    return removed;
}

void SiteBackups::set(fs::path folder, std::size_t keep, Maker make) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
    // At least one backup is kept, so pruning never deletes the one just made.
    keep_ = std::max<std::size_t>(keep, 1);
    make_ = std::move(make);
}

bool SiteBackups::available() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(make_);
}

fs::path SiteBackups::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

std::string SiteBackups::make_now() {
    std::unique_lock settings(mutex_);
    const auto folder = folder_;
    const auto keep = keep_;
    const auto make = make_;
    // The settings are copied and the lock released before the slow work, so set and folder are
    // not blocked during a backup.
    settings.unlock();
    if (!make) throw std::runtime_error("this site makes no backups here");

    std::lock_guard one_at_a_time(making_);
    fs::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    std::string name = kept_name(now);
    // The existence check runs under making_, so two calls from the same SiteBackups cannot pick
    // the same name.
    for (int repeat = 2; fs::exists(folder / name); ++repeat) name = kept_name(now, repeat);
    // An exception from make propagates, and no pruning happens then.
    make(folder / name);
    prune_kept(folder, keep);
    return name;
}

}  // namespace orvane::backups
