#pragma once
// The address policy of the site's outgoing fetches: public addresses, and
// the private ones the host setting `remote_allow` lists (the application
// variable CacheName & "OV_RemoteAllow").
#include "host/address_policy.h"
#include "host/context.h"

namespace orvane {

host::AddressPolicy remote_address_policy(host::Context& context);

}  // namespace orvane
