/*
 * Implements the in-memory host: each context call assembles Context::Parts from the host's shared
 * site root, limits, application store, registry and database pools, with only the request,
 * session and sink differing per call.
 */
#include "host/memory_host.h"

namespace host {

void MemorySink::send(Response&, std::string_view chunk) {
    flushes.emplace_back(chunk);
    // Each flushed piece is also kept separately in flushes, while finish only appends its last
    // piece to text.
    text.append(chunk);
}

void MemorySink::finish(Response&, std::string_view chunk) {
    text.append(chunk);
    finished = true;
}

std::shared_ptr<MemorySink> MemoryHost::last_sink() const {
    std::lock_guard lock(mutex_);
    return last_sink_;
}

MemoryHost::MemoryHost(std::filesystem::path site_root, const Registry& registry)
    : site_root_(std::move(site_root)),
      registry_(registry),
      databases_(std::make_shared<DbPools>(site_root_.parent_path().string())) {}

std::shared_ptr<Context> MemoryHost::context(RawRequest request, std::shared_ptr<Session> session) {
    auto sink = std::make_shared<MemorySink>();
    {
        std::lock_guard lock(mutex_);
        last_sink_ = sink;
    }
    return context(std::move(request), std::move(session), sink);
}

std::shared_ptr<Context> MemoryHost::context(RawRequest request, std::shared_ptr<Session> session,
                                             std::shared_ptr<ResponseSink> sink) {
    Context::Parts parts;
    parts.request = std::move(request);
    parts.limits = limits;
    parts.site_root = site_root_;
    parts.application = application_;
    parts.session = session ? std::move(session) : std::make_shared<Session>();
    parts.sink = sink;
    parts.registry = &registry_;
    parts.databases = databases_;
    return Context::create(std::move(parts));
}

}  // namespace host
