#pragma once
// The site's own pages (error page, login, skin cookie, check code, back-end
// frame set, settings, download redirect, ...) as creatable classes, and the
// registry a running site creates objects from.
#include "host/registry.h"

namespace site {

// Adds the library's creatable classes as "OrvaneAsp." + class name.
void register_library(host::Registry& registry);

// Adds the site's pages as "OrvaneSite." + class name.
void register_site(host::Registry& registry);

// Host objects, the library's classes and the site's pages.
const host::Registry& full_registry();

}  // namespace site
