/*
 * Builds the per-request object context and its intrinsic objects, and derives sub-request
 * contexts that share the parent's application store, session, registry and database pools.
 * Objects created through the registry receive the context's shared pointer, which keeps the
 * context alive.
 */
#include "host/context.h"

#include "host/com_error.h"
#include "host/dispatch.h"

namespace host {

std::shared_ptr<Context> Context::create(Parts parts) {
    // The constructor is private, so make_shared cannot reach it, and shared_from_this in
    // create_object needs the context owned by a shared_ptr.
    std::shared_ptr<Context> ctx(new Context());
    // The path is copied before the request is moved into the Request object.
    const std::string script_path = parts.request.path;
    ctx->request_ = std::make_unique<Request>(std::move(parts.request), parts.limits);
    ctx->response_ = std::make_unique<Response>(std::move(parts.sink));
    ctx->application_ =
        std::make_unique<Application>(parts.application ? parts.application : std::make_shared<ApplicationStore>());
    ctx->session_ = parts.session ? parts.session : std::make_shared<Session>();
    ctx->registry_ = parts.registry;
    ctx->databases_ = std::move(parts.databases);
    ctx->server_ = std::make_unique<Server>(*ctx, std::move(parts.site_root), script_path);
    return ctx;
}

std::shared_ptr<Context> Context::sub_request(RawRequest request, std::shared_ptr<ResponseSink> sink) {
    request.remote_addr = request_->raw().remote_addr;
    request.server_name = request_->raw().server_name;
    request.server_port = request_->raw().server_port;
    Parts parts;
    parts.request = std::move(request);
    parts.site_root = server_->site_root();
    parts.application = application_->shared_store();
    parts.session = session_;
    parts.sink = std::move(sink);
    parts.registry = registry_;
    parts.databases = databases_;
    return create(std::move(parts));
}

std::shared_ptr<Dispatch> Context::create_object(std::string_view prog_id) {
    if (!registry_) err::raise(err::CannotCreateObject, std::string(prog_id));
    return registry_->create(prog_id, shared_from_this());
}

}  // namespace host
