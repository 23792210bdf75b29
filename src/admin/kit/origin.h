#pragma once
// Whether an address a browser names in a request (Origin, Referer) is this
// site's own: same host and port as the request was sent to.
#include <string_view>

#include "host/request.h"

namespace orvane::kit {

// `address` is "scheme://host[:port][/...]": true when host and port are
// the request's own (default ports left out on both sides). "null", other
// forms and an empty address are not this site's.
bool is_own_origin(const host::Request& request, std::string_view address);

}  // namespace orvane::kit
