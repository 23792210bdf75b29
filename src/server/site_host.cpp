#include "server/site_host.h"

#include "host/com_error.h"
#include "kernel/download_cls.h"
#include "server/site_config_row.h"
#include "site/site_registry.h"

namespace server {

SiteHost::SiteHost(SiteLayout layout) : SiteHost(std::move(layout), site::full_registry()) {}

SiteHost::SiteHost(SiteLayout layout, const host::Registry& registry)
    : layout_(std::move(layout)),
      settings_(SiteSettings::load(layout_)),
      registry_(registry),
      databases_(std::make_shared<host::DbPools>(layout_.root.string())) {
    apply_settings(layout_, settings_, *application_);
    installation_key_ = installation_key_of_site(layout_);
    // A site without a database yet has nothing but static files.
    host::ignore_errors([&] {
        auto db = host::open_session(settings_.connection, layout_.root.string());
        const auto settings = stored_settings(*db);
        if (settings.size() > kPageModeSetting) static_at_start_ = is_static_page_mode(settings[kPageModeSetting]);
    });
}

bool SiteHost::static_pages() const {
    const auto cached = orvane::cached_setting(*application_, installation_key_, kPageModeSetting);
    return cached ? is_static_page_mode(*cached) : static_at_start_;
}

host::RequestLimits SiteHost::limits() const {
    host::RequestLimits limits;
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
