#pragma once
// The rows an administrator ticked in a list, and the way back after an
// operation on them.
#include <string>
#include <string_view>
#include <vector>

#include "host/request.h"
#include "host/response.h"

namespace orvane::kit {

// The ids posted under `field` (the check boxes of a list send "3, 5, 8"):
// every item that is a whole number above 0, in order; any other item is
// dropped. Several values of the field count alike.
std::vector<long> selected_ids(const host::Request& request, std::string_view field);

// Ids for an "in (...)" condition: "3, 5, 8".
std::string in_list(const std::vector<long>& ids);

// Whether the request is a posted form: operations that change or delete
// rows run only then, never for a followed link.
bool is_post(const host::Request& request);

// The referring page when it is one of this site's (a site-relative address,
// or http(s) on this host); empty otherwise.
std::string same_site_referrer(const host::Request& request);

// Redirects to the referring page when it is this site's, else to `page`.
void back_to_referrer(const host::Request& request, host::Response& response, std::string_view page);

}  // namespace orvane::kit
