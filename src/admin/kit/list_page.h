#pragma once
// The page of a back-end list: the page number a request asks for, and that
// number clamped to the pages the rows fill.
#include <optional>
#include <string_view>

#include "host/request.h"

namespace orvane::kit {

// What a list writes when its page number is not a whole number.
inline constexpr std::string_view kBadPageNumber = "错误的系统参数!请输入整数";

// The page `Request("page")` asks for: 1 when it is absent or blank, nothing
// when it is not a whole number (the list writes kBadPageNumber and stops).
std::optional<long> requested_page(const host::Request& request);

// One page of `total` rows at `per_page` a page.
struct ListPage {
    long total = 0;
    long per_page = 1;
    long page = 1;   // 1..pages (1 when there are no rows)
    long pages = 0;  // total / per_page, rounded up
    long skip() const { return (page - 1) * per_page; }
};

// The page `requested` clamped to 1..pages: beyond the last gives the last,
// below 1 gives 1.
ListPage list_page(long total, long per_page, long requested);

}  // namespace orvane::kit
