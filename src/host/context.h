#pragma once
// The object context of one request: the five intrinsic objects, and the
// registry objects are created from. Objects bound to a request keep the
// context alive.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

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

    // Whether a statement of this request changed the database (any
    // connection made in it); shared with the connections, which outlive
    // nothing but may be handed around.
    const std::shared_ptr<std::atomic<bool>>& wrote() const { return wrote_; }

    // A context for another request of the same site and session, for a page
    // that runs other pages in-process (one run of several generators); what
    // they write goes to `sink`.
    std::shared_ptr<Context> sub_request(RawRequest request, std::shared_ptr<ResponseSink> sink);

    // A service the caller of a page lends it for this request, found by its
    // type (such as a listener for what a generator does). The host knows
    // nothing of the types: the caller and the page agree on them.
    template <class T>
    void lend(std::shared_ptr<T> service) {
        services_[std::type_index(typeid(T))] = std::move(service);
    }
    // The lent service of type T, or null.
    template <class T>
    T* service() const {
        const auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    Context() = default;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Request> request_;
    std::unique_ptr<Response> response_;
    std::unique_ptr<Application> application_;
    std::shared_ptr<Session> session_;
    const Registry* registry_ = nullptr;
    std::shared_ptr<DbPools> databases_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::shared_ptr<std::atomic<bool>> wrote_ = std::make_shared<std::atomic<bool>>(false);
};

// Lent to a public page by a host that keeps the site's content version
// (see Context::lend): the version when the request began. What a page
// derives from the site's content alone may be kept and used again by
// requests that carry the same version; what also shows the day or the
// visitors' counts, for no longer than `short_life`. Back-end pages, which
// change the content in the request, get none.
struct ContentSnapshot {
    std::uint64_t version = 0;
    std::chrono::seconds short_life{60};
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
