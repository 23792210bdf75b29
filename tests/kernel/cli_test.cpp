#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/test_host.h"

namespace {
// Runs the orvane command on a site folder of the test; returns what it
// printed (standard output, and standard error too when asked).
std::string run(const testing_support::TempDir& site, const std::string& args, bool with_errors = false) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return "ORVANE_BIN not set";
    const std::string command = std::string(bin) + " " + args + " --site " + (site.path() / "site").string() +
                                (with_errors ? " 2>&1" : " 2>/dev/null");
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}
}  // namespace

TEST(OrvaneCall, CallsAMemberInAnInMemoryRequest) {
    testing_support::TempDir site;
    EXPECT_EQ(run(site, "call OrvaneAsp.DownLoad_Cls ScriptName --server-var PATH_INFO=/x/Admin_Main.asp"),
              "admin_main.asp\n");
    EXPECT_EQ(run(site, "call OrvaneAsp.DownLoad_Cls checkStr \"it's\""), "it''s\n");
    EXPECT_EQ(run(site, "call OrvaneAsp.MD5Encode MD5 abc"), "3cd24fb0d6963f7d\n");
    EXPECT_NE(run(site, "call OrvaneAsp.Missing X", true).find("error 429"), std::string::npos);
}
