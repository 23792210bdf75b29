#pragma once
// A real `orvane serve` process (ORVANE_BIN) on a site folder, on 127.0.0.1
// at a free port; stopped when the object goes.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_server {

// Runs `orvane serve` on a site (created first when it does not exist) with
// the administrator "admin" / "e2e-secret" and no login check code; on the
// database `db` when one is named (else the site's own SQLite file). The
// server does not publish changes by itself unless `settings` ("name =
// value" lines for data/site.conf) say so.
class ServeProcess {
public:
    explicit ServeProcess(const std::filesystem::path& site, const std::string& db = {},
                          const std::vector<std::string>& settings = {});
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;
    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The path of the back-end address it printed.
    const std::string& back_end() const { return back_end_; }
    // Ends the process at once (SIGKILL), as a crash would.
    void kill_now();

private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
    std::string back_end_;
    FILE* output_ = nullptr;
};

// Runs an `orvane` command (arguments as one shell-quoted text); its exit status.
int run_orvane(const std::string& arguments);

}  // namespace testing_server
