#pragma once
// Running a page of the page table in a request context, the one way the
// server and the in-process hosts run them: the page's entry operation,
// then what its writes changed, recorded for the changed-pages run in the
// same request (also when the page ends with a redirect).
#include "host/context.h"
#include "site/page_table.h"

namespace site {

// Runs `page` in `context`; false (and nothing run) when its class does not
// have the page's operation yet. PageEnd passes through, as from the page.
bool call_page(host::Context& context, const PageEntry& page);

// Records the inputs `page` declares as changed when the request wrote to
// the database.
void record_page_changes(host::Context& context, const PageEntry& page);

}  // namespace site
