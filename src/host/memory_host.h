#pragma once
// The in-memory host: runs pages without a web server (tests, `orvane call`,
// the terminal generators). It keeps one site's application collection and
// captures what each response received.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/context.h"

namespace host {

// Captures flushed pieces and the final text of a response.
class MemorySink : public ResponseSink {
public:
    void send(Response& response, std::string_view chunk) override;
    void finish(Response& response, std::string_view chunk) override;
    bool connected() const override { return connected_; }

    std::vector<std::string> flushes;  // pieces sent by Flush
    std::string text;                  // everything the browser would get
    bool finished = false;
    bool connected_ = true;
};

class MemoryHost {
public:
    // `site_root` is the web root; relative SQLite paths start at its parent
    // (the site folder, which keeps the database out of the web root).
    MemoryHost(std::filesystem::path site_root, const Registry& registry);

    // A context for one request; the sink captures its output.
    std::shared_ptr<Context> context(RawRequest request, std::shared_ptr<Session> session = nullptr);
    // The same with output going to a sink of the caller's.
    std::shared_ptr<Context> context(RawRequest request, std::shared_ptr<Session> session,
                                     std::shared_ptr<ResponseSink> sink);
    // The sink of the latest context (tests that run one request at a time).
    std::shared_ptr<MemorySink> last_sink() const;

    ApplicationStore& application() { return *application_; }
    DbPools& databases() { return *databases_; }
    const std::filesystem::path& site_root() const { return site_root_; }
    RequestLimits limits;

private:
    std::filesystem::path site_root_;
    const Registry& registry_;
    std::shared_ptr<ApplicationStore> application_ = std::make_shared<ApplicationStore>();
    std::shared_ptr<DbPools> databases_;
    mutable std::mutex mutex_;
    std::shared_ptr<MemorySink> last_sink_;
};

}  // namespace host
