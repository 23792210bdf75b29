#pragma once
// A real server in the test process: a temporary site folder (www/, data/
// and a site.conf on SQLite), a registry with a small test page, and the
// server listening on 127.0.0.1 at a free port, run on its own thread.
//
// The test page answers "/showerr.asp?do=..." (the page table's name for
// it) and the upload page "/admin/upfile.asp?do=..."; "OrvaneSite.Cookies"
// is left out, so "/cookies.asp" names a class that does not exist.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/registry.h"
#include "server/http_server.h"
#include "server/site_host.h"
#include "support/test_host.h"

namespace testing_server {

// A page waits on it until the test opens it.
class Gate {
public:
    void wait();
    void open();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class ServerHarness {
public:
    // `settings`: lines added to data/site.conf.
    explicit ServerHarness(const std::string& settings = {});
    ~ServerHarness();

    unsigned short port() const { return server_->port(); }
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path www() const { return dir_.path() / "www"; }
    // Writes a file below www/.
    void write(const std::string& relative, const std::string& content) const;
    Gate& gate() { return gate_; }
    server::SiteHost& site() { return *site_; }
    // Stops the server and waits until it has ended (logs are complete then).
    void stop();

private:
    testing_support::TempDir dir_;
    Gate gate_;
    host::Registry registry_;
    std::unique_ptr<server::SiteHost> site_;
    std::unique_ptr<server::HttpServer> server_;
    std::thread thread_;
};

}  // namespace testing_server
