// Pages over HTTP: GBK output, streaming on flush, redirects, binary output,
// sessions, missing classes and failing pages, and many clients at once.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "server/raw_client.h"
#include "server/server_harness.h"

namespace testing_server {
namespace {

class PagesTest : public ::testing::Test {
protected:
    ServerHarness site;
    unsigned short port() const { return site.port(); }
};

// Returns the value of the first Set-Cookie that starts with the session cookie's name, cut at the
// first ';'. The rfind with position 0 is a prefix test, and 10 is the length of "ORVANESID=".
// With no ';' the count becomes npos minus 10, so the substring runs to the end. An empty result
// means the reply started no new session, and the tests rely on that.
std::string session_id(const HttpReply& reply) {
    for (const auto& cookie : reply.all("Set-Cookie"))
        if (cookie.rfind("ORVANESID=", 0) == 0) return cookie.substr(10, cookie.find(';') - 10);
    return {};
}

// The expected body is compared byte for byte after the server's conversion. Content-Length is 8,
// the number of encoded bytes, so the length is counted after encoding.
TEST_F(PagesTest, TextGoesOutAsGbk) {
    const HttpReply reply = fetch(port(), "/showerr.asp?do=hello");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=gb2312");
    EXPECT_EQ(reply.body, "\xd6\xd0\xce\xc4\xd2\xb3\xc3\xe6");
    EXPECT_EQ(reply.header("Content-Length"), "8");
}

TEST_F(PagesTest, PageNamesIgnoreLetterCase) {
    EXPECT_EQ(fetch(port(), "/SHOWERR.ASP?do=hello").status, 200);
}

// The page sends "first", waits at the harness gate, then sends the rest. So the first chunk can
// only arrive if a flush goes out while the page is still running.
TEST_F(PagesTest, FlushedPiecesArriveWhileThePageRuns) {
    RawClient client(port());
    client.send(request("GET", "/showerr.asp?do=stream"));
    const HttpReply head = client.read_head();
    EXPECT_EQ(head.status, 200);
    // Chunked framing is used because the length is not known when the head goes out.
    EXPECT_EQ(head.header("Transfer-Encoding"), "chunked");
    // The page waits at the gate until the first piece is here.
    EXPECT_EQ(client.read_chunk(), "first");
    // The gate opens only after "first" was read. Opening it earlier would let the page finish
    // first and prove nothing about streaming.
    site.gate().open();
    EXPECT_EQ(client.read_chunk(), "second");
    EXPECT_EQ(client.read_chunk(), "third");
    // nullopt is the terminating zero-length chunk.
    EXPECT_EQ(client.read_chunk(), std::nullopt);
    // The connection stays usable after a streamed response.
    client.send(request("GET", "/showerr.asp?do=hello"));
    EXPECT_EQ(client.read_reply().status, 200);
}

TEST_F(PagesTest, RedirectSendsFound) {
    const HttpReply reply = fetch(port(), "/showerr.asp?do=redirect");
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/target.html");
    EXPECT_EQ(reply.body, "");
}

TEST_F(PagesTest, BinaryOutputGoesAsItIs) {
    const HttpReply reply = fetch(port(), "/showerr.asp?do=binary");
    EXPECT_EQ(reply.header("Content-Type"), "image/png");
    EXPECT_EQ(reply.body, std::string("\x89PNG\x00\xff", 6));
}

TEST_F(PagesTest, SessionCookieKeepsValuesBetweenRequests) {
    const HttpReply first = fetch(port(), "/showerr.asp?do=count");
    EXPECT_EQ(first.body, "1");
    const std::string id = session_id(first);
    ASSERT_GE(id.size(), 32u);
    // The last Set-Cookie is taken as the session cookie. Its attributes are checked by substring,
    // so their order does not matter.
    const std::string cookie = first.all("Set-Cookie").back();
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; path=/"), std::string::npos) << cookie;

    // An unrelated cookie comes first, so the id has to be picked out of a list. The count
    // reaching 2 shows the stored value survived between the requests.
    const HttpReply second = fetch(port(), "/showerr.asp?do=count", "Cookie: a=b; ORVANESID=" + id + "\r\n");
    EXPECT_EQ(second.body, "2");
    EXPECT_EQ(session_id(second), "");  // known session: no new cookie
}

TEST_F(PagesTest, MadeUpSessionIdsAreNotAdopted) {
    // A well-formed but unknown id of 48 characters, the length real ids have, is used. The server
    // starts a fresh session under an id of its own, so the count restarts at 1 and a new cookie
    // is sent.
    const std::string made_up(48, 'a');
    const HttpReply reply = fetch(port(), "/showerr.asp?do=count", "Cookie: ORVANESID=" + made_up + "\r\n");
    EXPECT_EQ(reply.body, "1");
    const std::string id = session_id(reply);
    EXPECT_FALSE(id.empty());
    EXPECT_NE(id, made_up);
}

TEST_F(PagesTest, UnknownClassIsNotFound) {
    EXPECT_EQ(fetch(port(), "/cookies.asp").status, 404);
}

TEST_F(PagesTest, AnEntryOperationTheClassDoesNotHaveYetIsNotFound) {
    // The test class answers the upload frame's entry but not the editor's.
    EXPECT_EQ(fetch(port(), "/admin/upload.asp").status, 404);
    EXPECT_NE(fetch(port(), "/admin/upfile.asp").status, 404);
}

TEST_F(PagesTest, FailingPageAnswersServerErrorAndIsLogged) {
    const HttpReply reply = fetch(port(), "/showerr.asp?do=fail");
    EXPECT_EQ(reply.status, 500);
    // The page's error text comes back HTML-escaped in the 500 body.
    EXPECT_NE(reply.body.find("broken &lt;page&gt;"), std::string::npos) << reply.body;
    // The server is stopped before error.log is read. The logged line keeps the raw text, with the
    // error number and source.
    site.stop();
    std::ifstream in(site.root() / "data" / "logs" / "error.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("/showerr.asp: error 5 (TestPage): broken <page>"), std::string::npos) << log;
}

TEST_F(PagesTest, ManyClientsAtOnceAreAllAnswered) {
    site.write("hello.html", "<p>hello</p>");
    // Eight threads each make 20 requests on one kept-alive connection, alternating between the
    // page and a static file. answered counts only replies with the exact expected status and
    // body, so any lost, mixed or misordered reply leaves it below 160.
    constexpr int clients = 8, requests = 20;
    std::atomic<int> answered = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            RawClient client(port());
            for (int i = 0; i < requests; ++i) {
                const bool page = i % 2 == 0;
                client.send(request("GET", page ? "/showerr.asp?do=hello" : "/hello.html"));
                const HttpReply reply = client.read_reply();
                if (reply.status == 200 && reply.body == (page ? "\xd6\xd0\xce\xc4\xd2\xb3\xc3\xe6" : "<p>hello</p>"))
                    ++answered;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(answered, clients * requests);
}

}  // namespace
}  // namespace testing_server
