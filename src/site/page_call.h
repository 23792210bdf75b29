#pragma once
// Running a page of the page table in a request context, the one way the
// server and the in-process hosts run them: the page's entry operation,
// then what its writes changed, recorded for the changed-pages run in the
// same request (also when the page ends with a redirect).
#include <functional>

#include "host/context.h"
#include "site/page_table.h"

namespace site {

// Runs `page` in `context` for a request from outside; false (and nothing
// run) when its class does not have the page's operation yet. A request the
// anti-forgery rule refuses gets the refusal instead. PageEnd passes
// through, as from the page.
bool call_page(host::Context& context, const PageEntry& page);

// Runs `body` (an operation of `page`'s class) in `context`, then records
// the inputs `page` declares as changed when the request wrote to the
// database (also when the body ends the page).
void recording_changes(host::Context& context, const PageEntry& page, const std::function<void()>& body);

}  // namespace site
