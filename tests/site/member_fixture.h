#pragma once
// A site with member groups (grade 1 and grade 5), a record for everybody,
// one for grade 5 and one that costs points, and helpers to register, sign
// in and carry the member cookie to the next request.
#include <string>

#include "host/text.h"
#include "site/default_skin.h"
#include "site/password.h"
#include "support/page_test_fixture.h"

namespace testing_support {

class MemberTest : public SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        const std::string main = site::template_text(
            {{"<main0>", "<main1>", "<main2>", "<main3 {$Title}>", "<main4>"}, {"900", "", "", "", "", "", ""}, {""}});
        add_template(1, "默认", main);
        clear_cache();
        code(false);
        sql("insert into OV_UserGroup (groupid, GroupName, Grades) values (1, '普通会员', 1)");
        sql("insert into OV_UserGroup (groupid, GroupName, Grades) values (2, '高级会员', 5)");
        sql("insert into OV_SoftInfo (softid, SoftName, isMember, MoneyNum) values (1, '免费软件', 0, 0)");
        sql("insert into OV_SoftInfo (softid, SoftName, isMember, MoneyNum) values (2, '高级软件', 5, 0)");
        sql("insert into OV_SoftInfo (softid, SoftName, isMember, MoneyNum) values (3, '收费软件', 0, 10)");
        for (int id = 1; id <= 3; ++id)
            sql("insert into OV_SoftSite (ID, SoftID, serverid, SiteName, DownSite) values (" + std::to_string(id) +
                ", " + std::to_string(id) + ", 0, '下载', 'http://files.example/" + std::to_string(id) + ".zip')");
    }

    void code(bool on) { host.host().application().set(cache_name() + "OV_RegisterCode", host::Variant(on ? 1 : 0)); }

    static std::string field(const std::string& name, const std::string& value) {
        return name + "=" + host::url_encode(value);
    }

    // A member stored directly: name, password, group, points.
    long add_member(const std::string& name, const std::string& password, long group, long points,
                    const std::string& state = "isLock = 0") {
        const host::Variant params[] = {host::Variant(name), host::Variant(site::hash_password(password)),
                                        host::Variant(group), host::Variant(points)};
        connect()->Execute(
            "insert into OV_User (username, password, email, groupid, points) values (?, ?, 'a@b.example', ?, ?)",
            params);
        const long id = std::stol(value("select max(userid) from OV_User"));
        sql("update OV_User set " + state + " where userid = " + std::to_string(id));
        return id;
    }

    // A visitor's browser: its session and the member cookie it was given.
    struct Browser {
        std::shared_ptr<host::Session> session = std::make_shared<host::Session>("visitor");
        std::string cookie_name, cookie_value;
        std::string address = "10.0.0.1";
    };

    RequestBuilder request(const Browser& b, const std::string& path) {
        RequestBuilder req(path);
        req.remote(b.address);
        if (!b.cookie_name.empty()) req.cookie(b.cookie_name, b.cookie_value);
        return req;
    }

    // Runs `prog_id` for the browser; keeps a member cookie the page gave.
    std::string visit(Browser& b, const std::string& prog_id, RequestBuilder req) {
        const std::string out = run_page(prog_id, req, b.session);
        for (const auto& c : ctx->response().cookies()) {
            const std::string header = c.header();
            const std::string pair = header.substr(0, header.find(';'));
            const auto eq = pair.find('=');
            if (c.name.ends_with("/") && eq != std::string::npos) {
                b.cookie_name = pair.substr(0, eq);
                b.cookie_value = pair.substr(eq + 1);
            }
        }
        return out;
    }

    std::string sign_in(Browser& b, const std::string& name, const std::string& password) {
        return visit(b, "OrvaneSite.UserLogin",
                     request(b, "/user/login.asp").form(field("username", name) + "&" + field("password", password)));
    }

    std::string download(Browser& b, long softid) {
        return visit(b, "OrvaneSite.Download", request(b, "/download.asp").query("id=" + std::to_string(softid)));
    }

    // Whether the browser is signed in, as the member's own page finds it.
    bool signed_in(Browser& b) {
        visit(b, "OrvaneSite.UserIndex", request(b, "/user/index.asp"));
        return redirect().empty();
    }

    long points(long id) { return std::stol(value("select points from OV_User where userid = " + std::to_string(id))); }
};

}  // namespace testing_support
