#include "site/site_registry.h"

#include "kernel/library.h"

namespace site {

void register_site(host::Registry&) {}

const host::Registry& full_registry() {
    static const host::Registry registry = [] {
        host::Registry r;
        host::register_host_objects(r);
        orvane::register_library(r);
        register_site(r);
        return r;
    }();
    return registry;
}

}  // namespace site
