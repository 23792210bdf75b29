#include "server/page_runner.h"

#include <chrono>
#include <ctime>

#include "host/com_error.h"
#include "host/dispatch.h"
#include "host/text.h"
#include "server/compression.h"
#include "server/http_date.h"
#include "site/page_call.h"
#include "server/page_sink.h"
#include "server/request_header.h"
#include "server/request_scheme.h"

namespace server {

void PageRunner::run(Job job, std::shared_ptr<ByteChannel> channel) {
    PageSink::Options options;
    options.http_version = job.http_version;
    options.keep_alive = job.keep_alive;
    options.head_only = job.request.method == "HEAD";
    // Only pages every visitor gets alike go compressed: a page that carries a
    // session's form token or echoes what was sent would let the compressed
    // size tell a secret away.
    options.gzip = job.page.cacheable && accepts_gzip(job.request);
    if (!site_.registry().contains(job.page.prog_id)) {
        PageSink(std::move(channel), std::move(options)).fail(404, {});
        return;
    }

    const bool https = came_over_https(job.request, site_.settings().trusted_proxies);
    job.request.server_variables.emplace_back("HTTPS", https ? "on" : "off");
    job.request.server_variables.emplace_back("SERVER_PORT_SECURE", https ? "1" : "0");

    auto lookup = site_.sessions().acquire(SessionStore::id_in_cookie_header(request_header(job.request, "Cookie")));
    // The session is kept, and named to the visitor, only if the page stored something in it.
    options.session_cookie = [this, lookup, https]() -> std::optional<host::ResponseCookie> {
        if (!site_.sessions().settle(lookup.session, lookup.known_id)) return std::nullopt;
        return SessionStore::cookie(*lookup.session, https);
    };
    // The page's context, for the cache to see what the page read (not
    // owned here: the context holds the sink that holds this).
    auto page_context = std::make_shared<std::weak_ptr<host::Context>>();
    if (auto plan = cached_.plan(job.page, job.request)) {
        options.validate = [this, plan = std::move(*plan), page_context](const Headers& headers, const std::string& body)
            -> std::optional<PageSink::Options::Validation> {
            const auto context = page_context->lock();
            if (!context) return std::nullopt;
            return cached_.built(plan, context->request(), headers, body);
        };
    }
    // Whatever a back-end page did, pages built before it are not served
    // again, here or on the site's other nodes (which also drop the cache
    // items the page changed): before the client hears the page is done.
    if (host::iequals(job.page.folder, "admin"))
        options.before_end = [this, page_context, page = job.page] {
            std::set<std::string, host::ILess> changed;
            bool wrote = false;
            if (const auto context = page_context->lock()) {
                changed = context->application().changed_names();
                wrote = *context->wrote();
            }
            site_.content_version().advance();
            site_.coherence().changed(changed);
            if (wrote && !site::is_generator_page(page)) site_.backend_changed();
        };
    auto sink = std::make_shared<PageSink>(std::move(channel), std::move(options));
    const std::string path = job.request.path;
    try {
        auto context = site_.context(std::move(job.request), sink, lookup.session);
        *page_context = context;
        if (!host::iequals(job.page.folder, "admin"))
            context->lend(std::make_shared<host::ContentSnapshot>(
                host::ContentSnapshot{site_.content_version().current(), site_.page_cache_settings().ttl}));
        host::run_page(*context, [&] {
            // A class that has this page's operation still to come: the page is not there yet.
            if (!site::call_page(*context, job.page)) sink->fail(404, {});
        });
    } catch (const host::ComError& e) {
        log_failure(path, "error " + std::to_string(e.number()) + " (" + e.source() + "): " + e.description());
        sink->fail(500, e.description());
    } catch (const std::exception& e) {
        log_failure(path, e.what());
        sink->fail(500, e.what());
    }
    site_.sessions().release(*lookup.session);
}

void PageRunner::log_failure(const std::string& path, const std::string& what) {
    error_log_.append("[" + format_http_date(std::time(nullptr)) + "] " + path + ": " + what);
}

}  // namespace server
