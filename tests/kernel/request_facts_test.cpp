/*
 * Checks the facts a DownLoad_Cls reads from its request when it is constructed. These are the
 * installation key and setup folder, the lower-cased script name with its admin and unlock flags,
 * the visitor address, the signed member cookie, the script URL and the database flavour, plus
 * access to members by name. Every kernel comes from a fresh context of one TestHost. Application
 * values set in a test are therefore seen by the kernels built after them.
 */
#include <gtest/gtest.h>

#include "kernel/download_cls.h"
#include "kernel/member_cookie.h"
#include "support/test_host.h"

using orvane::DownLoad_Cls;
using testing_support::RequestBuilder;
using testing_support::TestHost;

namespace {
// Construction alone fills the request facts, so no other call is needed before reading them.
std::shared_ptr<DownLoad_Cls> kernel_for(TestHost& t, const RequestBuilder& req) {
    return std::make_shared<DownLoad_Cls>(t.context(req));
}
}  // namespace

TEST(RequestFacts, AdminFolderAndRootShareTheInstallationKeys) {
    TestHost t;
    auto admin = kernel_for(t, RequestBuilder("/soft/admin/admin_soft.asp").server("Example.COM"));
    auto index = kernel_for(t, RequestBuilder("/soft/index.asp").server("Example.COM"));
    auto user = kernel_for(t, RequestBuilder("/soft/user/login.asp").server("Example.COM"));
    // The admin and user folders are cut off, so pages in either folder and in the root of /soft/
    // share one cache name.
    EXPECT_EQ(admin->CacheName, index->CacheName);
    EXPECT_EQ(user->CacheName, index->CacheName);
    // The host name is lower-cased and joined to the installation folder.
    EXPECT_EQ(admin->DownLoad_sn, "example.com/soft/");
    EXPECT_EQ(index->DownLoad_sn, "example.com/soft/");
    EXPECT_EQ(admin->GetSetupDir, "/soft/");
    EXPECT_EQ(index->GetSetupDir, "/soft/");
    // A members' page stands for the installation too: its folder is never
    // taken (and stored) as the installation's.
    EXPECT_EQ(user->DownLoad_sn, "example.com/soft/");
    EXPECT_EQ(user->GetSetupDir, "/soft/");
    // The cache name holds no slash. It is used as a prefix for application keys, as in the
    // flavour test below.
    EXPECT_EQ(admin->CacheName.find('/'), std::string::npos);
    // Only the members' folder itself: another folder named so stays in the key.
    EXPECT_NE(orvane::installation_key_of("/home/user/site/index.asp"), orvane::installation_key_of("/home/site/index.asp"));
    EXPECT_EQ(orvane::installation_key_of("/home/user/site/user/index.asp"),
              orvane::installation_key_of("/home/user/site/index.asp"));
}

// Besides the admin folder, some root pages such as Create_SoftInfo.asp and Login.asp count as
// admin pages. Among these cases only showerr.asp is both admin and unlock.
TEST(RequestFacts, AdminAndUnlockPagesByLowerCasedName) {
    struct Case {
        const char* path;
        const char* script;
        bool admin;
        bool unlock;
    } cases[] = {
        {"/Create_SoftInfo.asp", "create_softinfo.asp", true, false},
        {"/showerr.asp", "showerr.asp", true, true},
        {"/admin/Admin_Main.asp", "admin_main.asp", true, false},
        {"/Login.asp", "login.asp", true, false},
        {"/index.asp", "index.asp", false, false},
        {"/Software.asp", "software.asp", false, false},
    };
    TestHost t;
    for (const auto& c : cases) {
        auto k = kernel_for(t, RequestBuilder(c.path));
        EXPECT_EQ(k->ScriptName, c.script);
        EXPECT_EQ(k->Admin_Page, c.admin) << c.path;
        EXPECT_EQ(k->Unlock_Page, c.unlock) << c.path;
    }
}

TEST(RequestFacts, VisitorAddress) {
    struct Case {
        const char* remote;
        const char* forwarded;
        const char* expected;
    } cases[] = {
        {"10.0.0.5", "", "10.0.0.5"},
        {"10.0.0.5", "6.6.6.6", "10.0.0.5"},                // forwarded header from a stranger is ignored
        {"127.0.0.1", "203.0.113.9", "203.0.113.9"},        // from our own proxy it is believed
        {"127.0.0.1", "1.1.1.1, 203.0.113.9", "203.0.113.9"},  // the hop our proxy saw
        {"1.2.3.4'x", "", "1.2.3.4''x"},                    // quotes doubled
        {"127.0.0.1", "2001:db8::7", "2001:db8::7"},        // IPv6 from our own proxy
        // Only an address is believed, even from our own proxy.
        {"127.0.0.1", "<script>x</script>", "127.0.0.1"},
        {"127.0.0.1", "1' or '1'='1", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.9:8080", "127.0.0.1"},
        {"127.0.0.1", "999.1.1.1", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.9, junk", "127.0.0.1"},     // nothing beyond a bad hop
        {"127.0.0.1", "junk, 127.0.0.1", "127.0.0.1"},
    };
    TestHost t;
    for (const auto& c : cases) {
        RequestBuilder req;
        req.remote(c.remote);
        if (*c.forwarded) req.header("X-Forwarded-For", c.forwarded);
        // X-Forwarded-For is used only when the remote address is loopback, and then its last hop
        // is taken. The hop must be a plain IPv4 or IPv6 address without a port. Otherwise, or if
        // any hop is bad, the remote address stands. Quotes are doubled in whatever is returned.
        EXPECT_EQ(kernel_for(t, req)->GetUserip, c.expected) << c.remote << " / " << c.forwarded;
    }
}

TEST(RequestFacts, MemberCookie) {
    TestHost t;
    auto none = kernel_for(t, RequestBuilder("/soft/index.asp"));
    EXPECT_EQ(none->membername, "");
    EXPECT_EQ(none->membertype, "");
    // Without a cookie, name and type are empty text and the id is an Empty value, not zero.
    EXPECT_TRUE(none->memberid.is_empty());

    // A cookie nobody signed is not believed, nor any password in it.
    auto k = kernel_for(t, RequestBuilder("/soft/index.asp")
                               .cookie("localhost/soft/", "username=O%27Neil&password=p&grade=3&userid=9%27"));
    // The unsigned cookie is named by the installation key and holds plain fields, yet none of
    // them is taken.
    EXPECT_EQ(k->membername, "");
    EXPECT_EQ(k->memberpass, "");
    EXPECT_TRUE(k->memberid.is_empty());

    // A signed-in member's facts come from the session the cookie is signed for.
    auto session = std::make_shared<host::Session>("s");
    auto signing = t.context(RequestBuilder("/soft/user/login.asp"), session);
    // The signing secret is looked up in application state for this installation key, so a later
    // kernel on the same host checks against the same secret.
    const std::string key = orvane::installation_key(signing->server());
    orvane::member::sign_in(signing->response(), *session, orvane::member::secret(signing->application(), key), key,
                            "localhost/soft/", "/soft/", {"9", "O'Neil", "3", "member"});
    // Copies only the name=value part of the first cookie that sign_in set into a new request,
    // dropping the attributes after the first semicolon.
    const std::string header = signing->response().cookies().front().header();
    const std::string pair = header.substr(0, header.find(';'));
    auto member = std::make_shared<DownLoad_Cls>(t.context(
        RequestBuilder("/soft/index.asp").cookie(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1)),
        session));
    // The name comes back with quotes doubled, and the password stays empty even for a signed
    // member.
    EXPECT_EQ(member->membername, "O''Neil");
    EXPECT_EQ(member->memberpass, "");
    EXPECT_EQ(member->membergrade.text(), "3");
    EXPECT_EQ(member->memberid.text(), "9");
}

TEST(RequestFacts, ScriptUrlAndDatabaseFlavour) {
    TestHost t;
    auto k80 = kernel_for(t, RequestBuilder("/Soft/Index.asp").server("example.com", "80"));
    // The path is lower-cased and cut to its folder. Port 80 is left out of the URL, while other
    // ports are kept.
    EXPECT_EQ(k80->Get_ScriptNameUrl(), "http://example.com/soft/");
    auto k8080 = kernel_for(t, RequestBuilder("/soft/admin/x.asp").server("example.com", "8080"));
    EXPECT_EQ(k8080->Get_ScriptNameUrl(), "http://example.com:8080/soft/admin/");

    // isSqlDataBase is read from application state under the cache name. Text "1" gives 1, and
    // text that is not a number falls back to 0 without raising.
    EXPECT_EQ(k80->isSqlDataBase, 0);
    t.host().application().set(k80->CacheName + "OV_Soft_isSqlDataBase", host::Variant("1"));
    EXPECT_EQ(kernel_for(t, RequestBuilder("/Soft/Index.asp"))->isSqlDataBase, 1);
    t.host().application().set(k80->CacheName + "OV_Soft_isSqlDataBase", host::Variant("junk"));
    EXPECT_EQ(kernel_for(t, RequestBuilder("/Soft/Index.asp"))->isSqlDataBase, 0);  // error ignored
}

TEST(RequestFacts, MembersAreReachableByName) {
    TestHost t;
    auto ctx = t.context(RequestBuilder("/x/Admin_Main.asp"));
    // The ProgID, properties and methods are all matched regardless of case. checkStr doubles
    // quotes and turns Null into empty text. An unknown member name raises ComError.
    auto k = ctx->create_object("orvaneasp.download_cls");
    EXPECT_EQ(k->get("scriptname").text(), "admin_main.asp");
    EXPECT_EQ(k->call("checkStr", {host::Variant("it's")}).text(), "it''s");
    EXPECT_EQ(k->call("checkStr", {host::Variant::null()}).text(), "");
    k->put("Temp_Data", host::Variant(5));
    EXPECT_EQ(k->get("TEMP_DATA").to_long(), 5);
    k->call("StartTimer", {host::Variant(12.5)});
    EXPECT_EQ(k->get("startime").to_double(), 12.5);
    EXPECT_THROW(k->call("NoSuchMember"), host::ComError);
}
