#pragma once
// The one anti-forgery rule of the back end. A request of a back-end page
// runs without proof only when it merely shows something: a GET whose
// `action` is one of the page's views. Every other request must carry the
// session's form token, come from this site's own pages (Origin, or without
// it Referer) and be a POST; a generator may be started by a GET that
// carries the token in its address. The login pages check their POSTs.
#include <string_view>

#include "host/context.h"
#include "site/page_table.h"

namespace site {

enum class Refusal { None, NotPosted, NoToken, ForeignOrigin };

// Why the request may not run `page` (None: it may).
Refusal forgery_refusal(const host::Request& request, const host::Session& session, const PageEntry& page);

// Whether the request names this site's own pages as where it comes from:
// Origin when the browser sent one, else Referer; naming neither counts as
// this site (the public forms, which carry no token, rely on it).
bool from_own_pages(const host::Request& request);

// Answers a refused request (403): what happened, and that nothing changed.
void write_refusal(host::Response& response, Refusal refusal);

}  // namespace site
