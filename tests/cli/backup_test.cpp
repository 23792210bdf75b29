// `orvane backup` and `orvane restore`: round trips on both engines and
// across them, a backup taken while the site writes, and archives that must
// be refused (damaged, altered, or naming places outside the site).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/archive.h"
#include "cli/backup_command.h"
#include "cli/db_copy.h"
#include "cli/restore_command.h"
#include "host/database.h"
#include "host/db_pool.h"
#include "host/text.h"
#include "server/site_settings.h"
#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using orvane::cli::ArchiveError;
using orvane::cli::BackupManifest;

// status stays -1 when ORVANE_BIN is unset, when popen fails, or when the process did not exit
// normally.
struct Outcome {
    std::string out;  // standard output and error
    int status = -1;
};

// Runs the command line tool from ORVANE_BIN through the shell and returns its combined output and
// exit code.
Outcome orvane(const std::vector<std::string>& args) {
    const char* bin = std::getenv("ORVANE_BIN");
    if (!bin) return {"ORVANE_BIN not set", -1};
    std::string command = bin;
    // Each argument is single-quoted, and any quote inside it becomes '\'' so the shell cannot
    // split it. For example, it's becomes 'it'\''s'.
    for (const auto& a : args) command += " '" + host::replace_all(a, "'", "'\\''") + "'";
    // With stdin from /dev/null, a prompt reads end of file instead of waiting, and stderr joins
    // stdout in `out`.
    command += " </dev/null 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) outcome.out += buf.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A throw-away database on the test cluster (ORVANE_TEST_PG).
class PgDatabase {
public:
    // Without ORVANE_TEST_PG the object stays empty and tests false. Otherwise it creates a
    // database with a random name on that cluster.
    PgDatabase() {
        const char* admin = std::getenv("ORVANE_TEST_PG");
        if (!admin || !*admin) return;
        admin_ = admin;
        std::random_device rd;
        name_ = "orvane_b" + std::to_string(rd()) + std::to_string(rd() % 1000);
        host::open_postgres(admin_)->execute_script("create database " + name_);
        // The search for the path slash starts after "://", so the scheme's slashes are skipped.
        const auto slash = admin_.find('/', admin_.find("://") + 3);
        const auto query = admin_.find('?', slash);
        uri_ = admin_.substr(0, slash + 1) + name_ + (query == std::string::npos ? "" : admin_.substr(query));
    }
    ~PgDatabase() {
        // "with (force)" ends any sessions still connected, so the drop does not wait on a
        // connection left open by the site.
        if (!name_.empty())
            host::open_postgres(admin_)->execute_script("drop database if exists " + name_ + " with (force)");
    }
    // True only once a database was created and its URI built.
    explicit operator bool() const { return !uri_.empty(); }
    const std::string& uri() const { return uri_; }

private:
    std::string admin_, name_, uri_;
};

std::unique_ptr<host::DbSession> site_database(const fs::path& site) {
    // The site's own saved settings pick the database, so a site moved to PostgreSQL is opened
    // there.
    const auto settings = server::SiteSettings::load(server::SiteLayout{site});
    return host::open_session(settings.connection, site.string());
}

// Every copied table's rows in a comparable text form, sorted.
std::map<std::string, std::vector<std::string>> contents(host::DbSession& db) {
    // Keys are lower-cased table names, so the two engines compare even when they report names in
    // different case.
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& table : orvane::cli::copied_tables(db)) {
        std::string columns;
        for (const auto& c : db.columns(table)) columns += (columns.empty() ? "" : ", ") + db.quote_name(c.name);
        auto& rows = all[host::lower(table)];
        for (const auto& row : db.execute("select " + columns + " from " + db.quote_name(table), {}).rows) {
            std::string line;
            for (const auto& v : row)
                line += (v.is_null()                             ? "<null>"
                         : v.type() == host::Variant::Type::Date ? v.to_date().full_text()
                                                                 : v.text()) +
                        "|";
            rows.push_back(line);
        }
        // The select has no order, so rows are sorted before comparing.
        std::sort(rows.begin(), rows.end());
    }
    return all;
}

// The web root as relative path -> bytes (links as "-> target").
std::map<std::string, std::string> tree(const fs::path& www) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(www); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), www).generic_string();
        // Links are recorded by their target rather than followed, so a changed link shows as a
        // difference. Folders themselves are not listed.
        if (it->is_symlink())
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[name] = testing_support::file_bytes(it->path());
    }
    return files;
}

// Case-insensitive lookup; -1 when the manifest does not name the table.
long long rows_in(const BackupManifest& manifest, std::string_view table) {
    for (const auto& [name, rows] : manifest.tables)
        if (host::iequals(name, table)) return rows;
    return -1;
}

// A small demo site on SQLite, made once; each test works on copies.
class Backup : public ::testing::Test {
protected:
    // The demo site is built once per suite through the CLI, with 12 software entries and 10
    // articles. Each test then copies it.
    static void SetUpTestSuite() {
        demo_ = new testing_support::TempDir;
        const auto made = orvane({"demo", "--software", "12", "--articles", "10", "--site", demo_site().string()});
        ASSERT_EQ(made.status, 0) << made.out;
    }
    // demo_ is a raw pointer created in SetUpTestSuite and freed here.
    static void TearDownTestSuite() { delete demo_; }
    static fs::path demo_site() { return demo_->path() / "site"; }

    // A copy of the demo site; on PostgreSQL when `pg` is given.
    fs::path site_copy(const std::string& name, const PgDatabase* pg = nullptr) {
        const fs::path site = dir_.path() / name;
        // copy_symlinks keeps links as links in the copy; a later test checks www/admin/Editor is
        // still one.
        fs::copy(demo_site(), site, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        if (pg) {
            // `db copy` moves the copy's data onto the given PostgreSQL database and points the
            // site at it.
            const auto moved = orvane({"db", "copy", "--site", site.string(), "--to", pg->uri()});
            EXPECT_EQ(moved.status, 0) << moved.out;
        }
        return site;
    }

    // Per-test temporary folder that holds every site, archive and target of that test.
    testing_support::TempDir dir_;
    static inline testing_support::TempDir* demo_ = nullptr;
};

struct Trip {
    // name becomes the test name suffix in the instantiation.
    const char* name;
    bool from_postgres, onto_postgres;
};

class BackupRoundTrip : public Backup, public ::testing::WithParamInterface<Trip> {};

// The restored site holds the same data and writes the same web root.
TEST_P(BackupRoundTrip, RestoresTheSameSite) {
    const Trip trip = GetParam();
    // Both databases come from the same variable, so checking one decides whether PostgreSQL is
    // available at all.
    PgDatabase source_pg, target_pg;
    if ((trip.from_postgres || trip.onto_postgres) && !source_pg)
        GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run";
    const fs::path original = site_copy("original", trip.from_postgres ? &source_pg : nullptr);
    const fs::path restored = dir_.path() / "restored", archive = dir_.path() / "site.tar.gz";

    const auto generated = orvane({"generate", "all", "--jobs", "2", "--site", original.string()});
    ASSERT_EQ(generated.status, 0) << generated.out;
    // --no-pages leaves generated pages out of the archive; the restored site regenerates them
    // below.
    const auto backup = orvane({"backup", "--site", original.string(), "--to", archive.string(), "--no-pages"});
    ASSERT_EQ(backup.status, 0) << backup.out;
    EXPECT_TRUE(has(backup.out, "generated pages left out")) << backup.out;
    // The archive must be readable and writable by its owner alone (mode 0600).
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::vector<std::string> args = {"restore", archive.string(), "--site", restored.string()};
    // --db restores onto that database instead of the SQLite default.
    if (trip.onto_postgres) args.insert(args.end(), {"--db", target_pg.uri()});
    const auto restore = orvane(args);
    ASSERT_EQ(restore.status, 0) << restore.out;
    EXPECT_TRUE(has(restore.out, "run `orvane generate all --site " + restored.string())) << restore.out;

    const auto settings = server::SiteSettings::load(server::SiteLayout{restored});
    // A SQLite restore is written with the relative connection sqlite:data/site.db. sql_flavour is
    // 1 on PostgreSQL and 0 on SQLite.
    EXPECT_EQ(settings.connection, trip.onto_postgres ? target_pg.uri() : "sqlite:data/site.db");
    EXPECT_EQ(settings.sql_flavour, trip.onto_postgres ? 1 : 0);
    EXPECT_EQ(testing_support::file_bytes(restored / "data/secret"),
              testing_support::file_bytes(original / "data/secret"));
    EXPECT_EQ(contents(*site_database(restored)), contents(*site_database(original)));

    const auto regenerated = orvane({"generate", "all", "--jobs", "2", "--site", restored.string()});
    ASSERT_EQ(regenerated.status, 0) << regenerated.out;
    const auto written = tree(original / "www"), rewritten = tree(restored / "www");
    // Guards against comparing two nearly empty web roots.
    EXPECT_GT(written.size(), 300u);
    EXPECT_EQ(rewritten.size(), written.size());
    // Every file written from the original data must be written again, byte for byte, from the
    // restored data.
    for (const auto& [name, bytes] : written) {
        const auto it = rewritten.find(name);
        if (it == rewritten.end())
            ADD_FAILURE() << name << " is missing";
        else
            EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
}

// The four combinations of source and target engine.
INSTANTIATE_TEST_SUITE_P(Engines, BackupRoundTrip,
                         ::testing::Values(Trip{"SqliteToSqlite", false, false}, Trip{"SqliteToPostgres", false, true},
                                           Trip{"PostgresToSqlite", true, false},
                                           Trip{"PostgresToPostgres", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class BackupWhileWriting : public Backup, public ::testing::WithParamInterface<bool> {};

// Rows written in pairs (one transaction) while the backup runs: the archive
// holds whole pairs, and the counts its manifest names are its database's.
TEST_P(BackupWhileWriting, TheArchiveIsOneSnapshot) {
    PgDatabase pg;
    if (GetParam() && !pg) GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run";
    const fs::path site = site_copy("site", GetParam() ? &pg : nullptr);
    const server::SiteLayout layout{site};
    long long links_before = 0, messages_before = 0;
    {
        auto db = site_database(site);
        links_before = db->execute("select count(*) from OV_Link", {}).rows[0][0].to_long();
        messages_before = db->execute("select count(*) from OV_Message", {}).rows[0][0].to_long();
    }
    // Shared with the writer thread: stop ends its loop, and pairs counts committed transactions.
    std::atomic<bool> stop = false;
    std::atomic<long> pairs = 0;
    std::thread writer([&] {
        auto db = site_database(site);
        while (!stop) {
            // Both inserts share one transaction, so a consistent snapshot always holds the same
            // number of new rows in both tables.
            host::SessionTransaction transaction(*db);
            const host::Variant name[] = {host::Variant("link " + std::to_string(pairs.load()))};
            db->execute("insert into OV_Link (Linkname) values (?)", name);
            db->execute("insert into OV_Message (title) values (?)", name);
            transaction.commit();
            ++pairs;
        }
    });
    while (pairs < 20) std::this_thread::yield();
    const fs::path archive = dir_.path() / "busy.tar.gz";
    orvane::cli::BackupSummary summary;
    // The backup is made in-process to read its manifest directly; no pages are included.
    EXPECT_NO_THROW(summary = orvane::cli::make_backup(layout, archive, {.pages = false}));
    const long during = pairs;
    while (pairs < during + 20) std::this_thread::yield();
    stop = true;
    writer.join();

    const auto& manifest = summary.manifest;
    // New rows the archive holds: at least the 20 committed before the backup, equal in both
    // tables, and fewer than all pairs written.
    const long long links = rows_in(manifest, "OV_Link") - links_before;
    EXPECT_GE(links, 20);
    EXPECT_EQ(rows_in(manifest, "OV_Message") - messages_before, links);
    EXPECT_LT(links, pairs.load());

    // Restoring checks the database against the manifest's counts.
    const fs::path restored = dir_.path() / "restored";
    EXPECT_NO_THROW(orvane::cli::restore_backup(archive, server::SiteLayout{restored}, {}));
    auto db = site_database(restored);
    for (const auto& [table, rows] : manifest.tables)
        EXPECT_EQ(db->execute("select count(*) from " + db->quote_name(table), {}).rows[0][0].to_long(), rows) << table;
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupWhileWriting, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Postgres" : "Sqlite"); });

// --- archives that must be refused --------------------------------------

// A tar member as raw bytes: any name, type and link, checked by nothing.
std::string raw_member(const std::string& name, char type, const std::string& body, const std::string& link = "") {
    std::string header(512, '\0');
    std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(&header[100], 8, "%07o", 0644);
    std::snprintf(&header[108], 8, "%07o", 0);
    std::snprintf(&header[116], 8, "%07o", 0);
    std::snprintf(&header[124], 12, "%011o", static_cast<unsigned>(body.size()));
    std::snprintf(&header[136], 12, "%011o", 0);
    header[156] = type;
    std::memcpy(&header[157], link.data(), std::min<std::size_t>(link.size(), 100));
    std::memcpy(&header[257], "ustar", 6);
    std::memcpy(&header[263], "00", 2);
    // Tar sums the header with its checksum field read as eight spaces, so the field is filled
    // with spaces before summing.
    std::memset(&header[148], ' ', 8);
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    // Six octal digits and a NUL, with the eighth byte left as a space.
    std::snprintf(&header[148], 8, "%06o", sum);
    std::string padded = body;
    // The body is padded to whole 512-byte blocks. For example, a 1-byte body takes 512 bytes, a
    // 513-byte body 1024, and an empty body none.
    padded.resize((body.size() + 511) / 512 * 512, '\0');
    return header + padded;
}

void gzip_to(const fs::path& file, const std::string& bytes) {
    gzFile gz = gzopen(file.c_str(), "wb");
    ASSERT_TRUE(gz);
    // The callers append 1024 zero bytes, the two empty blocks that end a tar archive.
    ASSERT_EQ(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(gz);
}

struct Member {
    std::string name;
    bool folder;
    std::string bytes;
};

std::vector<Member> members_of(const fs::path& archive) {
    std::vector<Member> members;
    orvane::cli::ArchiveReader reader(archive);
    while (auto m = reader.next()) {
        std::string bytes;
        // Folders carry no bytes, so only files are read.
        if (!m->folder) reader.read([&](std::string_view piece) { bytes += piece; });
        members.push_back({m->name, m->folder, std::move(bytes)});
    }
    return members;
}

// The same archive written again, after `change` had its way with the members.
void rewrite(const fs::path& from, const fs::path& to, const std::function<void(std::vector<Member>&)>& change) {
    auto members = members_of(from);
    change(members);
    orvane::cli::ArchiveWriter writer(to);
    for (const auto& m : members)
        if (m.folder)
            writer.add_folder(m.name, 0);
        else
            writer.add_bytes(m.name, m.bytes, 0);
    writer.finish();
}

Member& member_named(std::vector<Member>& members, const std::string& name) {
    for (auto& m : members)
        if (m.name == name) return m;
    // Throwing here fails the test whose archive lacked the expected member.
    throw std::runtime_error("no member " + name);
}

// Names of every length ustar takes (split at a "/", or in a pax record)
// and contents of every size come back as they went in.
TEST(Archive, MembersComeBackAsTheyWentIn) {
    testing_support::TempDir dir;
    // 4+60+1+60+1+30 = 156 characters, too long for the 100-byte name field, so the name must be
    // split at a slash.
    const std::string deep = "www/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(30, 'c');
    std::string binary(70000, '\0');
    // A 70000-byte pattern that includes zero bytes and spans many blocks.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 31 % 256);
    const std::vector<Member> members = {
        {"www", true, ""},
        {"www/empty.txt", false, ""},
        {"www/" + std::string(96, 'n'), false, "exactly one hundred"},
        {deep, false, "split at a slash"},
        {"www/" + std::string(250, 'x') + ".html", false, "a pax name"},
        {"www/页面/中文.html", false, "utf-8 name"},
        {"data/site.db", false, binary},
    };
    const fs::path file = dir.path() / "a.tar.gz";
    std::vector<std::string> sums;
    {
        orvane::cli::ArchiveWriter writer(file);
        for (const auto& m : members) {
            if (m.folder) writer.add_folder(m.name, 0);
            // add_bytes returns the member's check sum. Folders push an empty entry, so sums stays
            // aligned with members.
            sums.push_back(m.folder ? "" : writer.add_bytes(m.name, m.bytes, 1797244200));
        }
        EXPECT_FALSE(fs::exists(file));  // nothing under its name before the end
        writer.finish();
    }
    std::size_t i = 0;
    orvane::cli::ArchiveReader reader(file);
    while (auto m = reader.next()) {
        ASSERT_LT(i, members.size());
        EXPECT_EQ(m->name, members[i].name);
        EXPECT_EQ(m->folder, members[i].folder);
        std::string bytes;
        // read passes the contents in pieces and returns their check sum, which must match the one
        // given when writing.
        const std::string sum = m->folder ? "" : reader.read([&](std::string_view piece) { bytes += piece; });
        EXPECT_TRUE(bytes == members[i].bytes) << m->name;
        EXPECT_EQ(sum, sums[i]) << m->name;
        ++i;
    }
    EXPECT_EQ(i, members.size());
    // The check sum is the lowercase hex SHA-256 of the contents.
    EXPECT_EQ(sums[1], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");  // SHA-256 of nothing
    // Each name is refused: a parent step, an absolute path, an empty or "." or ".." segment, a
    // backslash, a trailing slash, an empty name, or a newline.
    for (const char* name : {"../x", "/x", "a//b", "a/./b", "a/../b", "a\\b", "a/", "", "a\nb"})
        EXPECT_FALSE(orvane::cli::safe_member_name(name)) << name;
}

TEST_F(Backup, DamagedAlteredOrEscapingArchivesAreRefused) {
    const fs::path site = site_copy("site");
    const fs::path good = dir_.path() / "good.tar.gz";
    orvane::cli::make_backup(server::SiteLayout{site}, good, {.pages = false});
    const std::string bytes = testing_support::file_bytes(good);
    // The manifest member's name, as a string for comparing with member names.
    const std::string manifest = BackupManifest::kName.data();

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    } cases[] = {
        {"flipped byte",
         [&](const fs::path& f) {
             std::string b = bytes;
             // Flips one bit in the middle of the compressed data.
             b[b.size() / 2] ^= 0x20;
             testing_support::write_bytes(f, b);
         },
         "is damaged"},
        {"cut in half", [&](const fs::path& f) { testing_support::write_bytes(f, bytes.substr(0, bytes.size() / 2)); },
         "is damaged"},
        {"gzip trailer cut",
         [&](const fs::path& f) { testing_support::write_bytes(f, bytes.substr(0, bytes.size() - 4)); }, "is damaged"},
        {"not compressed", [&](const fs::path& f) { testing_support::write_bytes(f, "just some text\n"); },
         "not gzip-compressed"},
        {"file changed, manifest kept",
         [&](const fs::path& f) {
             // The member changes while the manifest keeps its old check sum.
             rewrite(good, f, [](auto& m) { member_named(m, "data/site.conf").bytes += "debug = 1\n"; });
         },
         "data/site.conf does not match its check sum"},
        {"database changed, manifest kept",
         [&](const fs::path& f) {
             // Changes one bit at byte 2000 of the database file.
             rewrite(good, f, [](auto& m) { member_named(m, "data/site.db").bytes[2000] ^= 1; });
         },
         "data/site.db does not match its check sum"},
        {"member left out",
         [&](const fs::path& f) {
             rewrite(good, f, [](auto& m) { std::erase_if(m, [](auto& x) { return x.name == "data/secret"; }); });
         },
         "member data/secret is missing"},
        {"member added",
         [&](const fs::path& f) {
             // Added before the manifest, which does not list it.
             rewrite(good, f, [](auto& m) { m.insert(m.begin(), Member{"www/added.html", false, "<p>hi"}); });
         },
         "members its manifest does not list"},
        {"member after the manifest",
         [&](const fs::path& f) {
             // Appended after the manifest member.
             rewrite(good, f, [](auto& m) { m.push_back(Member{"www/late.html", false, "x"}); });
         },
         "members follow the manifest"},
        {"manifest names a place outside www",
         [&](const fs::path& f) {
             // The manifest lists the added folder, so the refusal must rest on where it points,
             // not on the listing.
             rewrite(good, f, [&](auto& m) {
                 m.insert(m.begin(), Member{"data/logs", true, ""});
                 member_named(m, manifest).bytes += "folder data/logs\n";
             });
         },
         "data/logs, which a backup does not restore"},
        {"parent folder",
         [&](const fs::path& f) { gzip_to(f, raw_member("../evil", '0', "x") + std::string(1024, 0)); },
         "would leave the site folder"},
        {"parent folder inside",
         [&](const fs::path& f) { gzip_to(f, raw_member("www/../../evil", '0', "x") + std::string(1024, 0)); },
         "would leave the site folder"},
        {"absolute path",
         [&](const fs::path& f) {
             // The absolute path lies under dir_, so the check for dir_/evil below would see an
             // escape.
             gzip_to(f, raw_member((dir_.path() / "evil").string(), '0', "x") + std::string(1024, 0));
         },
         "would leave the site folder"},
        {"symbolic link",
         [&](const fs::path& f) { gzip_to(f, raw_member("www/evil", '2', "", "/etc/passwd") + std::string(1024, 0)); },
         "is a link or a special file"},
        {"hard link",
         [&](const fs::path& f) { gzip_to(f, raw_member("www/evil", '1', "", "/etc/passwd") + std::string(1024, 0)); },
         "is a link or a special file"},
        {"bad header sum",
         [&](const fs::path& f) {
             std::string raw = raw_member("www/a.html", '0', "x");
             // Changing the name after the checksum was written makes the header sum wrong.
             raw[0] = 'b';
             gzip_to(f, raw + std::string(1024, 0));
         },
         "does not check out"},
    };
    // Each case writes to the same archive and target paths, and the archive is removed at the end
    // of the loop.
    for (const auto& c : cases) {
        const fs::path archive = dir_.path() / "bad.tar.gz", target = dir_.path() / "target";
        c.make(archive);
        try {
            orvane::cli::restore_backup(archive, server::SiteLayout{target}, {});
            ADD_FAILURE() << c.name << ": restored";
        } catch (const ArchiveError& e) {
            EXPECT_TRUE(has(e.what(), c.says)) << c.name << ": " << e.what();
        }
        // A refused restore must leave no target folder and write nothing outside it.
        EXPECT_FALSE(fs::exists(target)) << c.name;
        EXPECT_FALSE(fs::exists(dir_.path() / "evil")) << c.name;
        fs::remove(archive);
    }

    // The command says so, and exits with a failure.
    testing_support::write_bytes(dir_.path() / "cut.tar.gz", bytes.substr(0, bytes.size() - 100));
    const fs::path target = dir_.path() / "target";
    const auto run = orvane({"restore", (dir_.path() / "cut.tar.gz").string(), "--site", target.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.out, "is damaged")) << run.out;
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Backup, RefusesToOverwriteASiteUnlessToldTo) {
    const fs::path site = site_copy("site"), archive = dir_.path() / "site.tar.gz";
    orvane::cli::make_backup(server::SiteLayout{site}, archive);
    const fs::path target = site_copy("target");
    // Deleting rows and adding a file makes the target differ from the archive, so replacing it is
    // visible.
    site_database(target)->execute_script("delete from OV_Link");
    testing_support::write_bytes(target / "www/mine.html", "only in the target");

    const auto refused = orvane({"restore", archive.string(), "--site", target.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.out, "is not empty; nothing was restored")) << refused.out;
    // Refused without --replace, the target keeps its own file.
    EXPECT_TRUE(fs::exists(target / "www/mine.html"));

    const auto replaced = orvane({"restore", archive.string(), "--site", target.string(), "--replace"});
    ASSERT_EQ(replaced.status, 0) << replaced.out;
    EXPECT_TRUE(has(replaced.out, "next: `orvane serve --site")) << replaced.out;
    EXPECT_FALSE(fs::exists(target / "www/mine.html"));
    EXPECT_EQ(contents(*site_database(target)), contents(*site_database(site)));
    // Links in the archive come back as links.
    EXPECT_TRUE(fs::is_symlink(target / "www/admin/Editor"));
    // No temporary ".restore-" folder may remain beside the replaced site.
    for (const auto& e : fs::directory_iterator(target))
        EXPECT_FALSE(e.path().filename().string().starts_with(".restore-")) << e.path();
}

// An archive of an older schema is brought up to date on restore.
TEST_F(Backup, AnOlderArchiveIsMigrated) {
    const fs::path site = site_copy("site"), archive = dir_.path() / "site.tar.gz",
                   older = dir_.path() / "older.tar.gz";
    orvane::cli::make_backup(server::SiteLayout{site}, archive, {.pages = false});
    // The same archive with a database of one schema version back, made by
    // the scripts up to it, and a manifest that says so.
    const auto& scripts = host::schema_scripts(host::DbEngine::Sqlite);
    const fs::path db_file = dir_.path() / "older.db";
    BackupManifest manifest;
    {
        auto db = host::open_sqlite(db_file.string());
        // i + 1 < size runs every script but the last, giving a database one version back.
        for (std::size_t i = 0; i + 1 < scripts.size(); ++i) db->execute_script(scripts[i]);
        // Leaves WAL mode, so the whole database is in this one file before its bytes are copied.
        db->execute_script("pragma journal_mode=DELETE");
        manifest.schema = host::schema_version(*db);
        for (const auto& table : orvane::cli::copied_tables(*db))
            manifest.tables.emplace_back(
                table, db->execute("select count(*) from " + db->quote_name(table), {}).rows[0][0].to_long());
    }
    // The schema version equals the number of scripts run.
    ASSERT_EQ(manifest.schema, scripts.size() - 1);
    rewrite(archive, older, [&](std::vector<Member>& members) {
        member_named(members, "data/site.db").bytes = testing_support::file_bytes(db_file);
        for (const auto& m : members) {
            // The manifest cannot hold its own sum, so it is left out of its member list.
            if (m.name == BackupManifest::kName) continue;
            orvane::cli::Sha256 sum;
            sum.add(m.bytes);
            manifest.members.push_back({m.name, m.folder, m.folder ? 0 : m.bytes.size(), m.folder ? "" : sum.hex()});
        }
        // The manifest is replaced, so its sums and counts match the older database.
        member_named(members, BackupManifest::kName.data()).bytes = manifest.text();
    });
    const fs::path target = dir_.path() / "target";
    const auto run = orvane({"restore", older.string(), "--site", target.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    // The restore must report migrating from the older version to the current one.
    EXPECT_TRUE(
        has(run.out, "schema version " + std::to_string(scripts.size() - 1) + " -> " + std::to_string(scripts.size())))
        << run.out;
    EXPECT_EQ(host::schema_version(*site_database(target)), scripts.size());
}

TEST_F(Backup, AFailedBackupLeavesNoFile) {
    const fs::path site = site_copy("site");
    auto settings = server::SiteSettings::load(server::SiteLayout{site});
    const fs::path out = dir_.path() / "out";
    fs::create_directories(out);

    // An archive path below the site's web root is refused.
    const auto inside = orvane({"backup", "--site", site.string(), "--to", (site / "www/site.tar.gz").string()});
    EXPECT_EQ(inside.status, 1);
    EXPECT_TRUE(has(inside.out, "below the web root")) << inside.out;

    // Pointing the site at a database file that does not exist makes the backup fail partway.
    settings.connection = "sqlite:data/missing.db";
    settings.save(server::SiteLayout{site});
    const auto missing = orvane({"backup", "--site", site.string(), "--to", (out / "site.tar.gz").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.out, "no backup was written")) << missing.out;
    // The failed backup must leave no file, whole or partial, in the output folder.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(site / "www/site.tar.gz"));
    // Nor any ".backup-" temporary file in the site's data folder.
    for (const auto& e : fs::directory_iterator(site / "data"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".backup-")) << e.path();
}

}  // namespace
