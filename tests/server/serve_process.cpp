/*
 * Starts the binary named by ORVANE_BIN as a child server for tests and learns from its standard
 * output where it listens. The constructor first runs the passwd command through the shell to
 * create the site and administrator. It then appends settings to data/site.conf, and forks and
 * execs serve on port 0 with stdout piped back. The first printed line gives the port and the
 * second the back-end path. The pipe stays open in output_ until the destructor sends SIGTERM,
 * reaps the child and closes it.
 */
#include "serve_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_server {

namespace {
const char* orvane_bin() {
    const char* bin = std::getenv("ORVANE_BIN");
    return bin;
}
}  // namespace

int run_orvane(const std::string& arguments) {
    // Goes through the shell, so arguments are shell text. Output is discarded, and the raw
    // std::system status is returned, which is 0 on success.
    return std::system((std::string(orvane_bin()) + " " + arguments + " >/dev/null 2>&1").c_str());
}

ServeProcess::ServeProcess(const std::filesystem::path& site, const std::string& db,
                           const std::vector<std::string>& settings) {
    const char* bin = orvane_bin();
    // Create the site first, without the login check code, so the test can log in.
    if (run_orvane("passwd admin --password e2e-secret --site " + site.string() + (db.empty() ? "" : " --db '" + db + "'")) != 0)
        throw std::runtime_error("cannot create the site");
    {
        // The stream is scoped so the file is flushed and closed before the server starts.
        std::ofstream conf(site / "data/site.conf", std::ios::app);
        conf << "login_code = 0\nauto_publish = 0\n";
        for (const auto& line : settings) conf << line << "\n";
    }

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    // In the child, stdout goes into the pipe; _exit(127) is reached only when execl fails.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(bin, bin, "serve", "--site", site.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's copy of the write end lets fgets see end of file if the child exits.
    close(out[1]);
    // The first line names the address: "site:      http://127.0.0.1:PORT/".
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    if (!fgets(line, sizeof line, f)) throw std::runtime_error("orvane serve printed nothing");
    const std::string text = line;
    port_ = static_cast<unsigned short>(std::stoi(text.substr(text.rfind(':') + 1)));
    // The second: "back end:  http://127.0.0.1:PORT/PATH".
    if (fgets(line, sizeof line, f)) {
        std::string back = line;
        back.erase(back.find_last_not_of("\r\n") + 1);
        const auto host_end = back.find('/', back.find("//") + 2);
        if (host_end != std::string::npos) back_end_ = back.substr(host_end);
    }
    output_ = f;
}

void ServeProcess::kill_now() { kill(pid_, SIGKILL); }

ServeProcess::~ServeProcess() {
    // waitpid reaps the child before the test goes on; after kill_now the SIGTERM has no effect
    // and waitpid still reaps it.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (output_) fclose(output_);
}

}  // namespace testing_server
