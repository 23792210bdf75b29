#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
// Runs the orvane command and returns its standard output.
std::string run(const std::string& args) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return "ORVANE_BIN not set";
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(bin) + " " + args + " 2>&1").c_str(), "r"), pclose);
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}
}  // namespace

TEST(OrvaneCall, CallsAMemberInAnInMemoryRequest) {
    EXPECT_EQ(run("call OrvaneAsp.DownLoad_Cls ScriptName --server-var PATH_INFO=/x/Admin_Main.asp"),
              "admin_main.asp\n");
    EXPECT_EQ(run("call OrvaneAsp.DownLoad_Cls checkStr \"it's\""), "it''s\n");
    EXPECT_NE(run("call OrvaneAsp.Missing X").find("error 429"), std::string::npos);
}
