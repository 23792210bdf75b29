/*
 * Reads the page number a list request asks for and fits it to the pages its row count fills.
 */
#include "admin/kit/list_page.h"

#include <algorithm>

#include "host/text.h"
#include "kernel/request_number.h"
#include "publish/page_frame.h"

namespace orvane::kit {

std::optional<long> requested_page(const host::Request& request) {
    const std::string text = request("page").text();
    if (host::trim(text).empty()) return 1L;
    return whole_number(text);
}

ListPage list_page(long total, long per_page, long requested) {
    ListPage p;
    p.total = std::max(total, 0L);
    p.per_page = std::max(per_page, 1L);
    p.pages = publish::page_count(p.total, p.per_page);
    // With no rows, pages is 0, so the upper bound is raised to 1. For example, 0 rows and page 5
    // give page 1, and 45 rows at 20 a page with page 9 give page 3.
    p.page = std::clamp(requested, 1L, std::max(p.pages, 1L));
    return p;
}

}  // namespace orvane::kit
