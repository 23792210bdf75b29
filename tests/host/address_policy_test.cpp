/*
 * Tests host::AddressPolicy alone and inside the HTTP client. The first two tests call permits on
 * literal strings: a default policy admits only public addresses, and allowing() parses a
 * comma-separated list of addresses and prefixes that widens it. The third starts two local test
 * servers and fetches through XmlHttp with a policy set, checking that both the first connection
 * and each redirect target are judged by the policy. A refused connection surfaces as a ComError,
 * which fetch turns into text so every case compares one string.
 */
#include "host/address_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/http_client.h"
#include "host/http_test_server.h"

using host::AddressPolicy;
using host::ComError;
using host::XmlHttp;
using testing_http::canned;
using testing_http::TestHttpServer;

namespace {

// Covers loopback, private, shared, link-local, unspecified, multicast and broadcast ranges in
// both families, plus values just outside each private range, which stay permitted. IPv4-mapped
// and NAT64-prefixed IPv6 forms are judged by the IPv4 address they embed; text that does not
// parse, and the empty string, are refused.
TEST(AddressPolicy, OnlyPublicAddressesWithoutAnAllowList) {
    struct Case {
        const char* address;
        bool permitted;
    };
    const AddressPolicy policy;
    for (const auto& c : std::vector<Case>{
             {"93.184.216.34", true},   {"8.8.8.8", true},          {"2606:4700::1111", true},
             {"172.32.0.1", true},      {"100.128.0.1", true},      {"192.169.0.1", true},
             {"127.0.0.1", false},      {"127.8.9.10", false},      {"10.1.2.3", false},
             {"172.16.0.1", false},     {"172.31.255.255", false},  {"192.168.1.1", false},
             {"100.64.0.1", false},     {"100.127.255.255", false}, {"169.254.169.254", false},
             {"0.0.0.0", false},        {"224.0.0.1", false},       {"239.255.255.250", false},
             {"255.255.255.255", false}, {"::", false},             {"::1", false},
             {"fc00::1", false},        {"fdff::1", false},         {"fe80::1", false},
             {"ff02::1", false},        {"::ffff:127.0.0.1", false}, {"::ffff:10.0.0.1", false},
             {"::ffff:93.184.216.34", true}, {"64:ff9b::10.0.0.1", false}, {"64:ff9b::8.8.8.8", true},
             {"not an address", false}, {"", false},
         })
        EXPECT_EQ(policy.permits(c.address), c.permitted) << c.address;
}

TEST(AddressPolicy, AllowListAddsAddressesAndPrefixes) {
    // Spaces around entries are trimmed, and malformed entries (a word, an IPv4 prefix longer than
    // 32 bits) are skipped without making the whole list fail.
    const auto policy = AddressPolicy::allowing(" 127.0.0.1 , 10.20.0.0/16,fd00::/8, bogus, 192.168.1.1/40, ::1");
    struct Case {
        const char* address;
        bool permitted;
    };
    // The list only adds: an IPv4-mapped form of an allowed address matches it, addresses beside
    // an allowed one stay refused, and a public address is still permitted.
    for (const auto& c : std::vector<Case>{{"127.0.0.1", true},
                                           {"::ffff:127.0.0.1", true},
                                           {"127.0.0.2", false},
                                           {"10.20.255.1", true},
                                           {"10.21.0.1", false},
                                           {"fd12::1", true},
                                           {"fc00::1", false},
                                           {"::1", true},
                                           {"192.168.1.1", false},  // its prefix length is not one
                                           {"8.8.8.8", true}})
        EXPECT_EQ(policy.permits(c.address), c.permitted) << c.address;
}

// Returns the response body on success, or the error description behind a "refused: " marker when
// Send raises a ComError.
std::string fetch(const std::string& url, const AddressPolicy& policy) {
    XmlHttp http;
    http.set_address_policy(policy);
    http.Open("GET", url);
    try {
        http.Send();
    } catch (const ComError& e) {
        return "refused: " + e.description();
    }
    return http.ResponseBody().data;
}

// The policy is asked for every connection: the first one and each one a
// redirect makes, with the address that is really used.
TEST(AddressPolicy, ClientChecksEveryConnectionItMakes) {
    TestHttpServer other({{"/target", canned("200 OK", "", "other port")}});
    TestHttpServer first({
        {"/here", canned("200 OK", "", "first")},
        {"/to-other-port", canned("302 Found", "Location: " + other.url("/target") + "\r\n", "")},
        {"/to-private", canned("302 Found", "Location: http://10.0.0.1/x.gif\r\n", "")},
        {"/to-link-local", canned("302 Found", "Location: http://169.254.169.254/latest\r\n", "")},
    });
    const std::string refused = "refused: the server's address is not a public one";
    // Allows loopback alone, so the test servers can be reached while private and link-local
    // addresses stay refused.
    const auto local = AddressPolicy::allowing("127.0.0.1");
    struct Case {
        std::string url;
        AddressPolicy policy;
        std::string expected;
    };
    // Reaching the server by host name with a default policy is refused as well, since the check
    // is on the resolved address actually connected to. Under the local policy, a redirect to
    // another loopback port is followed, but redirects to private or link-local targets are
    // refused even though the first hop was allowed.
    for (const auto& c : std::vector<Case>{
             {first.url("/here"), AddressPolicy(), refused},
             {"http://localhost:" + first.url("/here").substr(17), AddressPolicy(), refused},
             {first.url("/here"), local, "first"},
             {first.url("/to-other-port"), local, "other port"},
             {first.url("/to-private"), local, refused},
             {first.url("/to-link-local"), local, refused},
         })
        EXPECT_EQ(fetch(c.url, c.policy), c.expected) << c.url;
}

}  // namespace
