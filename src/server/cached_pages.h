#pragma once
// Where the page cache meets the requests: which requests may be answered
// from it or leave their page in it, the key of a page, the answer for a
// kept page, and the tag (ETag) and 304 of every dynamic public page,
// whether kept or just built.
#include <cstdint>
#include <optional>
#include <string>

#include "host/request.h"
#include "server/page_sink.h"
#include "server/reply.h"
#include "server/site_host.h"
#include "site/page_table.h"

namespace server {

class CachedPages {
public:
    explicit CachedPages(SiteHost& site) : site_(site) {}

    // What a run of a page does with what it built, decided before it runs.
    struct Plan {
        bool keep = false;  // the page may be kept
        std::string key;
        std::uint64_t version = 0;  // the content version the page is built at
        std::int64_t built = 0;
        std::string if_none_match;
    };
    // Nothing when the request is not for a dynamic public page this cache
    // deals with (or may not: a blocked address, a closed site).
    std::optional<Plan> plan(const site::PageEntry& page, const host::RawRequest& request);

    // The answer from a kept page, when there is one for this request.
    std::optional<Reply> serve(const site::PageEntry& page, const host::RawRequest& request);

    using Validation = PageSink::Options::Validation;
    // For a whole page just built (status 200, no cookie set): keeps it when
    // the plan allows and gives its tag.
    Validation built(const Plan& plan, const host::Request& request, Headers headers, const std::string& body);

private:
    bool may_use(const site::PageEntry& page, const host::RawRequest& request) const;
    bool visitor_may_be_blocked(const host::RawRequest& request) const;

    SiteHost& site_;
};

}  // namespace server
