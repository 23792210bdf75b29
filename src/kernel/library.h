#pragma once
// The library's creatable classes, registered as "OrvaneAsp." + class name.
#include "host/registry.h"

namespace orvane {

void register_library(host::Registry& registry);

// A registry with the host objects and the library's classes.
const host::Registry& standard_registry();

}  // namespace orvane
