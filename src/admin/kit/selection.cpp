/*
 * Reads the ticked ids from a request, formats them for an SQL "in (...)" list, and redirects back
 * to the referring page when that page is this site's, otherwise to a given page.
 */
#include "admin/kit/selection.h"

#include "admin/kit/origin.h"

#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"

namespace orvane::kit {

std::vector<long> selected_ids(const host::Request& request, std::string_view field) {
    std::vector<long> ids;
    for (const auto& item : host::split(request(field).text(), ",")) {
        const auto id = whole_number(item);
        // Items that are not whole numbers, and ids of 0 or below, are dropped, so "3,x,-1,5"
        // gives 3 and 5.
        if (id && *id > 0) ids.push_back(*id);
    }
    return ids;
}

std::string in_list(const std::vector<long>& ids) {
    std::string out;
    // The separator goes only between ids: {3, 5} gives "3, 5". An empty vector gives an empty
    // string, which callers read as nothing selected.
    for (long id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
    return out;
}

bool is_post(const host::Request& request) { return host::iequals(request.ServerVariables("REQUEST_METHOD"), "POST"); }

std::string same_site_referrer(const host::Request& request) {
    const std::string referrer = host::trim(request.ServerVariables("HTTP_REFERER"));
    if (!escape::linkable(referrer)) return {};
    const auto scheme_end = referrer.find("://");
    if (scheme_end == std::string::npos || scheme_end > referrer.find_first_of("/?#")) return referrer;
    return is_own_origin(request, referrer) ? referrer : std::string();
}

void back_to_referrer(const host::Request& request, host::Response& response, std::string_view page) {
    const std::string referrer = same_site_referrer(request);
    response.Redirect(referrer.empty() ? std::string(page) : referrer);
}

}  // namespace orvane::kit
