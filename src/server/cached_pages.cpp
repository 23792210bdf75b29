#include "server/cached_pages.h"

#include "host/text.h"
#include "host/variant.h"
#include "kernel/blocked_address.h"
#include "kernel/download_cls.h"
#include "server/compression.h"
#include "server/entity_tag.h"
#include "server/request_header.h"

namespace server {

namespace {
constexpr std::size_t kClosedSetting = 7;
constexpr long kLockListColumn = 11;  // OV_Config.LockipList in the configuration row

// The blocked-address list of the configuration row the pages keep in the
// application cache; nothing while no page has cached the row.
std::optional<std::string> cached_lock_list(const host::ApplicationStore& application, const std::string& key) {
    const host::Variant pair = application.get(key + "_config");
    if (!pair.is_array() || pair.array().size() < 1) return std::nullopt;
    std::optional<std::string> list;
    host::ignore_errors([&] {
        list = host::trim(pair.array()[0].array().at({kLockListColumn, 0}).text());
    });
    return list;
}

std::string page_key(const site::PageEntry& page, const host::RawRequest& request) {
    // The host name goes in: pages write addresses built from it.
    return std::string(page.folder) + "|" + request.path + "?" + request.query + "|" + request.server_name;
}
}  // namespace

// The kernel decides which address a visitor has (believing a forwarded
// address only from a trusted proxy). The cache need not know which: a
// request is left to the page whenever the connection's address or any
// forwarded one is on the list.
bool CachedPages::visitor_may_be_blocked(const host::RawRequest& request) const {
    const auto list = cached_lock_list(site_.application(), site_.installation_key());
    if (!list) return true;  // no configuration to go by: the page decides
    if (list->empty()) return false;
    if (orvane::blocked::list_blocks(*list, request.remote_addr)) return true;
    for (const auto& hop : host::split(request_header(request, "X-Forwarded-For"), ","))
        if (orvane::blocked::list_blocks(*list, host::trim(hop))) return true;
    return false;
}

bool CachedPages::may_use(const site::PageEntry& page, const host::RawRequest& request) const {
    if (!page.cacheable || site_.static_pages()) return false;
    if (request.method != "GET" && request.method != "HEAD") return false;
    if (!request.body.empty() || request.body_file) return false;  // a body is a form the page may read
    const auto closed = orvane::cached_setting(site_.application(), site_.installation_key(), kClosedSetting);
    if (!closed || host::Variant(host::trim(*closed)).to_double() == 1) return false;  // its notice comes from the page
    return !visitor_may_be_blocked(request);
}

std::optional<CachedPages::Plan> CachedPages::plan(const site::PageEntry& page, const host::RawRequest& request) {
    if (!may_use(page, request)) return std::nullopt;
    Plan plan;
    plan.keep = site_.page_cache().enabled();
    plan.key = page_key(page, request);
    plan.version = site_.content_version().current();
    plan.built = site_.page_cache().now();
    plan.if_none_match = request_header(request, "If-None-Match");
    return plan;
}

std::optional<Reply> CachedPages::serve(const site::PageEntry& page, const host::RawRequest& request) {
    PageCache& cache = site_.page_cache();
    if (!cache.enabled() || !may_use(page, request)) return std::nullopt;
    const auto kept = cache.find(page_key(page, request), host::parse_cookie_header(request_header(request, "Cookie")),
                                 site_.content_version().current());
    if (!kept) return std::nullopt;
    Reply r;
    const std::string if_none_match = request_header(request, "If-None-Match");
    const bool text = !kept->headers.empty() && compressible_type(kept->headers.front().second);
    const bool gzip_taken = text && accepts_gzip(request);
    if (!if_none_match.empty() &&
        (none_match_hits(if_none_match, kept->etag) || none_match_hits(if_none_match, gzip_tag(kept->etag)))) {
        r.status = 304;
        r.headers = {{"ETag", gzip_taken ? gzip_tag(kept->etag) : kept->etag}, {"Cache-Control", "private"}};
        return r;
    }
    r.headers = kept->headers;
    if (text) r.headers.emplace_back("Vary", "Accept-Encoding");
    r.content = kept->body;
    if (gzip_taken) {
        auto& packed = *kept->packed;
        std::call_once(packed.made, [&] {
            if (auto made = gzip(*kept->body)) packed.body = std::make_shared<const std::string>(std::move(*made));
        });
        if (packed.body) {
            r.content = packed.body;
            r.headers.emplace_back("Content-Encoding", "gzip");
        }
    }
    r.headers.emplace_back("ETag", r.content == kept->body ? kept->etag : gzip_tag(kept->etag));
    r.length = r.content->size();
    return r;
}

CachedPages::Validation CachedPages::built(const Plan& plan, const host::Request& request, Headers headers,
                                           const std::string& body) {
    PageCache& cache = site_.page_cache();
    CookieReads reads = cookie_reads(request.cookies_read(), request.cookie_values());
    Validation v;
    if (plan.keep)
        v.etag = cache.store(plan.key, std::move(reads), plan.version, plan.built, std::move(headers), body)->etag;
    else
        v.etag = cache.etag(plan.key, reads, plan.version, plan.built);
    v.not_modified = !plan.if_none_match.empty() && (none_match_hits(plan.if_none_match, v.etag) ||
                                                     none_match_hits(plan.if_none_match, gzip_tag(v.etag)));
    return v;
}

}  // namespace server
