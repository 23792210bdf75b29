#pragma once
// GET /healthz, for the load balancer and the service manager: the site can
// serve when its database answers a trivial query through the pool and its
// folders (www for the pages it writes, data for the database, logs and
// uploads on their way in) take a new file.
#include <optional>
#include <string>

#include "server/reply.h"
#include "server/site_host.h"

namespace server {

// What keeps the site from serving (a short text without details an
// outsider could use), or nothing.
std::optional<std::string> health_problem(SiteHost& site);

// 200 "ok", or 503 with the problem; never kept by a cache.
Reply health_reply(SiteHost& site);

}  // namespace server
