#include "host/http_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/http_test_server.h"

using host::ComError;
using host::Variant;
using host::XmlHttp;
using testing_http::canned;
using testing_http::TestHttpServer;

namespace {

// The length is given because the literal holds a zero byte, and construction from the pointer
// alone would stop there.
const std::string kBinary("GIF89a\0\x01\xff\xfe", 10);
const std::string kChineseGbk = "\xc4\xe3\xba\xc3";  // 你好

// A function-local static starts one server on first use and shares it across all tests, so
// last_request() reflects the most recent request from any test.
TestHttpServer& server() {
    // "/big-unsized" is a raw response with no Content-Length that ends when the connection
    // closes, so the cap must hold while the size is unknown.
    static TestHttpServer s({
        {"/image.gif", canned("200 OK", "Content-Type: image/gif\r\nX-Note: a\r\n", kBinary)},
        {"/missing", canned("404 Not Found", "", "gone")},
        {"/gbk", canned("200 OK", "Content-Type: text/html\r\n", kChineseGbk)},
        {"/utf8", canned("200 OK", "Content-Type: text/html; Charset=UTF-8\r\n", "你好")},
        {"/moved", canned("302 Found", "Location: /image.gif\r\n", "")},
        {"/to-file", canned("302 Found", "Location: file:///etc/passwd\r\n", "")},
        {"/loop", canned("302 Found", "Location: /loop\r\n", "")},
        {"/echo", canned("201 Created", "", "stored")},
        {"/big", canned("200 OK", "", std::string(64 * 1024, 'x'))},
        {"/big-unsized", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(64 * 1024, 'x')},
        // "/silent" has no response: the server accepts and never answers.
    });
    return s;
}

// A client that may reach the test server on 127.0.0.1.
XmlHttp local_client() {
    XmlHttp http;
    http.set_address_policy(host::AddressPolicy::allowing("127.0.0.1"));
    return http;
}

// Send throws on transport failure, so a test that expects failure calls this inside error_number.
XmlHttp get(const std::string& path) {
    XmlHttp http = local_client();
    http.Open("GET", server().url(path));
    http.Send();
    return http;
}

// Gives the ComError number, or 0 when the step throws nothing; other exceptions pass through.
long error_number(const std::function<void()>& step) {
    try {
        step();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

TEST(XmlHttp, GetReturnsBodyBytesStatusAndHeaders) {
    XmlHttp http = get("/image.gif");
    EXPECT_EQ(http.Status(), 200);
    EXPECT_EQ(http.StatusText(), "OK");
    EXPECT_EQ(http.ResponseBody().data, kBinary);
    // Header names match in any case, and a missing header gives an empty string.
    EXPECT_EQ(http.getResponseHeader("content-type"), "image/gif");
    EXPECT_EQ(http.getResponseHeader("X-Absent"), "");

    XmlHttp missing = get("/missing");
    EXPECT_EQ(missing.Status(), 404);
    EXPECT_EQ(missing.StatusText(), "Not Found");
    // An error status is not a failure: Send returns normally and the body is kept.
    EXPECT_EQ(missing.ResponseBody().data, "gone");
}

TEST(XmlHttp, ResponseTextDecodesGbkUnlessUtf8IsDeclared) {
    // A body with no declared charset is decoded as GBK; the capitalised Charset=UTF-8 parameter
    // is still recognised.
    EXPECT_EQ(get("/gbk").ResponseText(), "你好");
    EXPECT_EQ(get("/utf8").ResponseText(), "你好");
}

TEST(XmlHttp, FollowsRedirectsOverHttpOnly) {
    XmlHttp moved = get("/moved");
    EXPECT_EQ(moved.Status(), 200);
    EXPECT_EQ(moved.ResponseBody().data, kBinary);
    // After a redirect, status, body and headers all come from the final response.
    EXPECT_EQ(moved.getResponseHeader("Location"), "") << "headers are the final response's";

    // A redirect to a file: URL and a redirect to itself both end in kTransferFailed.
    for (const char* path : {"/to-file", "/loop"})
        EXPECT_EQ(error_number([&] { get(path); }), XmlHttp::kTransferFailed) << path;
}

TEST(XmlHttp, PostSendsBodyAndHeaders) {
    XmlHttp http = local_client();
    // The method is accepted in lower case and sent as "POST"; rfind at position 0 checks the
    // request line is the prefix.
    http.Open("post", server().url("/echo"));
    http.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    http.Send("a=1&b=%C4%E3");
    EXPECT_EQ(http.Status(), 201);
    EXPECT_EQ(http.ResponseBody().data, "stored");
    const std::string request = server().last_request();
    EXPECT_EQ(request.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The body is sent byte for byte after the blank line that ends the headers.
    EXPECT_TRUE(request.ends_with("\r\n\r\na=1&b=%C4%E3")) << request;
}

TEST(XmlHttp, BodyOverTheSizeCapIsRefused) {
    for (const char* path : {"/big", "/big-unsized"}) {
        XmlHttp http = local_client();
        // With a 16 KiB cap, both 64 KiB bodies fail with a message naming 16384 bytes, whether or
        // not their size was declared, and no partial body is kept.
        http.set_max_body(16 * 1024);
        http.Open("GET", server().url(path));
        try {
            http.Send();
            ADD_FAILURE() << path << " was accepted";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), XmlHttp::kTransferFailed);
            EXPECT_NE(e.description().find("larger than 16384 bytes"), std::string::npos) << e.description();
        }
        EXPECT_EQ(http.ResponseBody().data, "") << path;
    }
    XmlHttp roomy = local_client();
    // A cap equal to the body's size accepts it, so the limit is inclusive.
    roomy.set_max_body(64 * 1024);
    roomy.Open("GET", server().url("/big-unsized"));
    roomy.Send();
    EXPECT_EQ(roomy.ResponseBody().data.size(), 64u * 1024);
}

TEST(XmlHttp, TimeOutEndsAnUnansweredRequest) {
    XmlHttp http = local_client();
    http.set_timeout(std::chrono::seconds(1));
    http.Open("GET", server().url("/silent"));
    EXPECT_EQ(error_number([&] { http.Send(); }), XmlHttp::kTransferFailed);
}

TEST(XmlHttp, ConnectionRefusedRaisesTransferFailed) {
    // A port that was just free: listen, note it, close.
    std::string url;
    {
        // The server stops listening when this block ends, so its port most likely refuses the
        // connection that follows.
        TestHttpServer closed({});
        url = closed.url("/x");
    }
    XmlHttp http = local_client();
    http.Open("GET", url);
    EXPECT_EQ(error_number([&] { http.Send(); }), XmlHttp::kTransferFailed);
}

TEST(XmlHttp, OpenRefusesOtherMethodsSchemesAndAsync) {
    struct Case {
        const char* method;
        std::string url;
        bool async;
    };
    const std::string ok = server().url("/image.gif");
    // Non-HTTP schemes, a URL without a scheme, PUT, DELETE and async true each make Open raise
    // InvalidCall.
    for (const auto& c : std::vector<Case>{{"GET", "file:///etc/passwd", false},
                                           {"GET", "ftp://127.0.0.1/x", false},
                                           {"GET", "127.0.0.1/x", false},
                                           {"PUT", ok, false},
                                           {"DELETE", ok, false},
                                           {"GET", ok, true}}) {
        XmlHttp http;
        EXPECT_EQ(error_number([&] { http.Open(c.method, c.url, c.async); }), host::err::InvalidCall)
            << c.method << " " << c.url;
        // A failed Open leaves nothing opened, so Send raises InvalidCall too.
        EXPECT_EQ(error_number([&] { http.Send(); }), host::err::InvalidCall) << "nothing was opened";
    }
}

TEST(XmlHttp, MembersWorkByName) {
    // Moves a client already allowed to reach the server into a shared_ptr so it can be used
    // through Dispatch.
    auto http = std::make_shared<XmlHttp>(local_client());
    host::Dispatch& d = *http;
    // Names match in any case, and Open accepts five arguments, here with empty trailing strings.
    d.call("open", {"GET", server().url("/image.gif"), false, "", ""});
    d.call("SEND");
    EXPECT_EQ(d.get("status").to_long(), 200);
    EXPECT_EQ(d.get("StatusText").text(), "OK");
    Variant body = d.get("ResponseBody");
    // ResponseBody by name is a byte-string Variant, not text.
    ASSERT_TRUE(body.is_bytes());
    EXPECT_EQ(body.bytes(), kBinary);
    EXPECT_EQ(d.call("getResponseHeader", {"x-note"}).text(), "a");

    d.call("Open", {"POST", server().url("/echo")});
    d.call("setRequestHeader", {"X-Token", "t1"});
    // The body is passed as a ByteString so its bytes are sent as given.
    d.call("Send", {host::ByteString{"raw\x01"}});
    EXPECT_EQ(d.get("ResponseText").text(), "stored");
    EXPECT_NE(server().last_request().find("X-Token: t1\r\n"), std::string::npos);

    // Asking for async by name is refused by throwing ComError.
    EXPECT_THROW(d.call("Open", {"GET", server().url("/x"), true}), ComError);
}

}  // namespace
