#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/database.h"
#include "site/generate_steps.h"
#include "support/file_bytes.h"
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
    // Without ORVANE_BIN every test sees this text as output and fails its expectations instead of
    // running some other program.
    if (!bin) return {"ORVANE_BIN not set", -1};
    // Builds one shell line: the binary, the arguments, then --site naming the site subfolder.
    // Standard error is merged into the output when with_errors is set and discarded otherwise.
    const std::string command = std::string(bin) + " " + args + " --site " + (site.path() / "site").string() +
                                (with_errors ? " 2>&1" : " 2>/dev/null");
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) outcome.out += buf.data();
    const int status = pclose(pipe);
    // pclose gives the wait status; only a normal exit yields an exit code, and a signal gives -1,
    // like a failed start.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
std::string run(const testing_support::TempDir& site, const std::string& args, bool with_errors = false) {
    return run_command(site, args, with_errors).out;
}

// The same with standard error and the exit code, for a command that must not wait for input.
Outcome run_status(const testing_support::TempDir& site, const std::string& args) {
    // Standard input comes from /dev/null, so a command that prompts reads end of file at once
    // instead of blocking the test.
    return run_command(site, args + " </dev/null", true);
}
}  // namespace

TEST(OrvaneCall, CallsAMemberInAnInMemoryRequest) {
    testing_support::TempDir site;
    // ScriptName is the last part of PATH_INFO in lower case.
    EXPECT_EQ(run(site, "call OrvaneAsp.DownLoad_Cls ScriptName --server-var PATH_INFO=/x/Admin_Main.asp"),
              "admin_main.asp\n");
    // checkStr doubles single quotes.
    EXPECT_EQ(run(site, "call OrvaneAsp.DownLoad_Cls checkStr \"it's\""), "it''s\n");
    EXPECT_EQ(run(site, "call OrvaneAsp.MD5Encode MD5 abc"), "3cd24fb0d6963f7d\n");
    // An unknown class reports error 429 on standard error, hence with_errors.
    EXPECT_NE(run(site, "call OrvaneAsp.Missing X", true).find("error 429"), std::string::npos);
}

TEST(OrvaneGenerate, WritesTheDetailPagesInSlices) {
    testing_support::TempDir site;
    EXPECT_NE(run(site, "demo --software 160 --articles 5").find("added 160 software records"), std::string::npos);
    // 160 records take two slices; the demo puts every 50th record in the recycle bin.
    const std::string out = run(site, "generate softinfo --all");
    // 156 written plus 4 left out account for all 160 records.
    EXPECT_NE(out.find("softinfo: 156 written"), std::string::npos) << out;
    EXPECT_NE(out.find("4 in the recycle bin left out"), std::string::npos) << out;
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(site.path() / "site/www/Software"))
        files += e.path().extension() == ".html";
    EXPECT_EQ(files, 156u);
    // Bad ranges and dates are reported on standard error. An impossible date gets the site's own
    // message, while a value that is not a date at all falls back to the usage text.
    EXPECT_NE(run(site, "generate softinfo --ids 5-1", true).find("--ids: 5-1 starts above its end"), std::string::npos);
    EXPECT_NE(run(site, "generate softinfo --date 2026-13-40", true).find("你选择的日期不正确"), std::string::npos);
    EXPECT_NE(run(site, "generate softinfo --date yesterday", true).find("usage"), std::string::npos);
}

TEST(OrvaneGenerate, AllWritesTheWholeSoftwareSection) {
    testing_support::TempDir site;
    run(site, "demo --software 60 --articles 10");
    const std::string out = run(site, "generate all");
    // 58 of the 60 records are written, two being in the recycle bin; every other step must report
    // itself, and none may fail.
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
    // The name-descending first page exists in more than three category folders.
    EXPECT_GT(lists, 3u);

    std::filesystem::remove_all(www / "Sorting");
    // --ids 2-2 limits the list run to category 2 and --order to one sort order, so exactly one
    // page is written.
    EXPECT_NE(run(site, "generate sorting --ids 2-2 --order Size").find("sorting Size: 1 written"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(www / "Sorting/Catalog2/Sorting_Size_Desc_1.html"));
    // An unknown order or kind prints usage.
    EXPECT_NE(run(site, "generate sorting --order Bogus", true).find("usage"), std::string::npos);
    EXPECT_NE(run(site, "generate everything", true).find("usage"), std::string::npos);
}

TEST(GenerateSteps, AWholeRunIsCutIntoRangesOfAboutEqualCount) {
    using Ranges = std::vector<std::pair<long, long>>;
    const std::vector<long> ids = {1, 2, 5, 9, 10, 11, 40};
    // Ids are cut into the asked number of runs of about equal count, each spanning its first to
    // last id. Seven ids into 3 gives counts 2, 2 and 3, so {1,2}, {5,9} and {10,40}; one run
    // spans them all.
    EXPECT_EQ(site::id_ranges(ids, 1), (Ranges{{1, 40}}));
    EXPECT_EQ(site::id_ranges(ids, 3), (Ranges{{1, 2}, {5, 9}, {10, 40}}));
    // Asking for more runs than there are ids yields one run per id, and no ids yield none.
    EXPECT_EQ(site::id_ranges(ids, 20).size(), ids.size());
    EXPECT_TRUE(site::id_ranges({}, 4).empty());

    // A record run takes its range in the address, a category run in the form.
    const auto records = site::steps_for("softinfo", {"--all"}).at(0);
    // The first step of a softinfo plan is a record run, and id_range_step writes the range into
    // its query as StartID and EndID.
    const auto part = site::id_range_step(records, 3, 9);
    EXPECT_EQ(part.query, "action=Create&type=seid&StartID=3&EndID=9");
    EXPECT_FALSE(part.whole);
    const auto lists = site::steps_for("listing", {"--all-orders"}).at(0);
    EXPECT_TRUE(lists.whole);
    const auto list_part = site::id_range_step(lists, 3, 9);
    // A whole list step keeps its own query and carries the range in the form instead.
    EXPECT_EQ(list_part.query, "action=Create&order=All&seid=1");
    EXPECT_EQ(list_part.form, "StartID=3&EndID=9");
    // Runs of flagged records are never cut: each part would re-select.
    EXPECT_FALSE(site::steps_for("softinfo", {"--update"}).at(0).whole);
    EXPECT_FALSE(site::steps_for("sorting", {"--update"}).at(0).whole);
}

// `generate changed` writes every output that is missing on disk, whatever
// the marks say, and an output that could not be written is written again
// by the next run, not forgotten.
TEST(OrvaneGenerate, ChangedWritesWhatIsMissingAndWhatFailedLastTime) {
    namespace fs = std::filesystem;
    testing_support::TempDir site;
    run(site, "demo --software 30 --articles 10");
    run(site, "generate all");
    // Right after a full run nothing is marked or missing.
    EXPECT_NE(run(site, "generate changed").find("nothing has changed"), std::string::npos);

    const auto www = site.path() / "site/www";
    const char* gone[] = {"index.html", "Software/Commend_1.html", "Article/Index.html",
                          "Sorting/Catalog2/Sorting_Name_Desc_1.html", "JS/SoftTop/ThisTop.JS"};
    for (const char* file : gone) fs::remove(www / file);
    // Finds a record page inside a Catalog folder, where detail pages are written, or an empty
    // path if there is none.
    const std::string some_record = [&] {
        for (const auto& e : fs::recursive_directory_iterator(www / "Software"))
            if (e.path().parent_path().filename().string().starts_with("Catalog")) return e.path().string();
        return std::string();
    }();
    fs::remove(some_record);
    // The exit code must be 0 once everything missing has been written back.
    const Outcome restored = run_status(site, "generate changed");
    EXPECT_EQ(restored.status, 0) << restored.out;
    for (const char* file : gone) EXPECT_TRUE(fs::exists(www / file)) << file << "\n" << restored.out;
    EXPECT_TRUE(fs::exists(some_record)) << restored.out;
    EXPECT_NE(run(site, "generate changed").find("nothing has changed"), std::string::npos);

    // A page that cannot be written (a folder stands in its place) fails the
    // run; once it can be, the next run writes that output again.
    {
        auto db = host::open_sqlite((site.path() / "site/data/site.db").string());
        // Marks the settings input stale, so the next changed run reaches pages that depend on
        // settings, Hotsoft_1.html among them.
        db->execute("insert into OV_StaleInput (input, detail) values ('settings', '')");
    }
    fs::remove(www / "Software/Hotsoft_1.html");
    fs::create_directories(www / "Software/Hotsoft_1.html");
    const Outcome failed = run_status(site, "generate changed");
    // A page that cannot be written fails the run with exit status 1.
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("could not be written"), std::string::npos) << failed.out;
    fs::remove_all(www / "Software/Hotsoft_1.html");
    // A regular file with stale content takes the page's place; the next run must overwrite it,
    // showing that the failed output was remembered.
    std::ofstream(www / "Software/Hotsoft_1.html") << "stale";
    const std::string again = run(site, "generate changed");
    EXPECT_NE(again.find("hot: done"), std::string::npos) << again;
    // Only the hot step, which failed, runs again; the record pages written in the failed run are
    // not repeated.
    EXPECT_EQ(again.find("softinfo"), std::string::npos) << "only what failed runs again\n" << again;
    EXPECT_NE(testing_support::file_bytes(www / "Software/Hotsoft_1.html"), "stale");
    EXPECT_NE(run(site, "generate changed").find("nothing has changed"), std::string::npos);
}

// A record changed reaches its own page, the pages whose related boxes
// list its title, its category's lists and the site-wide lists; one of
// which only the text changed, not the related boxes nor the top lists.
// Neither reaches the other pages of the site.
TEST(OrvaneGenerate, ChangedWritesOnlyWhatAnEditReaches) {
    testing_support::TempDir site;
    run(site, "demo --software 40 --articles 10 --seed 3");
    run(site, "generate all");
    const auto edit = [&](int flag) {
        // Opens the site's SQLite file directly, outside the program, to set record 7's isUpdate
        // to flag and its category's isUpdate to 2.
        auto db = host::open_sqlite((site.path() / "site/data/site.db").string());
        // What the record form marks for an edit that keeps the record's place in its lists.
        db->execute("update OV_SoftInfo set content = 'edited', isUpdate = " + std::to_string(flag) + " where softid = 7");
        db->execute("update OV_SoftSort set isUpdate = 2 where sortid = (select sortid from OV_SoftInfo where softid = 7)");
    };
    const auto pages_written = [](const std::string& out) {
        const auto at = out.find("softinfo: ");
        // Reads the count printed after softinfo: and its space, 10 characters in all; -1 when no
        // record step ran.
        return at == std::string::npos ? -1L : std::stol(out.substr(at + 10));
    };
    // A full edit: related boxes and top lists are written as well as the record's own page.
    edit(1);
    const std::string out = run(site, "generate changed");
    for (const char* step : {"sorting all orders: 1 written", "latest: done", "index: done", "articleindex: done",
                             "topjs software"})
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out;
    // More than one page but fewer than ten: the record's own page and those whose related boxes
    // show its title.
    EXPECT_GT(pages_written(out), 1) << "the record shares its title with others\n" << out;
    EXPECT_LT(pages_written(out), 10) << out;
    // Article steps and the other category lists stay quiet.
    for (const char* untouched : {"listing", "article:", "newarticle", "topjs articles"})
        EXPECT_EQ(out.find(untouched), std::string::npos) << untouched << "\n" << out;

    edit(4);  // its text only
    const std::string text = run(site, "generate changed");
    // A text-only edit writes just the record's own page and its category's list, with no top
    // lists.
    EXPECT_EQ(pages_written(text), 1) << text;
    EXPECT_NE(text.find("sorting all orders: 1 written"), std::string::npos) << text;
    EXPECT_EQ(text.find("topjs"), std::string::npos) << text;
}

TEST(OrvaneGenerate, SideBySideWritesWhatOneWorkerWrites) {
    testing_support::TempDir one, many;
    run(one, "demo --software 120 --articles 5");
    // Both folders start from the same demo site, so their outputs can be compared byte for byte.
    std::filesystem::copy(one.path() / "site", many.path() / "site", std::filesystem::copy_options::recursive);
    const std::string alone = run(one, "generate softinfo --all --jobs 1");
    // The parallel folder writes lists before records and the single-worker one after; the order
    // must not change the bytes.
    const std::string parallel = run(many, "generate sorting --all-orders --jobs 3") + run(many, "generate softinfo --all --jobs 3");
    run(one, "generate sorting --all-orders --jobs 1");
    // 120 records less the 3 in the recycle bin.
    EXPECT_NE(alone.find("softinfo: 117 written"), std::string::npos) << alone;
    EXPECT_NE(parallel.find("softinfo: 117 written"), std::string::npos) << parallel;
    EXPECT_NE(parallel.find("3 in the recycle bin left out"), std::string::npos) << parallel;
    std::size_t files = 0;
    const auto www = one.path() / "site/www";
    for (const char* folder : {"Software", "Sorting"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(www / folder)) {
            if (!e.is_regular_file()) continue;
            ++files;
            const auto other = many.path() / "site/www" / std::filesystem::relative(e.path(), www);
            // Each file that the single worker wrote must have the same bytes in the parallel
            // folder.
            EXPECT_EQ(testing_support::file_bytes(e.path()), testing_support::file_bytes(other)) << other;
        }
    EXPECT_GT(files, 130u);
    // Zero workers is rejected with a message naming the flag.
    EXPECT_NE(run(one, "generate all --jobs 0", true).find("--jobs: 0 workers"), std::string::npos);
}

TEST(OrvaneFlags, ABadValueNamesTheFlagAndTheReason) {
    testing_support::TempDir site;
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"serve --listen 127.0.0.1:70000", "--listen: port 70000 is above 65535"},
        {"serve --listen 127.0.0.1:99999999999999999999", "--listen: port 99999999999999999999 is above 65535"},
        {"serve --listen 8080", "--listen: \"8080\" needs the form ADDRESS:PORT"},
        {"serve --listen", "--listen needs a value"},
        {"serve --port 80", "unknown option --port"},
        {"demo --software many", "--software: \"many\" is not a whole number"},
        {"demo --articles -3", "--articles: \"-3\" is not a whole number"},
        {"demo --seed 99999999999", "--seed: 99999999999 is above 4294967295"},
        {"generate softinfo --ids 5-2", "--ids: 5-2 starts above its end"},
        {"generate sorting --ids 9-3", "--ids: 9-3 starts above its end"},
        {"generate softinfo --ids 5", "--ids: \"5\" is not a range of ids"},
        {"passwd admin --password short", "--password: a password needs at least 8 characters"},
        {"passwd", "name one administrator"},
    };
    for (const auto& c : cases) {
        const Outcome out = run_status(site, c.args);
        // Each bad value exits with status 2 and names the flag and reason without the usage text;
        // the large port and seed are echoed in full in the message.
        EXPECT_EQ(out.status, 2) << c.args << "\n" << out.out;
        EXPECT_NE(out.out.find(c.message), std::string::npos) << c.args << "\n" << out.out;
        EXPECT_EQ(out.out.find("usage:"), std::string::npos) << c.args << "\n" << out.out;
    }
    // None of them went on to create the site.
    EXPECT_FALSE(std::filesystem::exists(site.path() / "site"));
}

TEST(OrvaneFlags, HelpListsEveryCommandKindAndOption) {
    testing_support::TempDir site;
    const Outcome help = run_status(site, "--help");
    // --help succeeds and lists every command, kind and option.
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"serve", "generate", "demo", "passwd", "call", "softinfo", "sorting", "index", "latest",
                             "commend", "hot", "topjs", "all", "--listen", "--site", "--db", "--admin-password",
                             "--all", "--update", "--new", "--date", "--ids", "--order", "--all-orders", "--software",
                             "--articles", "--seed", "--password", "--create", "--path", "--query", "--form",
                             "--cookie", "--header", "--server-var", "--session", "--app"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    for (const char* command : {"serve", "generate", "demo", "passwd", "call"}) {
        const Outcome one = run_status(site, std::string(command) + " --help");
        EXPECT_EQ(one.status, 0) << command;
        EXPECT_NE(one.out.find(std::string("usage: orvane ") + command), std::string::npos) << one.out;
    }
    // Help never creates the site folder.
    EXPECT_FALSE(std::filesystem::exists(site.path() / "site"));
}

TEST(OrvanePasswd, ChecksTheAccountBeforeAskingForAPassword) {
    testing_support::TempDir site;
    const Outcome missing = run_status(site, "passwd nobody");
    // A missing account fails with status 1 before any prompt is printed.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("no administrator named nobody"), std::string::npos) << missing.out;
    EXPECT_EQ(missing.out.find("new password:"), std::string::npos) << missing.out;
    // --create adds the account, and a later run without it changes the password; --password
    // supplies the value, so no prompt is needed.
    EXPECT_EQ(run_status(site, "passwd nobody --create --password long-enough").status, 0);
    EXPECT_EQ(run_status(site, "passwd nobody --password longer-still").status, 0);
}

TEST(OrvaneSite, AnAdministratorPasswordForAnExistingSiteIsNotSilentlyIgnored) {
    testing_support::TempDir site;
    const Outcome created = run_status(site, "demo --software 0 --articles 0 --admin-password first-secret");
    // Creating a site takes --admin-password silently; for an existing site the flag is reported
    // as ignored, with a pointer to orvane passwd.
    EXPECT_EQ(created.status, 0);
    EXPECT_EQ(created.out.find("--admin-password is ignored"), std::string::npos) << created.out;
    const Outcome again = run_status(site, "demo --software 0 --articles 0 --admin-password second-secret");
    EXPECT_NE(again.out.find("--admin-password is ignored"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("orvane passwd"), std::string::npos) << again.out;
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
        // Clears whatever is at the path, file or folder, then puts a folder there.
        std::filesystem::remove_all(www / c.file);
        std::filesystem::create_directories(www / c.file);
        const auto failed = run_command(site, std::string("generate ") + c.kind, true);
        EXPECT_NE(failed.status, 0) << failed.out;
        EXPECT_NE(failed.out.find("could not be written"), std::string::npos) << failed.out;
        // The failure names the output path relative to www with a leading slash, and no step
        // reports done.
        EXPECT_NE(failed.out.find(std::string("not written: /") + c.file), std::string::npos) << failed.out;
        EXPECT_EQ(failed.out.find(": done"), std::string::npos) << failed.out;
        std::filesystem::remove(www / c.file);
        // With the folder gone the same kind succeeds and writes a regular file.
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
    // The demo's flags make this write every category in all four orders, so the count must not be
    // 0.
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
    // The first run clears the category flags, so the second writes nothing.
    EXPECT_NE(run(site, "generate sorting --update --all-orders").find("sorting all orders: 0 written"),
              std::string::npos);

    const std::string first = run(site, "generate softinfo --update");
    // 58 of 60 are written and 2 in the recycle bin are left out; the second run finds no flagged
    // records, so it writes none and says nothing of the bin.
    EXPECT_NE(first.find("softinfo: 58 written"), std::string::npos) << first;
    EXPECT_NE(first.find("2 in the recycle bin left out"), std::string::npos) << first;
    const std::string second = run(site, "generate softinfo --update");
    EXPECT_NE(second.find("softinfo: 0 written"), std::string::npos) << second;
    EXPECT_EQ(second.find("recycle bin"), std::string::npos) << second;
}
