// The HTTP side: malformed and oversized requests, keep-alive, pipelining,
// HTTP/1.0, the access log and stopping.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "server/raw_client.h"
#include "server/server_harness.h"

namespace testing_server {
namespace {

class ProtocolTest : public ::testing::Test {
protected:
    ProtocolTest() : site("max_body_kb = 1\n") { site.write("hello.html", "<p>hello</p>"); }
    ServerHarness site;
};

TEST_F(ProtocolTest, BadRequestsAreRefusedAndTheConnectionCloses) {
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET /hello.html HTTP/1.1\r\n\r\n", 400},  // no Host
        {"GET hello.html HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"GET /%zz.html HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431},
        {"POST /showerr.asp?do=echo HTTP/1.1\r\nHost: a\r\nContent-Length: 2048\r\n\r\n" + std::string(2048, 'a'), 413},
        {"POST /showerr.asp?do=echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" +
             std::string(2048, 'a') + "\r\n0\r\n\r\n",
         413},
    };
    for (const auto& c : cases) {
        RawClient client(site.port());
        client.send(c.bytes);
        EXPECT_EQ(client.read_reply().status, c.status) << c.bytes.substr(0, 40);
        EXPECT_TRUE(client.closed_by_server()) << c.bytes.substr(0, 40);
    }
}

TEST_F(ProtocolTest, KeptAliveConnectionsAnswerInOrder) {
    RawClient client(site.port());
    client.send(request("GET", "/hello.html"));
    EXPECT_EQ(client.read_reply().body, "<p>hello</p>");
    // Two requests sent at once come back in the order sent.
    client.send(request("GET", "/showerr.asp?do=count") + request("GET", "/hello.html"));
    EXPECT_EQ(client.read_reply().body, "1");
    EXPECT_EQ(client.read_reply().body, "<p>hello</p>");
}

TEST_F(ProtocolTest, Http10ClosesUnlessAskedToKeepAlive) {
    RawClient plain(site.port());
    plain.send("GET /hello.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(plain.read_reply().body, "<p>hello</p>");
    EXPECT_TRUE(plain.closed_by_server());

    RawClient kept(site.port());
    kept.send("GET /hello.html HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const HttpReply reply = kept.read_reply();
    EXPECT_EQ(reply.header("Connection"), "keep-alive");
    kept.send("GET /hello.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(kept.read_reply().body, "<p>hello</p>");
}

TEST_F(ProtocolTest, PostedBodyAndRequestFactsReachThePage) {
    RawClient client(site.port());
    client.send("POST /showerr.asp?do=echo HTTP/1.1\r\nHost: www.example.test:8080\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8\r\n"
                "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.read_head().status, 100);
    client.send("name=abc");
    EXPECT_EQ(client.read_reply().body, "abc|www.example.test|" + std::to_string(site.port()) +
                                            "|127.0.0.1|/showerr.asp");
}

TEST_F(ProtocolTest, AccessLogHasALinePerRequest) {
    fetch(site.port(), "/hello.html?x=1");
    fetch(site.port(), "/missing.html");
    site.stop();
    std::ifstream in(site.root() / "data" / "logs" / "access.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("127.0.0.1 - - ["), std::string::npos) << log;
    EXPECT_NE(log.find("] \"GET /hello.html?x=1 HTTP/1.1\" 200 12 "), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /missing.html HTTP/1.1\" 404 "), std::string::npos) << log;
}

TEST_F(ProtocolTest, StopLetsARunningPageFinish) {
    RawClient client(site.port());
    client.send(request("GET", "/showerr.asp?do=stream"));
    client.read_head();
    EXPECT_EQ(client.read_chunk(), "first");
    std::thread stopper([this] { site.stop(); });
    // Once the server takes no more connections, the stop is under way.
    for (;;) {
        try {
            RawClient probe(site.port());
        } catch (const std::runtime_error&) {
            break;
        }
    }
    site.gate().open();
    EXPECT_EQ(client.read_chunk(), "second");
    EXPECT_EQ(client.read_chunk(), "third");
    EXPECT_EQ(client.read_chunk(), std::nullopt);
    stopper.join();
}

TEST(SignalTest, TerminationSignalStopsTheServer) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "www");
    server::SiteHost site(server::SiteLayout{dir.path()});
    server::HttpServer http(site, "127.0.0.1:0");
    std::thread runner([&] { server::run_until_signal(http); });
    // An answer means the server runs, so the signal handler is in place.
    EXPECT_EQ(fetch(http.port(), "/nothing.html").status, 404);
    ::kill(::getpid(), SIGTERM);
    runner.join();
    EXPECT_THROW(RawClient{http.port()}, std::runtime_error);
}

}  // namespace
}  // namespace testing_server
