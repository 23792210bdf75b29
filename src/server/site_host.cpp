/*
 * Builds one site's shared state at construction: settings from the layout, database pools, the
 * application store, the session store and the link to the other nodes. Members are initialised in
 * declaration order, so those built in the initialiser list may use the members declared before
 * them. static_pages and upload_body_limit combine the settings pages have cached in the
 * application with the values read from the database at start. context puts these pieces together
 * into the context of one request.
 */
#include "server/site_host.h"

#include <algorithm>
#include <cmath>

#include "host/com_error.h"
#include "host/text.h"
#include "host/variant.h"
#include "kernel/download_cls.h"
#include "server/shared_session_store.h"
#include "server/site_config_row.h"
#include "site/site_registry.h"

namespace server {

SiteHost::SiteHost(SiteLayout layout) : SiteHost(std::move(layout), site::full_registry()) {}

SiteHost::SiteHost(SiteLayout layout, const host::Registry& registry)
    : layout_(std::move(layout)),
      settings_(SiteSettings::load(layout_)),
      registry_(registry),
      // A page holds a few connections at once (its own, the advertisement
      // object's, ...): keep enough idle ones that no worker opens a new one.
      databases_(std::make_shared<host::DbPools>(layout_.root.string(),
                                                 static_cast<std::size_t>(std::max(settings_.threads, 1)) * 4)) {
    apply_settings(layout_, settings_, *application_);
    installation_key_ = installation_key_of_site(layout_);
    // make_sessions reads settings_ and databases_, and both are set by now.
    sessions_ = make_sessions();
    // A site without a database yet has nothing but static files.
    host::ignore_errors([&] {
        // This one-off read opens its own session rather than using the pool. If it fails, the
        // start mode stays static, the member's default of true.
        auto db = host::open_session(settings_.connection, layout_.root.string());
        settings_at_start_ = stored_settings(*db);
        if (settings_at_start_.size() > kPageModeSetting)
            static_at_start_ = is_static_page_mode(settings_at_start_[kPageModeSetting]);
    });
    // Another node may have changed the page mode: until a page caches the
    // configuration again, the mode is the one stored now.
    coherence_ = std::make_unique<CacheCoherence>(CacheCoherence::Parts{
        databases_, settings_.connection, application_.get(), installation_key_, &content_version_, [this] {
            auto db = databases_->acquire(settings_.connection);
            const auto stored = stored_settings(*db);
            // When the row holds too few settings, the mode is left as it was.
            if (stored.size() > kPageModeSetting) static_at_start_ = is_static_page_mode(stored[kPageModeSetting]);
        }});
}

std::unique_ptr<Sessions> SiteHost::make_sessions() const {
    constexpr auto idle = std::chrono::minutes(20);
    bool shared = false;
    // Only a connection whose engine is PostgreSQL shares sessions through the database. When the
    // engine cannot be determined, sessions stay in memory.
    host::ignore_errors([&] { shared = host::engine_of(settings_.connection) == host::DbEngine::Postgres; });
    if (!shared) return std::make_unique<SessionStore>(idle, settings_.max_sessions);
    SharedSessionStore::Options options;
    options.idle = idle;
    options.max_anonymous = settings_.max_sessions;
    return std::make_unique<SharedSessionStore>(databases_, settings_.connection, options);
}

bool SiteHost::static_pages() const {
    const auto cached = orvane::cached_setting(*application_, installation_key_, kPageModeSetting);
    return cached ? is_static_page_mode(*cached) : static_at_start_.load();
}

std::size_t SiteHost::upload_body_limit() const {
    const std::size_t ceiling = settings_.max_body_kb * 1024;
    auto setting = [&](std::size_t index) -> double {
        auto value = orvane::cached_setting(*application_, installation_key_, index);
        // A setting no page has cached falls back to the value stored at start. A missing,
        // non-numeric or non-positive value counts as 0.
        if (!value && index < settings_at_start_.size()) value = settings_at_start_[index];
        const host::Variant v(host::trim(value.value_or("")));
        return v.is_numeric() && v.to_double() > 0 ? v.to_double() : 0;
    };
    constexpr std::size_t kImageKB = 22, kFileKB = 23, kMostFiles = 30;
    constexpr double kFormRoomKB = 64;
    const double per_file_kb = setting(kImageKB) + setting(kFileKB);
    if (per_file_kb <= 0) return ceiling;  // nothing to go by
    // For example, image 500 KB, file 1000 KB and most files 3.7 give (500 + 1000) * 3 + 64 = 4564
    // KB. A most-files value of 0 still allows one file.
    const double kb = per_file_kb * std::max(1.0, std::floor(setting(kMostFiles))) + kFormRoomKB;
    // The comparison is done in double before converting, so a huge product yields the ceiling
    // instead of overflowing size_t.
    return kb * 1024 >= double(ceiling) ? ceiling : static_cast<std::size_t>(kb * 1024);
}

PageCacheSettings SiteHost::page_cache_settings() const {
    PageCacheSettings s;
    s.enabled = settings_.page_cache != 0;
    // page_cache_mb is shifted into bytes, and a ttl below one second becomes one second.
    s.max_bytes = settings_.page_cache_mb << 20;
    s.ttl = std::chrono::seconds(std::max(settings_.page_cache_ttl, 1));
    return s;
}

host::RequestLimits SiteHost::limits() const {
    host::RequestLimits limits;
    // The general body limit is max_body_kb in full, not the upload figure.
    limits.max_body = settings_.max_body_kb * 1024;
    return limits;
}

std::shared_ptr<host::Context> SiteHost::context(host::RawRequest request, std::shared_ptr<host::ResponseSink> sink,
                                                 std::shared_ptr<host::Session> session) {
    host::Context::Parts parts;
    parts.request = std::move(request);
    parts.limits = limits();
    parts.site_root = layout_.www();
    parts.application = application_;
    parts.session = std::move(session);
    parts.sink = std::move(sink);
    parts.registry = &registry_;
    parts.databases = databases_;
    return host::Context::create(std::move(parts));
}

}  // namespace server
