#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_host.h"

namespace {
// Runs the orvane command on a site folder of the test; returns what it
// printed (standard output, and standard error too when asked).
struct Outcome {
    std::string out;
    int status = -1;  // the exit status
};
Outcome run_command(const testing_support::TempDir& site, const std::string& args, bool with_errors) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return {"ORVANE_BIN not set", -1};
    const std::string command = std::string(bin) + " " + args + " --site " + (site.path() / "site").string() +
                                (with_errors ? " 2>&1" : " 2>/dev/null");
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) outcome.out += buf.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
std::string run(const testing_support::TempDir& site, const std::string& args, bool with_errors = false) {
    return run_command(site, args, with_errors).out;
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

TEST(OrvaneGenerate, WritesTheDetailPagesInSlices) {
    testing_support::TempDir site;
    EXPECT_NE(run(site, "demo --software 160 --articles 5").find("added 160 software records"), std::string::npos);
    // 160 records take two slices; the demo puts every 50th record in the recycle bin.
    const std::string out = run(site, "generate softinfo --all");
    EXPECT_NE(out.find("softinfo: 156 written"), std::string::npos) << out;
    EXPECT_NE(out.find("4 in the recycle bin left out"), std::string::npos) << out;
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(site.path() / "site/www/Software"))
        files += e.path().extension() == ".html";
    EXPECT_EQ(files, 156u);
    EXPECT_NE(run(site, "generate softinfo --ids 5-1", true).find("softinfo: 0 written"), std::string::npos);
    EXPECT_NE(run(site, "generate softinfo --date 2026-13-40", true).find("你选择的日期不正确"), std::string::npos);
    EXPECT_NE(run(site, "generate softinfo --date yesterday", true).find("usage"), std::string::npos);
}

TEST(OrvaneGenerate, AllWritesTheWholeSoftwareSection) {
    testing_support::TempDir site;
    run(site, "demo --software 60 --articles 10");
    const std::string out = run(site, "generate all");
    for (const char* step : {"softinfo: 58 written", "sorting all orders: ", "latest: done",
                             "commend: done", "hot: done", "index: done", "topjs software: ", "topjs articles: "})
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out;
    EXPECT_EQ(out.find("could not be written"), std::string::npos) << out;
    const auto www = site.path() / "site/www";
    for (const char* file : {"index.html", "Software/Latenew.html", "Software/Commend_1.html", "Software/Hotsoft_1.html",
                             "JS/SoftTop/HotTop.JS", "JS/ArticleTop/HotTop.JS"})
        EXPECT_TRUE(std::filesystem::exists(www / file)) << file;
    std::size_t lists = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(www / "Sorting"))
        lists += e.path().filename() == "Sorting_Name_Desc_1.html";
    EXPECT_GT(lists, 3u);

    std::filesystem::remove_all(www / "Sorting");
    EXPECT_NE(run(site, "generate sorting --ids 2-2 --order Size").find("sorting Size: 1 written"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(www / "Sorting/Catalog2/Sorting_Size_Desc_1.html"));
    EXPECT_NE(run(site, "generate sorting --order Bogus", true).find("usage"), std::string::npos);
    EXPECT_NE(run(site, "generate everything", true).find("usage"), std::string::npos);
}

TEST(OrvaneGenerate, AFileThatCannotBeWrittenFailsTheCommand) {
    testing_support::TempDir site;
    run(site, "demo --software 20 --articles 5");
    const auto www = site.path() / "site/www";
    // A folder where the file should be: it cannot be written, whoever
    // runs the test.
    const struct {
        const char* kind;
        const char* file;
    } cases[] = {
        {"latest", "Software/Latenew.html"},
        {"commend", "Software/Commend_1.html"},
        {"hot", "Software/Hotsoft_1.html"},
        {"topjs", "JS/SoftTop/HotTop.JS"},
        {"index", "index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(www / c.file);
        std::filesystem::create_directories(www / c.file);
        const auto failed = run_command(site, std::string("generate ") + c.kind, true);
        EXPECT_NE(failed.status, 0) << failed.out;
        EXPECT_NE(failed.out.find("could not be written"), std::string::npos) << failed.out;
        EXPECT_NE(failed.out.find(std::string("not written: /") + c.file), std::string::npos) << failed.out;
        EXPECT_EQ(failed.out.find(": done"), std::string::npos) << failed.out;
        std::filesystem::remove(www / c.file);
        const auto done = run_command(site, std::string("generate ") + c.kind, true);
        EXPECT_EQ(done.status, 0) << done.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(www / c.file));
    }
}

TEST(OrvaneGenerate, UpdateRunsWriteEveryOrderAndForgetTheRecycleBin) {
    testing_support::TempDir site;
    // The demo flags every category with records and every software record.
    run(site, "demo --software 60 --articles 5");
    std::filesystem::remove_all(site.path() / "site/www/Sorting");
    std::filesystem::create_directories(site.path() / "site/www/Sorting");
    const std::string sorting = run(site, "generate sorting --update --all-orders");
    EXPECT_NE(sorting.find("sorting all orders: "), std::string::npos) << sorting;
    EXPECT_EQ(sorting.find("sorting all orders: 0 written"), std::string::npos) << sorting;
    std::size_t categories = 0;
    for (const auto& e : std::filesystem::directory_iterator(site.path() / "site/www/Sorting")) {
        ++categories;
        for (const char* order : {"Indate", "Name", "Size", "Hits"})
            EXPECT_TRUE(std::filesystem::exists(e.path() / (std::string("Sorting_") + order + "_Desc_1.html")))
                << e.path() << " " << order;
    }
    EXPECT_GT(categories, 1u);
    EXPECT_NE(run(site, "generate sorting --update --all-orders").find("sorting all orders: 0 written"),
              std::string::npos);

    const std::string first = run(site, "generate softinfo --update");
    EXPECT_NE(first.find("softinfo: 58 written"), std::string::npos) << first;
    EXPECT_NE(first.find("2 in the recycle bin left out"), std::string::npos) << first;
    const std::string second = run(site, "generate softinfo --update");
    EXPECT_NE(second.find("softinfo: 0 written"), std::string::npos) << second;
    EXPECT_EQ(second.find("recycle bin"), std::string::npos) << second;
}
