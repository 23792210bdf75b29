#pragma once
// Runs one page on the calling worker thread: the session the request's
// cookie names, a context from the site, the page's class and entry
// operation, and a page of the host's own when the class is unknown (404) or
// the page fails (500, also written to the error log). A back-end page moves
// the site's content version forward once it has run; a dynamic public page
// may be answered from the page cache, or left in it. A request that came
// over https (see request_scheme.h) has HTTPS "on" and a Secure session cookie.
#include <memory>

#include "host/request.h"
#include "server/byte_channel.h"
#include "server/cached_pages.h"
#include "server/log_file.h"
#include "server/site_host.h"
#include "site/page_table.h"

namespace server {

class PageRunner {
public:
    PageRunner(SiteHost& site, LogFile& error_log) : site_(site), error_log_(error_log), cached_(site) {}

    struct Job {
        site::PageEntry page;
        host::RawRequest request;
        unsigned http_version = 11;
        bool keep_alive = true;
    };
    void run(Job job, std::shared_ptr<ByteChannel> channel);
    // The answer from the page cache, when it has this page for this
    // request; cheap, and the page does not run.
    std::optional<Reply> cached(const site::PageEntry& page, const host::RawRequest& request) {
        return cached_.serve(page, request);
    }

private:
    void log_failure(const std::string& path, const std::string& what);

    SiteHost& site_;
    LogFile& error_log_;
    CachedPages cached_;
};

}  // namespace server
