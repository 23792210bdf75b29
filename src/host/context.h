#pragma once
// The object context of one request: the five intrinsic objects, and the
// registry objects are created from. Objects bound to a request keep the
// context alive.
#include <filesystem>
#include <memory>

#include "host/application.h"
#include "host/db_pool.h"
#include "host/com_error.h"
#include "host/registry.h"
#include "host/request.h"
#include "host/response.h"
#include "host/server.h"
#include "host/session.h"

namespace host {

class Context : public std::enable_shared_from_this<Context> {
public:
    struct Parts {
        RawRequest request;
        RequestLimits limits;
        std::filesystem::path site_root;  // the web root folder
        std::shared_ptr<ApplicationStore> application;
        std::shared_ptr<Session> session;
        std::shared_ptr<ResponseSink> sink;
        const Registry* registry = nullptr;
        std::shared_ptr<DbPools> databases;  // may be null: no database objects
    };
    // Raises when the request is beyond the limits.
    static std::shared_ptr<Context> create(Parts parts);

    Server& server() { return *server_; }
    Request& request() { return *request_; }
    Response& response() { return *response_; }
    Application& application() { return *application_; }
    Session& session() { return *session_; }
    const Registry& registry() const { return *registry_; }
    const std::shared_ptr<DbPools>& databases() const { return databases_; }

    std::shared_ptr<Dispatch> create_object(std::string_view prog_id);

private:
    Context() = default;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Request> request_;
    std::unique_ptr<Response> response_;
    std::unique_ptr<Application> application_;
    std::shared_ptr<Session> session_;
    const Registry* registry_ = nullptr;
    std::shared_ptr<DbPools> databases_;
};

// Runs a page body: PageEnd (Response.End / Redirect) ends it normally, and
// the buffered output goes to the sink afterwards.
template <class F>
void run_page(Context& context, F&& body) {
    try {
        body();
    } catch (const PageEnd&) {
    }
    context.application().release_locks();
    context.response().finish();
}

}  // namespace host
