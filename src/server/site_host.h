#pragma once
// One running site: its folder and settings, the application collection
// every request shares, the database pools, the registry objects are created
// from and the visitors' sessions. The web server and the tests build request
// contexts through it, so both run pages the same way.
#include <atomic>
#include <functional>
#include <memory>

#include "host/context.h"
#include "server/cache_coherence.h"
#include "server/content_version.h"
#include "server/page_cache.h"
#include "server/session_store.h"
#include "server/site_settings.h"

namespace server {

class SiteHost {
public:
    // Reads data/site.conf and puts the settings into the application.
    explicit SiteHost(SiteLayout layout);
    // The same with another registry (a host with extra classes).
    SiteHost(SiteLayout layout, const host::Registry& registry);
    SiteHost(const SiteHost&) = delete;
    SiteHost& operator=(const SiteHost&) = delete;

    const SiteLayout& layout() const { return layout_; }
    const SiteSettings& settings() const { return settings_; }
    host::ApplicationStore& application() { return *application_; }
    host::DbPools& databases() { return *databases_; }
    const host::Registry& registry() const { return registry_; }
    // In the database with PostgreSQL (every web node sees them), else in memory.
    Sessions& sessions() { return *sessions_; }
    // What every change of the site moves forward, and the dynamic pages kept
    // in memory (built from the host settings page_cache, page_cache_mb and
    // page_cache_ttl).
    ContentVersion& content_version() { return content_version_; }
    PageCache& page_cache() { return *page_cache_; }
    // Tells the site's other web nodes what a request changed, and hears
    // what they changed (PostgreSQL sites).
    CacheCoherence& coherence() { return *coherence_; }
    // Tests put a cache with a clock of their own (before serving).
    void replace_page_cache(std::unique_ptr<PageCache> cache) { page_cache_ = std::move(cache); }
    PageCacheSettings page_cache_settings() const;
    const std::string& installation_key() const { return installation_key_; }
    host::RequestLimits limits() const;
    // The largest body the upload pages take: every file the upload settings
    // allow at once (largest image and file, times the most files, and room
    // for the form), within the host's max_body_kb.
    std::size_t upload_body_limit() const;
    // Whether the site writes static pages (a folder's index file then comes
    // before its index page): the mode the pages have cached, else the one
    // stored when the host started.
    bool static_pages() const;

    // Told after every back-end request that changed the database (the
    // server's own publishing listens).
    void on_backend_change(std::function<void()> listener) { backend_change_ = std::move(listener); }
    void backend_changed() const {
        if (backend_change_) backend_change_();
    }

    // The object context of one request.
    std::shared_ptr<host::Context> context(host::RawRequest request, std::shared_ptr<host::ResponseSink> sink,
                                           std::shared_ptr<host::Session> session);

private:
    std::unique_ptr<Sessions> make_sessions() const;

    SiteLayout layout_;
    SiteSettings settings_;
    const host::Registry& registry_;
    std::shared_ptr<host::ApplicationStore> application_ = std::make_shared<host::ApplicationStore>();
    std::shared_ptr<host::DbPools> databases_;
    std::unique_ptr<Sessions> sessions_;
    std::string installation_key_;
    std::atomic<bool> static_at_start_ = true;  // the stored page mode, when no page has cached it
    std::vector<std::string> settings_at_start_;
    ContentVersion content_version_{content_stamp_path(layout_)};
    std::unique_ptr<PageCache> page_cache_ = std::make_unique<PageCache>(page_cache_settings());
    std::unique_ptr<CacheCoherence> coherence_;
    std::function<void()> backend_change_;
};

}  // namespace server
