/*
 * Reads the list of allowed private addresses from an application variable keyed by the
 * installation key, and builds the policy from it; if the read fails, the list stays empty.
 */
#include "kernel/remote_policy.h"

#include "kernel/download_cls.h"

namespace orvane {

host::AddressPolicy remote_address_policy(host::Context& context) {
    std::string allowed;
    host::ignore_errors([&] {
        allowed = context.application()(installation_key(context.server()) + "OV_RemoteAllow").text();
    });
    return host::AddressPolicy::allowing(allowed);
}

}  // namespace orvane
