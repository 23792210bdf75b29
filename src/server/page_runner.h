#pragma once
// Runs one page on the calling worker thread: the session the request's
// cookie names, a context from the site, the page's class and entry
// operation, and a page of the host's own when the class is unknown (404) or
// the page fails (500, also written to the error log).
#include <memory>

#include "host/request.h"
#include "server/byte_channel.h"
#include "server/log_file.h"
#include "server/site_host.h"
#include "site/page_table.h"

namespace server {

class PageRunner {
public:
    PageRunner(SiteHost& site, LogFile& error_log) : site_(site), error_log_(error_log) {}

    struct Job {
        site::PageEntry page;
        host::RawRequest request;
        unsigned http_version = 11;
        bool keep_alive = true;
    };
    void run(Job job, std::shared_ptr<ByteChannel> channel);

private:
    void log_failure(const std::string& path, const std::string& what);

    SiteHost& site_;
    LogFile& error_log_;
};

}  // namespace server
