#pragma once
// Site pages run the way the web server runs them: created through the
// registry by programmatic identifier, entry "Run", inside a page run.
#include <memory>
#include <string>

#include "host/recordset.h"
#include "support/site_fixture.h"

namespace testing_support {

class SitePageTest : public SiteTest {
protected:
    // Runs page `prog_id` ("OrvaneSite.Login") for the request; returns what
    // the browser receives.
    std::string run_page(const std::string& prog_id, const RequestBuilder& req,
                         std::shared_ptr<host::Session> session = nullptr) {
        ctx = host.context(req, std::move(session));
        host::run_page(*ctx, [&] { ctx->create_object(prog_id)->call("Run"); });
        return host.output().text;
    }
    // Calls `entry` of library class `prog_id` in a request of `req` (a
    // super administrator's when no session is given), as a back-end or
    // public page does; returns what the browser receives.
    std::string class_page(const std::string& prog_id, const std::string& entry, const RequestBuilder& req,
                           std::shared_ptr<host::Session> session) {
        ctx = host.context(req, std::move(session));
        host::run_page(*ctx, [&] { ctx->create_object(prog_id)->call(entry); });
        return host.output().text;
    }
    std::string admin_class_page(const std::string& prog_id, const std::string& entry, const RequestBuilder& req,
                                 std::shared_ptr<host::Session> session = nullptr) {
        return class_page(prog_id, entry, req, session ? std::move(session) : admin_session("admin", 1));
    }
    std::string redirect() const { return ctx->response().redirect_url(); }
    // The message of a redirect to the error page, decoded ("" for any other).
    std::string error_message() const {
        const std::string prefix = "showerr.asp?action=error&Message=";
        if (!redirect().starts_with(prefix)) return {};
        return host::gbk_decode(host::url_decode_bytes(redirect().substr(prefix.size())));
    }

    // A session of a logged-in administrator.
    std::shared_ptr<host::Session> admin_session(const std::string& name, int flag, const std::string& purview = "") {
        auto s = std::make_shared<host::Session>("sid");
        const std::string key = cache_name();
        s->set(key + "AdminName", host::Variant(name));
        s->set(key + "Flag", host::Variant(flag));
        s->set(key + "Purview", host::Variant(purview));
        return s;
    }
    void add_admin(const std::string& name, const std::string& stored_password, int flag = 1,
                   const std::string& purview = "") {
        const host::Variant values[] = {host::Variant(name), host::Variant(stored_password), host::Variant(flag),
                                        host::Variant(purview)};
        connect()->Execute("insert into OV_Admin (username, password, flag, purview) values (?, ?, ?, ?)", values);
    }
    // The first column of the first row of a query, as text.
    std::string value(const std::string& query) {
        auto rs = connect()->Execute(query);
        return rs->eof() ? std::string("<no row>") : rs->field(host::Variant(0)).text();
    }
    static bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

}  // namespace testing_support
