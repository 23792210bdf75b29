#pragma once
// The web server of one site: HTTP/1.1 on Asio/Beast. I/O runs on a few
// threads; pages run on the site's worker pool; static files are answered on
// the I/O threads. Stopping closes the listener, lets running pages finish
// (for a bounded time) and then closes every connection.
#include <functional>
#include <memory>
#include <string>

#include "server/metrics.h"
#include "server/server_options.h"
#include "server/site_host.h"

namespace server {

class HttpServer {
public:
    // Listens at once on `listen` ("ADDR:PORT", "[V6ADDR]:PORT" or ":PORT"
    // for every address; port 0 picks a free one). Raises std::runtime_error
    // when the address is malformed or taken.
    HttpServer(SiteHost& site, const std::string& listen, ServerOptions options = {});
    // Stops the server and waits for run() to return.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    unsigned short port() const;
    // The counters of /metrics, for the server's own publishing to add to.
    Metrics& metrics();
    // Opens the error and access logs again by name (after log rotation).
    void reopen_logs();
    // Serves until stop(); runs the I/O on this thread and a few more.
    void run();
    // From any thread but the server's own; returns once pages have ended
    // and connections are closed.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs the server until SIGINT or SIGTERM, then stops it. SIGHUP reopens
// the server's logs, and `reopen_other_logs` those of others (the server's
// own publishing), so log rotation needs no restart.
void run_until_signal(HttpServer& server, const std::function<void()>& reopen_other_logs = {});

}  // namespace server
