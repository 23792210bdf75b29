// The nginx site configuration of deploy/ is one nginx accepts, moved to a
// test folder as the load test moves it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/text.h"
#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

// Climbs three directories from this source file (its folder, then tests, then the repository
// root) and names the deploy folder there, so the test reads the checked-in configuration wherever
// the build runs.
const fs::path kDeploy = fs::path(__FILE__).parent_path().parent_path().parent_path() / "deploy";

TEST(DeployConfig, NginxAcceptsTheSiteConfiguration) {
    // A missing nginx fails the test rather than skipping it, so the check cannot pass unnoticed
    // on a machine without it.
    ASSERT_EQ(std::system("command -v nginx >/dev/null"), 0) << "nginx is missing (scripts/setup.sh installs it)";
    testing_support::TempDir dir;
    const fs::path www = dir.path() / "site/www";
    fs::create_directories(www);
    std::string site = testing_support::file_bytes(kDeploy / "nginx-orvane.conf");
    ASSERT_FALSE(site.empty());
    // Each rewrite must find its text first; if the deploy file stops listening on port 80 or
    // moves its root, the assertion names the missing line instead of letting nginx test an
    // unmoved file.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"listen 80;", "listen 127.0.0.1:18999;"},
                                   {"root /srv/orvane/site/www;", "root " + www.string() + ";"}}) {
        ASSERT_NE(site.find(from), std::string::npos) << from;
        site = host::replace_all(site, from, to);
    }
    testing_support::write_bytes(dir.path() / "site.conf", site);
    const fs::path temp = dir.path() / "tmp";
    fs::create_directories(temp);
    // The minimal main configuration puts the pid file, the error log and every temp path under
    // the temporary folder, so the syntax check needs no write access to system paths.
    std::ofstream(dir.path() / "nginx.conf")
        << "pid " << (dir.path() / "nginx.pid").string() << ";\nerror_log " << (dir.path() / "error.log").string()
        << ";\nevents {}\nhttp {\n  include /etc/nginx/mime.types;\n"
        << "  client_body_temp_path " << (temp / "body").string() << ";\n  proxy_temp_path " << (temp / "proxy").string()
        << ";\n  fastcgi_temp_path " << (temp / "fastcgi").string() << ";\n  uwsgi_temp_path " << (temp / "uwsgi").string()
        << ";\n  scgi_temp_path " << (temp / "scgi").string() << ";\n  include " << (dir.path() / "site.conf").string()
        << ";\n}\n";
    const std::string command = "nginx -t -q -e " + (dir.path() / "error.log").string() + " -c " +
                                (dir.path() / "nginx.conf").string() + " 2>" + (dir.path() / "out").string();
    const int status = std::system(command.c_str());
    // On failure the message shows what nginx wrote to standard error, which was captured into the
    // file named out.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::file_bytes(dir.path() / "out");
}

}  // namespace
