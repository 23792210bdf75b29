#pragma once
// Keeps the caches of the web nodes of one PostgreSQL site in step: the
// node that ran a back-end request tells the others which application-cache
// items the request changed, and every node listens on a connection of its
// own and drops them (and moves its content version on). A node that lost
// its listening connection opens it again and drops its whole cache: it may
// have missed a notice. Nothing of this runs for an SQLite site (one node).
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "host/application.h"
#include "host/db_pool.h"
#include "host/pg_listener.h"
#include "server/content_version.h"

namespace server {

class CacheCoherence {
public:
    struct Parts {
        std::shared_ptr<host::DbPools> databases;
        std::string connection;
        host::ApplicationStore* application = nullptr;
        std::string installation_key;
        ContentVersion* version = nullptr;
        // Runs after another node's notice was applied (on the listening thread).
        std::function<void()> after_notice;
    };
    explicit CacheCoherence(Parts parts);

    // After a request that may have changed the site: `names` are the
    // application names it stored or removed. Sends one notice to the other
    // nodes (the change is committed by then).
    void changed(const std::set<std::string, host::ILess>& names);
    // Whether the node hears the others' notices now (PostgreSQL only).
    bool listening() const { return listener_ && listener_->listening(); }

private:
    Parts parts_;
    const std::string origin_;
    bool shared_ = false;
    std::unique_ptr<host::PgListener> listener_;
};

}  // namespace server
