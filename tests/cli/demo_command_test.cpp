// `orvane demo` run as the command is run: it fills a new site, refuses a
// site that holds records already (unless told to go on) and says why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/database.h"
#include "host/text.h"
#include "support/test_host.h"

namespace {

struct Outcome {
    std::string err;  // standard error only
    int status = -1;
};

Outcome demo(const testing_support::TempDir& dir, const std::string& flags) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return {"ORVANE_BIN not set", -1};
    const std::string command = std::string(bin) + " demo " + flags + " --site '" + (dir.path() / "site").string() +
                                "' </dev/null 2>&1 >/dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) outcome.err += buf.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string records(const testing_support::TempDir& dir) {
    auto db = host::open_session("sqlite:data/site.db", (dir.path() / "site").string());
    const auto count = [&](const char* table) {
        return db->execute(std::string("select count(*) from ") + table, {}).rows.at(0).at(0).text();
    };
    return count("OV_SoftInfo") + "+" + count("OV_Article");
}

// A second demo on the same site: refused while the site holds records of
// either section, with the counts on standard error and nothing added.
TEST(DemoCommand, RefusesASiteThatHoldsRecordsUnlessForced) {
    const struct {
        const char* first;
        bool refused;
        const char* held;
    } cases[] = {
        {"--software 3 --articles 0", true, "3 software records and 0 articles"},
        {"--software 0 --articles 2", true, "0 software records and 2 articles"},
        {"--software 0 --articles 0", false, ""},  // categories, ads and servers only: still a new site
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        ASSERT_EQ(demo(dir, c.first).status, 0) << c.first;
        const std::string before = records(dir);
        const Outcome again = demo(dir, "--software 2 --articles 2");
        if (c.refused) {
            EXPECT_EQ(again.status, 1) << c.first;
            EXPECT_TRUE(again.err.find(std::string("already holds ") + c.held) != std::string::npos) << again.err;
            EXPECT_TRUE(again.err.find("--force") != std::string::npos) << again.err;
            EXPECT_EQ(records(dir), before) << c.first;
        } else {
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(records(dir), "2+2");
        }
    }
}

TEST(DemoCommand, ForceAddsToASiteWithRecords) {
    testing_support::TempDir dir;
    ASSERT_EQ(demo(dir, "--software 3 --articles 2").status, 0);
    const Outcome forced = demo(dir, "--software 3 --articles 2 --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(records(dir), "6+4");
}

}  // namespace
