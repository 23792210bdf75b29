#include "server/site_host.h"

#include "site/site_registry.h"

namespace server {

SiteHost::SiteHost(SiteLayout layout) : SiteHost(std::move(layout), site::full_registry()) {}

SiteHost::SiteHost(SiteLayout layout, const host::Registry& registry)
    : layout_(std::move(layout)),
      settings_(SiteSettings::load(layout_)),
      registry_(registry),
      databases_(std::make_shared<host::DbPools>(layout_.root.string())) {
    apply_settings(layout_, settings_, *application_);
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
