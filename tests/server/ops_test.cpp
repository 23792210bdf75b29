// What the tools that run a site read: /healthz, /metrics, the access log
// and its rotation.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "host/database.h"
#include "host/db_pool.h"
#include "host/ip_address.h"
#include "server/access_log.h"
#include "server/raw_client.h"
#include "server/serve_process.h"
#include "server/server_harness.h"
#include "support/db_fixture.h"

namespace testing_server {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The access log lives under the site folder at data/logs/access.log.
std::string access_log(const ServerHarness& site) { return read_file(site.root() / "data" / "logs" / "access.log"); }

// The value of one series in a metrics text ("name{labels}"); -1 when missing.
double sample(const std::string& text, const std::string& series) {
    // Looks for the series at the start of a line followed by a space, so the labels must match
    // exactly. For example, "\norvane_sessions 3\n" gives 3.
    const auto at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    // Skips the newline, the name and the space, then lets strtod parse the number that follows.
    return std::strtod(text.c_str() + at + series.size() + 2, nullptr);
}

// ---- /healthz

class HealthTest : public testing_support::DbTest {};

// Runs once per database engine, using the connection string the fixture provides.
TEST_P(HealthTest, HealthyWhileTheDatabaseAnswers) {
    ServerHarness site("connection = " + connection_string + "\n");
    const HttpReply up = fetch(site.port(), "/healthz");
    EXPECT_EQ(up.status, 200);
    EXPECT_EQ(up.body, "ok\n");
    EXPECT_EQ(up.header("Cache-Control"), "no-store");

    // The database goes away: no pooled connection is left and no new one opens.
    site.site().databases().drop_idle();
    if (GetParam() == host::DbEngine::Sqlite) {
        // A folder put where the SQLite file was means opening the database fails instead of
        // creating a new empty file.
        fs::rename(site.root() / "data" / "site.db", site.root() / "data" / "site.db.gone");
        fs::create_directory(site.root() / "data" / "site.db");
    } else {
        // postgresql:///NAME?host=...
        const auto name_at = connection_string.find('/', connection_string.find("://") + 3) + 1;
        const std::string name = connection_string.substr(name_at, connection_string.find('?') - name_at);
        host::open_postgres(std::getenv("ORVANE_TEST_PG"))->execute_script("drop database " + name + " with (force)");
    }
    const HttpReply down = fetch(site.port(), "/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "database does not answer\n");
    EXPECT_EQ(down.header("Cache-Control"), "no-store");

    // Only the failure is logged.
    site.stop();
    const std::string log = access_log(site);
    EXPECT_EQ(log.find("\"GET /healthz HTTP/1.1\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /healthz HTTP/1.1\" 503"), std::string::npos) << log;
}

ORVANE_ON_BOTH_ENGINES(HealthTest);

TEST(HealthFolderTest, AFolderThatTakesNoFileIsUnhealthy) {
    ServerHarness site;
    ASSERT_EQ(fetch(site.port(), "/healthz").status, 200);
    // A file where the web root was: nothing can be written below it, whoever the test runs as.
    fs::rename(site.www(), site.root() / "www.gone");
    // The file takes www's name, so the health check finds a non-folder where the web root should
    // be.
    std::ofstream(site.www()) << "not a folder";
    const HttpReply down = fetch(site.port(), "/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "site folder www is not writable\n");
}

TEST(HealthFolderTest, OnlyGetAndHead) {
    ServerHarness site;
    RawClient client(site.port());
    client.send(request("HEAD", "/healthz"));
    const HttpReply head = client.read_reply(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // Content-Length 0 lets the same connection read the reply without waiting for a body.
    client.send(request("POST", "/healthz", "Content-Length: 0\r\n"));
    const HttpReply post = client.read_reply();
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.header("Allow"), "GET, HEAD");
}

// ---- /metrics

TEST(MetricsTest, NamesWhatItWatchesAndCountsRequests) {
    ServerHarness site;
    site.write("a.html", "<p>a</p>");
    // One connection: each request is answered (and counted) before the next is read.
    RawClient client(site.port());
    client.send(request("GET", "/metrics"));
    const HttpReply first = client.read_reply();
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(first.header("Cache-Control"), "no-store");
    // Each family must be announced by its own "# TYPE" line.
    for (const char* family :
         {"orvane_http_requests_total counter", "orvane_http_request_duration_seconds histogram",
          "orvane_page_cache_hits_total counter", "orvane_page_cache_misses_total counter",
          "orvane_page_cache_bytes gauge", "orvane_content_cache_items gauge", "orvane_generator_runs_total counter",
          "orvane_generator_requests_total counter", "orvane_pages_written_total counter",
          "orvane_page_write_failures_total counter", "orvane_auto_publish_runs_total counter", "orvane_sessions gauge",
          "orvane_db_pool_idle gauge", "orvane_db_pool_in_use gauge", "orvane_db_pool_waits_total counter",
          "orvane_uptime_seconds gauge", "orvane_build_info gauge"})
        EXPECT_NE(first.body.find(std::string("\n# TYPE ") + family + "\n"), std::string::npos) << family;

    client.send(request("GET", "/a.html"));
    EXPECT_EQ(client.read_reply().status, 200);
    client.send(request("GET", "/missing.html"));
    EXPECT_EQ(client.read_reply().status, 404);
    client.send(request("GET", "/metrics"));
    const HttpReply second = client.read_reply();

    // The request count grows by 3 between the two scrapes: the first scrape and the two static
    // requests. The second scrape is not yet counted when its own body is built.
    const struct {
        std::string series;
        double more;
    } moved[] = {
        {R"(orvane_http_requests_total{kind="static",status="2xx"})", 1},
        {R"(orvane_http_requests_total{kind="static",status="4xx"})", 1},
        {R"(orvane_http_requests_total{kind="other",status="2xx"})", 1},  // the first scrape
        {"orvane_http_request_duration_seconds_count", 3},
        {R"(orvane_http_request_duration_seconds_bucket{le="+Inf"})", 3},
    };
    for (const auto& m : moved) {
        // Requiring the series in the first scrape keeps a missing series (-1 in both) from
        // passing on equal values.
        ASSERT_GE(sample(first.body, m.series), 0) << m.series;
        EXPECT_EQ(sample(second.body, m.series), sample(first.body, m.series) + m.more) << m.series;
    }
}

TEST(MetricsTest, OnlyDirectConnectionsFromListedAddresses) {
    const struct {
        const char* settings;
        const char* headers;
        int status;
    } cases[] = {
        {"", "", 200},
        // Through a proxy (nginx on this machine, say) the connection's address
        // is the proxy's, whoever asked.
        {"", "X-Forwarded-For: 203.0.113.9\r\n", 403},
        {"", "Forwarded: for=203.0.113.9\r\n", 403},
        {"metrics_allow = 10.0.0.0/8, fd00::/8\n", "", 403},
        // A forwarded address never opens them, not even from a trusted proxy.
        {"metrics_allow = 10.0.0.0/8, fd00::/8\n", "X-Forwarded-For: 10.1.2.3\r\n", 403},
        {"metrics_allow =\n", "", 403},
    };
    // Each case starts a fresh site with its settings. /healthz answers 200 in every case, so only
    // /metrics is limited.
    for (const auto& c : cases) {
        ServerHarness site(c.settings);
        EXPECT_EQ(fetch(site.port(), "/metrics", c.headers).status, c.status) << c.settings << c.headers;
        EXPECT_EQ(fetch(site.port(), "/healthz", c.headers).status, 200);
    }
}

// Entries are separated by commas with spaces trimmed and may be single addresses or CIDR ranges.
// An IPv4-mapped IPv6 peer is matched against IPv4 ranges. A malformed entry or an empty list
// matches nothing.
TEST(MetricsTest, AllowListTakesAddressesAndRanges) {
    const struct {
        const char* list;
        const char* peer;
        bool allowed;
    } cases[] = {
        {"127.0.0.1,::1", "127.0.0.1", true},
        {"127.0.0.1,::1", "::1", true},
        {"127.0.0.1,::1", "127.0.0.2", false},
        {"10.0.0.0/8", "10.200.3.4", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"10.0.0.0/8", "::ffff:10.0.0.1", true},  // an IPv4 client on an IPv6 socket
        {" 192.168.1.0/24 , 2001:db8::/32", "2001:db8:7::5", true},
        {"2001:db8::/32", "2001:db9::5", false},
        {"", "127.0.0.1", false},
        {"10.0.0.0/33, 10.0.0.1/x, 10.0.0.1 junk", "10.0.0.1", false},
        {"127.0.0.1", "not an address", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host::listed_address(c.list, c.peer), c.allowed) << c.list << " / " << c.peer;
}

// ---- the access log

TEST(AccessLogTest, CombinedFormatWithTheClientAddressAndEscapedFields) {
    const struct {
        const char* trusted_proxies;
        const char* forwarded;
        const char* logged;
    } cases[] = {
        {"127.0.0.1,::1", "203.0.113.9", "203.0.113.9"},
        {"127.0.0.1,::1", "198.51.100.7, 127.0.0.1", "198.51.100.7"},  // the nearest hop not ours
        {"10.0.0.1", "203.0.113.9", "127.0.0.1"},  // not our proxy: what it forwards is not believed
        {"127.0.0.0/8", "203.0.113.9", "203.0.113.9"},  // proxies named by a range
    };
    for (const auto& c : cases) {
        // The list of trusted proxies decides whether X-Forwarded-For is believed; when it is not,
        // the connection's own address is logged.
        ServerHarness site(std::string("trusted_proxies = ") + c.trusted_proxies + "\n");
        site.write("a.html", "<p>a</p>");
        const HttpReply reply = fetch(
            site.port(), "/a.html?x=1",
            std::string("X-Forwarded-For: ") + c.forwarded +
                "\r\nReferer: http://ref.example/p?q=\"x\"\r\nUser-Agent: agent \"quoted\"\ttab \\ \xe4\xb8\xad\r\n");
        ASSERT_EQ(reply.status, 200);
        site.stop();
        const std::string log = access_log(site);
        const std::string head = std::string(c.logged) + " - - [";
        ASSERT_EQ(log.rfind(head, 0), 0u) << log;
        // Quotes become \", a tab \x09, a backslash \\, and each non-ASCII byte \xNN. The 8 is the
        // size of the "<p>a</p>" body.
        EXPECT_EQ(log.substr(log.find("] ") + 2),
                  "\"GET /a.html?x=1 HTTP/1.1\" 200 8 \"http://ref.example/p?q=\\\"x\\\"\" "
                  "\"agent \\\"quoted\\\"\\x09tab \\\\ \\xe4\\xb8\\xad\"\n")
            << log;
    }
}

TEST(AccessLogTest, FieldsCannotBreakTheLine) {
    server::AccessEntry entry;
    entry.remote_addr = "192.0.2.1";
    entry.request_line = "GET /x\r\n1.2.3.4 - - \"forged\" HTTP/1.1";
    entry.status = 304;
    // Formats a single entry without a server. The unset size, referer and agent come out as "-".
    const std::string line = server::format_access_line(entry);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The CR and LF become \x0d\x0a, so the forged text stays inside one quoted field on one line.
    EXPECT_EQ(line.substr(line.find("] ") + 2),
              "\"GET /x\\x0d\\x0a1.2.3.4 - - \\\"forged\\\" HTTP/1.1\" 304 - \"-\" \"-\"");
}

// ---- rotation

TEST(LogRotationTest, HangupReopensTheLogs) {
    testing_support::TempDir dir;
    const fs::path logs = dir.path() / "site" / "data" / "logs";
    {
        // The scope stops the server at its closing brace, so the two files are complete before
        // they are read.
        ServeProcess serve{dir.path() / "site"};
        // An answer means the server runs, so its signal handlers are in place;
        // the next request on the connection is read once the first is logged.
        RawClient client(serve.port());
        client.send(request("GET", "/before.html"));
        EXPECT_EQ(client.read_reply().status, 404);
        client.send(request("GET", "/logged.html"));
        EXPECT_EQ(client.read_reply().status, 404);
        // The server keeps writing to the renamed file through its open handle until the hangup
        // makes it reopen access.log.
        fs::rename(logs / "access.log", logs / "access.log.1");
        ASSERT_EQ(::kill(serve.pid(), SIGHUP), 0);
        // The reopened log is there once the signal is handled.
        for (int i = 0; i < 2000 && !fs::exists(logs / "access.log"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fs::exists(logs / "access.log"));
        EXPECT_EQ(fetch(serve.port(), "/after.html").status, 404);
    }  // stopped: every line is written out
    // Lines logged before the hangup must be only in the rotated file, and lines logged after it
    // only in the new one.
    const std::string rotated = read_file(logs / "access.log.1");
    const std::string current = read_file(logs / "access.log");
    EXPECT_NE(rotated.find("GET /before.html"), std::string::npos) << rotated;
    EXPECT_EQ(rotated.find("GET /after.html"), std::string::npos) << rotated;
    EXPECT_NE(current.find("GET /after.html"), std::string::npos) << current;
    EXPECT_EQ(current.find("GET /before.html"), std::string::npos) << current;
}

}  // namespace
}  // namespace testing_server
