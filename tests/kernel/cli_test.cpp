#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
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
    for (const char* step : {"softinfo: 58 written", "sorting Indate: ", "sorting Hits: ", "latest: done",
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
