// The host's own creatable objects.
#include "host/registry.h"

namespace host {

void register_host_objects(Registry&) {}

}  // namespace host
