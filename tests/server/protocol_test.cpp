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
    // Every test here runs with max_body_kb = 1. hello.html is 12 bytes long.
    ProtocolTest() : site("max_body_kb = 1\n") { site.write("hello.html", "<p>hello</p>"); }
    ServerHarness site;
};

// Each case uses a new connection. A refusal must come with a status and a closed connection. The
// cases, in order: no Host in HTTP/1.1; two Host headers, even when they differ only in letter
// case; a target without a leading slash; a bad escape; a 20000-byte header, which gives 431; and
// a 2048-byte body over the 1 KB limit, which gives 413 whether it is framed by Content-Length or
// by a chunk of size 800 hex.
TEST_F(ProtocolTest, BadRequestsAreRefusedAndTheConnectionCloses) {
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET /hello.html HTTP/1.1\r\n\r\n", 400},  // no Host
        {"GET /hello.html HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"GET /hello.html HTTP/1.0\r\nHost: a\r\nhost: a\r\n\r\n", 400},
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

// Framing a proxy in front of the server might read another way is refused
// and the connection closes, so nothing hidden in the request is answered.
TEST_F(ProtocolTest, AmbiguousFramingIsRefused) {
    // hidden is a complete second request placed after the body. If the server framed the body
    // differently than intended, it would answer hidden as a separate request.
    const std::string post = "POST /showerr.asp?do=body HTTP/1.1\r\nHost: a\r\n";
    const std::string chunks = "3\r\nabc\r\n0\r\n\r\n";
    const std::string hidden = request("GET", "/hello.html");
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {"GET /hello.html HTTP/1.1\r\nHost: a\r\nX-Note: one\r\n two\r\n\r\n", 400},
        {"GET /hello.html HTTP/1.1\r\nHost: a\r\nX-Note:\r\n\ttwo\r\n\r\n", 400},
        {"GET /hello.html HTTP/1.0\r\nX-Note: one\r\n Host: a\r\n\r\n", 400},
        {post + "Transfer-Encoding: gzip,\r\n chunked\r\n\r\n" + chunks, 400},
        {post + "Transfer-Encoding: gzip\r\n\r\n" + chunks + hidden, 501},
        {post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunks + hidden, 501},
        {post + "Transfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nabc" + hidden, 501},
        {post + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunks + hidden, 501},
        {post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + hidden, 501},
    };
    for (const auto& c : cases) {
        RawClient client(site.port());
        client.send(c.bytes);
        const HttpReply reply = client.read_reply();
        EXPECT_EQ(reply.status, c.status) << c.bytes;
        EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=gb2312") << c.bytes;
        EXPECT_TRUE(client.closed_by_server()) << c.bytes;
    }
    // Chunked alone still carries a body, and the connection goes on.
    for (const char* coding : {"chunked", "Chunked"}) {
        RawClient client(site.port());
        client.send(post + "Transfer-Encoding: " + coding + "\r\n\r\n" + chunks + hidden);
        EXPECT_EQ(client.read_reply().body, "3|memory|abc") << coding;
        EXPECT_EQ(client.read_reply().body, "<p>hello</p>") << coding;
    }
}

// The session cookie is Secure when the visitor's https ended at a trusted
// proxy in front of the server (the tests connect from 127.0.0.1), and the
// page sees the request as https.
TEST(SecureCookieTest, SecureOnlyOverHttpsFromATrustedProxy) {
    const struct {
        const char* trusted;
        const char* headers;
        bool https;
    } cases[] = {
        {"127.0.0.1", "X-Forwarded-Proto: https\r\n", true},
        {"192.0.2.7, 127.0.0.1", "X-Forwarded-Proto: HTTPS\r\n", true},
        {"", "X-Forwarded-Proto: https\r\n", true},  // an empty list stands for loopback
        {"127.0.0.1", "X-Forwarded-Proto: http\r\n", false},
        {"127.0.0.1", "", false},
        {"127.0.0.2", "X-Forwarded-Proto: https\r\n", false},
        {"127.0.0.2", "X-Forwarded-Proto: https\r\nX-Forwarded-For: 127.0.0.2\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.trusted) + " / " + c.headers;
        // trusted_proxies is a per-site setting, so each case starts its own server.
        ServerHarness site(std::string("trusted_proxies = ") + c.trusted + "\n");
        const HttpReply reply = fetch(site.port(), "/showerr.asp?do=scheme", c.headers);
        // The page reports "on|1" for https and "off|0" otherwise.
        EXPECT_EQ(reply.body, c.https ? "on|1" : "off|0") << label;
        ASSERT_EQ(reply.all("Set-Cookie").size(), 1u) << label;
        const std::string cookie = reply.header("Set-Cookie");
        EXPECT_EQ(cookie.rfind("ORVANESID=", 0), 0u) << label;
        EXPECT_EQ(cookie.find("; Secure") != std::string::npos, c.https) << label << ": " << cookie;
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
    // HTTP/1.0 needs no Host header. Without keep-alive the server closes after the reply.
    plain.send("GET /hello.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(plain.read_reply().body, "<p>hello</p>");
    EXPECT_TRUE(plain.closed_by_server());

    RawClient kept(site.port());
    kept.send("GET /hello.html HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const HttpReply reply = kept.read_reply();
    // The server echoes keep-alive, and the connection takes another request even though that
    // request does not ask again.
    EXPECT_EQ(reply.header("Connection"), "keep-alive");
    kept.send("GET /hello.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(kept.read_reply().body, "<p>hello</p>");
}

TEST_F(ProtocolTest, PostedBodyAndRequestFactsReachThePage) {
    RawClient client(site.port());
    // With Expect: 100-continue the server sends the 100 head before any body bytes are sent.
    client.send("POST /showerr.asp?do=echo HTTP/1.1\r\nHost: www.example.test:8080\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8\r\n"
                "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.read_head().status, 100);
    client.send("name=abc");
    // The page sees the form field, the host name without the port from the Host header, the port
    // the server listens on rather than 8080, the peer address and the path.
    EXPECT_EQ(client.read_reply().body, "abc|www.example.test|" + std::to_string(site.port()) +
                                            "|127.0.0.1|/showerr.asp");
}

TEST_F(ProtocolTest, RangePastSixtyFourBitsIsUnsatisfiable) {
    for (const char* range : {"bytes=0-99999999999999999999999", "bytes=-99999999999999999999999"}) {
        const HttpReply reply = fetch(site.port(), "/hello.html", std::string("Range: ") + range + "\r\n");
        EXPECT_EQ(reply.status, 416) << range;
        // 12 is the size of hello.html. An end past 64 bits is 416, while an end that fits but
        // lies past the size is clamped and gives 206.
        EXPECT_EQ(reply.header("Content-Range"), "bytes */12") << range;
    }
    EXPECT_EQ(fetch(site.port(), "/hello.html", "Range: bytes=0-99999\r\n").status, 206);
}

TEST_F(ProtocolTest, PagesThatStoreNothingKeepNoSession) {
    // Twenty requests to a page that stores nothing produce no cookie and leave the store empty.
    for (int i = 0; i < 20; ++i) {
        const HttpReply reply = fetch(site.port(), "/showerr.asp?do=hello");
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.all("Set-Cookie").empty());
    }
    EXPECT_EQ(site.site().sessions().size(), 0u);

    const HttpReply counted = fetch(site.port(), "/showerr.asp?do=count");
    ASSERT_EQ(counted.all("Set-Cookie").size(), 1u);
    // Only the name=value pair, up to the first ';', is sent back as the Cookie header.
    const std::string cookie = counted.header("Set-Cookie").substr(0, counted.header("Set-Cookie").find(';'));
    EXPECT_EQ(site.site().sessions().size(), 1u);
    const HttpReply again = fetch(site.port(), "/showerr.asp?do=count", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(again.body, "2");
    EXPECT_TRUE(again.all("Set-Cookie").empty());
}

TEST(SessionCapTest, AnonymousSessionsBeyondTheCapAreDropped) {
    // Five visitors each store a value under max_sessions = 3, so the two oldest are evicted.
    ServerHarness site("max_sessions = 3\n");
    std::vector<std::string> cookies;
    for (int i = 0; i < 5; ++i) {
        const std::string set = fetch(site.port(), "/showerr.asp?do=count").header("Set-Cookie");
        cookies.push_back("Cookie: " + set.substr(0, set.find(';')) + "\r\n");
    }
    EXPECT_EQ(site.site().sessions().size(), 3u);
    // The newest go on; the two oldest are gone, their visitors start again at 1.
    for (int i = 4; i >= 0; --i)
        EXPECT_EQ(fetch(site.port(), "/showerr.asp?do=count", cookies[i]).body, i < 2 ? "1" : "2") << i;
}

std::string post(std::string_view target, const std::string& body, const std::string& headers = {}) {
    // Content-Length is always set from the body size.
    return request("POST", target, headers + "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// A session of the site, and the form token an upload page's address carries for it.
struct UploadSession {
    std::string cookie;  // "Cookie: ...\r\n"
    std::string token;   // "&ov_token=..."
};
// The first Set-Cookie gives the session. The reply body is the form token, appended as ov_token
// to an upload page's address.
UploadSession upload_session(unsigned short port) {
    const HttpReply reply = fetch(port, "/showerr.asp?do=token");
    const std::string set = reply.header("Set-Cookie");
    return {"Cookie: " + set.substr(0, set.find(';')) + "\r\n", "&ov_token=" + reply.body};
}

TEST(BodyLimitTest, SmallBodiesExceptOnUploadPages) {
    // Ordinary pages accept 1 KB, and upload pages accept 8192 KB. A body of exactly 1024 bytes
    // fits, so the limit is inclusive. The login page is not an upload page, so it gets 413.
    // Upload page names match in any letter case. 8388609 is one byte over 8192 KB, and no body is
    // sent after it: the upload page still runs and reports "refused" with 200.
    ServerHarness site("max_form_kb = 1\nmax_body_kb = 8192\n");
    const UploadSession s = upload_session(site.port());
    const std::string small(1024, 'a'), large(2048, 'b'), huge((5u << 20) + 7, 'c');
    const struct {
        std::string bytes;
        int status;
        std::string body;
    } cases[] = {
        {post("/showerr.asp?do=body", small), 200, "1024|memory|aaaa"},
        {post("/showerr.asp?do=body", large), 413, ""},
        {post("/admin/login.asp", large), 413, ""},
        {post("/admin/upfile.asp?do=body" + s.token, large, s.cookie), 200, "2048|memory|bbbb"},
        {post("/ADMIN/UpFile.asp?do=body" + s.token, large, s.cookie), 200, "2048|memory|bbbb"},
        // Past a few MB an upload body is received into a file.
        {post("/admin/upfile.asp?do=body" + s.token, huge, s.cookie), 200, std::to_string(huge.size()) + "|file|cccc"},
        // Over the limit, an upload page runs without the body and answers itself.
        {request("POST", "/admin/upfile.asp?do=body" + s.token, s.cookie + "Content-Length: 8388609\r\n"), 200,
         "refused"},
    };
    for (const auto& c : cases) {
        RawClient client(site.port());
        client.send(c.bytes);
        const HttpReply reply = client.read_reply();
        EXPECT_EQ(reply.status, c.status) << c.bytes.substr(0, 50);
        if (c.status == 200) EXPECT_EQ(reply.body, c.body) << c.bytes.substr(0, 50);
    }
    // A chunked body on a page without uploads is held to the small limit too.
    RawClient chunked(site.port());
    chunked.send(request("POST", "/showerr.asp?do=body", "Transfer-Encoding: chunked\r\n") + "800\r\n" +
                 std::string(2048, 'e') + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.read_reply().status, 413);
}

TEST(BodyLimitTest, AnUploadPageAnswersABodyOverItsLimitItself) {
    ServerHarness site("max_body_kb = 16\n");
    const UploadSession s = upload_session(site.port());
    RawClient chunked(site.port());
    // A chunk of 5000 hex is 20480 bytes, over the 16384-byte limit. The page answers "refused"
    // with 200, and the server closes the connection.
    chunked.send(request("POST", "/admin/upfile.asp?do=body" + s.token, s.cookie + "Transfer-Encoding: chunked\r\n") +
                 "5000\r\n" + std::string(0x5000, 'f') + "\r\n0\r\n\r\n");
    const HttpReply reply = chunked.read_reply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "refused");
    EXPECT_TRUE(chunked.closed_by_server());
}

TEST_F(ProtocolTest, AccessLogHasALinePerRequest) {
    fetch(site.port(), "/hello.html?x=1");
    fetch(site.port(), "/missing.html");
    site.stop();
    std::ifstream in(site.root() / "data" / "logs" / "access.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log has one line per request, with the peer, the request line including the query
    // string, the status and the body size (12 bytes). The 404 is logged too. The server is
    // stopped before the file is read.
    EXPECT_NE(log.find("127.0.0.1 - - ["), std::string::npos) << log;
    EXPECT_NE(log.find("] \"GET /hello.html?x=1 HTTP/1.1\" 200 12 "), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /missing.html HTTP/1.1\" 404 "), std::string::npos) << log;
}

TEST_F(ProtocolTest, StopLetsARunningPageFinish) {
    RawClient client(site.port());
    client.send(request("GET", "/showerr.asp?do=stream"));
    client.read_head();
    EXPECT_EQ(client.read_chunk(), "first");
    // stop runs on another thread because it waits for the streaming page, which is held at the
    // gate.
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
    // A real SiteHost and HttpServer run on an ephemeral port, with an empty www folder.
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
