// The back end's anti-forgery rule, end to end on a demo site: for every
// back-end page that changes something, the change its own form or link
// sends succeeds, and the same request without the form token, with another
// session's token, by GET or from another site is refused (403) with the
// database and the site's files left exactly as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "backend_driver.h"
#include "host/database.h"
#include "host/text.h"
#include "raw_client.h"
#include "serve_process.h"
#include "support/test_host.h"

using testing_server::BackEnd;
using testing_server::HttpReply;
using testing_server::RawClient;
using testing_server::run_orvane;
using testing_server::ServeProcess;
using testing_server::WebForm;
using testing_server::WebPage;

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Every row of every table, and every file below www/ with its bytes.
std::string fingerprint(const fs::path& site) {
    // Builds one text from every table's rows and every file below www/, so that comparing two
    // calls shows whether anything in the database or the site's files changed in between.
    std::string out;
    // The connection names data/site.db and is opened together with the site folder, so each call
    // reads the site's current database rather than a copy.
    auto db = host::open_session("sqlite:data/site.db", site.string());
    auto tables = db->tables();
    // Sorting the table names keeps the text independent of the order in which tables() happens to
    // list them.
    std::sort(tables.begin(), tables.end());
    for (const auto& table : tables) {
        // Every request adds a row to this table, even a refused one or a page only shown, so
        // keeping it in would make every before-and-after comparison differ.
        if (table == "OV_LogInfo") continue;  // the back end's log of what was asked, also of a page only shown
        out += "\n[" + table + "]";
        // The query has no order by, so this relies on an unchanged table giving its rows back in
        // the same order each time.
        for (const auto& row : db->execute("select * from " + db->quote_name(table)).rows) {
            out += "\n";
            // The '|' after each value keeps rows with shifted values, such as "ab","" and
            // "a","b", from giving the same text.
            for (const auto& value : row) out += value.text() + "|";
        }
    }
    // Collecting the files into a std::map orders them by path, because
    // recursive_directory_iterator visits entries in no set order.
    std::map<std::string, std::string> files;
    // std::filesystem throws here if www/ is missing, which fails the test that called it.
    for (const auto& entry : fs::recursive_directory_iterator(site / "www"))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    // Each file adds its path and a hash of its bytes, not the bytes themselves, which keeps the
    // text short for large pages.
    for (const auto& [path, bytes] : files) out += "\n" + path + "#" + std::to_string(std::hash<std::string>{}(bytes));
    return out;
}

// A request as the back end's own page sends it.
struct Sent {
    std::string method;  // "POST", or "GET" for a generator's link
    std::string path;    // with its query; the token may be in it
    // send() puts these in the body for a POST and appends them to the query for a GET.
    Fields fields;
    // send() uses this as the Referer unless it is given another one.
    std::string from;  // the page it was sent from
};

// The result is always a POST to the form's action with the form's own fields, including any
// hidden ov_token the page put there.
Sent from_form(const WebForm& form, const std::string& from) { return {"POST", form.action, form.fields, from}; }

// A link that changes something, as the back end's script sends it.
Sent from_link(BackEnd& web, const std::string& page, const std::string& href_part) {
    // Loads `page` as this session and takes the href that contains the first match of
    // `href_part`, reading from the quote before the match to the quote after it.
    const WebPage shown = web.get(page);
    const auto at = shown.text.find(href_part);
    // prepare runs inside the test, so this exception fails that test with an excerpt of the page.
    if (at == std::string::npos) throw std::runtime_error("no link " + href_part + " on " + shown.excerpt());
    const auto start = shown.text.rfind('"', at) + 1;
    std::string href = shown.text.substr(start, shown.text.find('"', at) - start);
    // The href is read from HTML, so "&amp;" has to become "&" before it can be used as an
    // address.
    href = host::replace_all(href, "&amp;", "&");
    const std::string base = page.substr(0, page.find('?'));
    // A query-only href is added to the page's own path, so "?action=del&editid=3" on
    // /admin/admin_sorting.asp gives /admin/admin_sorting.asp?action=del&editid=3. Any other href
    // replaces the last path segment, so "x.asp?a=1" gives /admin/x.asp?a=1.
    const std::string path = href[0] == '?' ? base + href : base.substr(0, base.rfind('/') + 1) + href;
    // The link is sent as a POST that carries the session's token in the body, the same way the
    // back end's script sends it.
    return {"POST", path, {{"ov_token", web.token()}}, page};
}

// The first form of `page` that `pick` accepts, filled by `fill`.
Sent form_on(BackEnd& web, const std::string& page, const std::function<bool(const WebForm&)>& pick,
             const std::function<void(WebForm&)>& fill) {
    // web.form loads the page and returns the first form that `pick` accepts; `fill` then edits
    // that copy before it is turned into a request.
    WebForm form = web.form(page, pick);
    fill(form);
    return from_form(form, page);
}

std::function<bool(const WebForm&)> named(const std::string& name) {
    return [name](const WebForm& f) { return f.name == name; };
}

// The token given: in the fields, or in the address; "" takes it out.
Sent with_token(Sent sent, const std::string& token) {
    // Records whether the token was a field before removing every ov_token field, because that
    // decides whether a new token goes back into the fields.
    auto& f = sent.fields;
    const bool in_fields = std::any_of(f.begin(), f.end(), [](const auto& p) { return p.first == "ov_token"; });
    f.erase(std::remove_if(f.begin(), f.end(), [](const auto& p) { return p.first == "ov_token"; }), f.end());
    const auto at = sent.path.find("ov_token=");
    // When the address carries the token, the new one goes back into the address only, even if the
    // fields also had one.
    if (at != std::string::npos) {
        const auto end = sent.path.find('&', at);
        // The parameter is removed together with the '&' that follows it. For example,
        // "/a.asp?ov_token=T&x=1" becomes "/a.asp?x=1", and with token U it ends as
        // "/a.asp?x=1&ov_token=U".
        sent.path.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        // When the token was the last parameter, as in "/a.asp?x=1&ov_token=T", the erase leaves
        // "/a.asp?x=1&", so the dangling '&' or '?' is dropped.
        if (sent.path.back() == '&' || sent.path.back() == '?') sent.path.pop_back();
        if (!token.empty()) sent.path += (sent.path.find('?') == std::string::npos ? "?" : "&") + ("ov_token=" + token);
    } else if (in_fields && !token.empty()) {
        f.emplace_back("ov_token", token);
    }
    return sent;
}

// URL-encodes each name and value and joins them with '&'; no fields give "".
std::string encoded(const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + host::url_encode(name) + "=" + host::url_encode(value);
    return body;
}

// An empty `origin` is passed through unchanged to exchange. A non-empty `from` replaces the page
// the request came from as the referrer.
WebPage send(BackEnd& web, const Sent& sent, const std::string& origin = {}, const std::string& from = {}) {
    const std::string referrer = from.empty() ? sent.from : from;
    if (sent.method == "GET") {
        const std::string query = encoded(sent.fields);
        const std::string path =
            query.empty() ? sent.path : sent.path + (sent.path.find('?') == std::string::npos ? "?" : "&") + query;
        return web.exchange("GET", path, "", referrer, origin);
    }
    return web.exchange("POST", sent.path, encoded(sent.fields), referrer, origin);
}

// A refusal counts only with status 403 and the back end's notice that nothing was changed, so a
// 403 for any other reason does not pass.
bool refused(const WebPage& page) {
    return page.status == 403 && page.text.find("没有做任何修改") != std::string::npos;
}

// Holds a label for the trace and a prepare step that loads whatever pages it needs as the session
// and returns the request without sending it.
struct Change {
    const char* what;
    std::function<Sent(BackEnd&)> prepare;
};

// One change per back-end page that writes, through that page's own form or link.
const Change kChanges[] = {
    {"网站设置",
     [](BackEnd& web) {
         // The settings form is the one with a set0 field; only the site name is changed.
         return form_on(
             web, "/admin/admin_setting.asp", [](const WebForm& f) { return f.has("set0"); },
             [](WebForm& f) { f.set("set0", "改过的站名"); });
     }},
    {"修改密码",
     [](BackEnd& web) {
         // The password is set to the value it already has, so every later sign-in with e2e-secret
         // still works.
         return form_on(
             web, "/admin/admin_password.asp", [](const WebForm& f) { return f.has("oldpassword"); },
             [](WebForm& f) {
                 f.set("oldpassword", "e2e-secret");
                 f.set("newpassword", "e2e-secret");
                 f.set("newpassword2", "e2e-secret");
             });
     }},
    {"软件分类 添加",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_sorting.asp?action=add", named("myform"), [](WebForm& f) {
             f.set("sortname", "新的分类");
             f.set("Readme", "说明");
         });
     }},
    {"软件分类 删除", [](BackEnd& web) { return from_link(web, "/admin/admin_sorting.asp", "?action=del&editid="); }},
    {"文章分类 添加",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_class.asp?action=add", named("myform"), [](WebForm& f) {
             f.set("classname", "新的分类");
             f.set("Readme", "说明");
         });
     }},
    {"下载服务器 锁定", [](BackEnd& web) { return from_link(web, "/admin/admin_server.asp", "?action=lock&editid="); }},
    {"软件管理 推荐",
     [](BackEnd& web) {
         // Picks the list's selection form, chooses the action and ticks the record with id 1 in
         // the demo data.
         return form_on(web, "/admin/admin_software.asp", named("selform"), [&](WebForm& f) {
             f.set("action", "indate");
             f.add("selSoftid", "1");
         });
     }},
    {"文章管理 推荐",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_article.asp", named("selform"), [&](WebForm& f) {
             f.set("type", "indate");
             f.add("selarticleid", "1");
         });
     }},
    {"广告管理 添加",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_adcolumn.asp?action=add", named("myform"), [](WebForm& f) {
             f.set("HomeName", "示例网站");
             f.set("LinkUrl", "http://example.com/");
             f.set("Remark", "一段广告");
         });
     }},
    {"调查管理 添加",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_vote.asp?action=add", named("myform"), [](WebForm& f) {
             f.set("topic", "新的调查");
             f.set("Choose_1", "是");
             f.set("Choose_2", "否");
         });
     }},
    {"公告管理 添加",
     [](BackEnd& web) {
         return form_on(web, "/admin/admin_message.asp?action=add", named("myform"), [](WebForm& f) {
             f.set("title", "新的公告");
             f.set("content1", "公告的内容");
         });
     }},
    {"模板编辑",
     [](BackEnd& web) {
         // Appends a CSS comment so that the saved template really differs from the stored one.
         return form_on(
             web, "/admin/admin_template.asp?action=manage&StyleID=1",
             [](const WebForm& f) { return f.has("Style_CSS"); },
             [](WebForm& f) { f.set("Style_CSS", f.get("Style_CSS") + "\n/* 改过 */"); });
     }},
    {"文件管理 新建文件",
     [](BackEnd& web) {
         // Asks the file manager to create forged.txt, which the file part of the fingerprint
         // would show.
         return form_on(web, "/admin/admin_filemanage.asp", named("newform"), [](WebForm& f) {
             f.set("action", "files");
             f.set("CreateName", "forged.txt");
         });
     }},
    {"风格模板 改名",
     [](BackEnd& web) {
         return form_on(
             web, "/admin/admin_loadskin.asp?action=rename&act=&skid=1&mdbname=",
             [](const WebForm& f) { return f.has("skinNAME"); }, [](WebForm& f) { f.set("skinNAME", "改过名的风格"); });
     }},
    {"IP 限制 添加",
     [](BackEnd& web) {
         // Adds an address to the IP limit list, which should add a database row.
         return form_on(
             web, "/admin/admin_lockip.asp?action=add", [](const WebForm& f) { return f.has("ip1"); },
             [](WebForm& f) { f.set("ip1", "10.9.8.7"); });
     }},
    {"批量替换",
     [](BackEnd& web) {
         const std::string page = "/admin/admin_replace.asp";
         WebForm f = web.form(page, "myform");
         f.set("TableName", "OV_Message");
         // Finds myform on each reply of the multi-step wizard, or throws with an excerpt of the
         // reply.
         auto next = [&](const WebPage& step) {
             for (auto& form : testing_server::parse_forms(step.text, step.path))
                 if (form.name == "myform") return form;
             throw std::runtime_error(step.excerpt());
         };
         // These intermediate submits only pick the table, column and search text. They run inside
         // prepare, before the test takes its "before" fingerprint, so only the final replacement
         // form is the change under test.
         f = next(web.submit(f, page));
         f.set("ColumnName", "title");
         f.set("oldString", "公告");
         f = next(web.submit(f, page));
         f.set("newString", "通知");
         return from_form(f, page);
     }},
    {"生成下载首页",
     [](BackEnd& web) {
         // The generator is started by a GET link in the left menu. The href runs from
         // "Create_Index.asp" to the next quote and is prefixed with /admin/, so any token it
         // carries rides in the address.
         const WebPage menu = web.get("/admin/admin_left.asp");
         const auto at = menu.text.find("Create_Index.asp");
         if (at == std::string::npos) throw std::runtime_error(menu.excerpt());
         std::string href = menu.text.substr(at, menu.text.find('"', at) - at);
         return Sent{"GET", "/admin/" + host::replace_all(href, "&amp;", "&"), {}, "/admin/admin_left.asp"};
     }},
    {"生成更新的页面",
     [](BackEnd& web) {
         // Picks the form whose action posts to Create_Changed.asp and sends its fields unchanged.
         return form_on(
             web, "/admin/Create_Changed.asp",
             [](const WebForm& f) { return f.action.find("Create_Changed.asp") != std::string::npos; },
             [](WebForm&) {});
     }},
};

// All tests in the suite share one demo site and one running server, which are created once and
// kept in static pointers.
class Forgery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing_support::TempDir;
        // The demo data gives the pages records to list, so links with editid= and record id 1
        // exist.
        ASSERT_EQ(run_orvane("demo --software 20 --articles 20 --site " + site().string()), 0);
        serve_ = new ServeProcess(site());
    }
    static void TearDownTestSuite() {
        // The server is stopped before its folder is removed.
        delete serve_;
        delete dir_;
    }
    static fs::path site() { return dir_->path() / "site"; }
    static inline testing_support::TempDir* dir_ = nullptr;
    static inline ServeProcess* serve_ = nullptr;
};

TEST_F(Forgery, EveryBackEndChangeNeedsTheFormTokenPostAndTheSitesOwnPages) {
    // Two sessions as the same user on the same server; `other` supplies a token that is valid,
    // but for another session.
    BackEnd web(serve_->port()), other(serve_->port());
    ASSERT_TRUE(web.sign_in("admin", "e2e-secret"));
    ASSERT_TRUE(other.sign_in("admin", "e2e-secret"));
    // If both sessions had the same token, the "another session's token" case would test nothing.
    ASSERT_NE(web.token(), other.token());
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.what);
        // Runs before the "before" fingerprint is taken, so any changes made by the page loads in
        // prepare do not count.
        const Sent real = change.prepare(web);
        const std::string before = fingerprint(site());
        struct Forged {
            const char* how;
            Sent sent;
            std::string origin, from;
        };
        std::vector<Forged> forged = {
            {"without token", with_token(real, "")},
            {"with another session's token", with_token(real, other.token())},
            {"from another site (Referer)", real, "-", "http://evil.example/page.html"},
        };
        // A POST also gets an Origin-only case and a GET copy of itself, whose fields send() moves
        // into the query.
        if (real.method == "POST") {
            forged.push_back({"from another site (Origin)", real, "http://evil.example"});
            Sent by_get = real;
            by_get.method = "GET";
            forged.push_back({"by GET", by_get});
        }
        for (const auto& f : forged) {
            const WebPage reply = send(web, f.sent, f.origin, f.from);
            // A GET of an address whose POST starts work may be the page's own
            // view of it; one too long for an address never reaches the page.
            const bool by_get = std::string(f.how) == "by GET";
            // Sent as a GET, the address may show the page itself (200), or it may be too long to
            // be read at all (431). Either is accepted as long as nothing changed.
            const bool view = by_get && reply.status == 200, too_long = by_get && reply.status == 431;
            EXPECT_TRUE(refused(reply) || view || too_long) << f.how << "\n" << reply.excerpt();
            // Checked after every forged variant, so a change made by any one of them is caught
            // even when its reply looks like a refusal.
            EXPECT_TRUE(fingerprint(site()) == before) << f.how << " changed something";
        }
        // The real request goes last. This shows the token still works after the refused attempts,
        // and it moves the site to a new state before the next change takes its own "before"
        // fingerprint.
        const WebPage done = send(web, real);
        EXPECT_FALSE(refused(done)) << done.excerpt();
        // If the genuine request changed nothing, the unchanged fingerprints after the forged ones
        // would prove nothing.
        EXPECT_FALSE(fingerprint(site()) == before) << "the page's own request changed nothing\n" << done.excerpt();
    }
}

// An upload's body is not read as a form: its token rides in the form's address.
TEST_F(Forgery, AnUploadCarriesTheTokenInItsAddress) {
    BackEnd web(serve_->port()), other(serve_->port());
    ASSERT_TRUE(web.sign_in("admin", "e2e-secret"));
    ASSERT_TRUE(other.sign_in("admin", "e2e-secret"));
    // The upload form's action must carry this session's token in its query.
    const WebForm form = web.form("/admin/admin_filemanage.asp", "upform");
    ASSERT_NE(form.action.find("ov_token=" + web.token()), std::string::npos) << form.action;
    // Builds a multipart body by hand from the form's fields, each GBK-encoded, plus one text
    // file. It is sent over a raw connection with the session cookie and no Referer or Origin
    // header.
    const auto upload = [&](const std::string& target) {
        const std::string boundary = "----forgery";
        std::string body;
        for (const auto& [name, value] : form.fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    host::gbk_encode(value) + "\r\n";
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"upfile1\"; filename=\"uploaded.txt\"\r\n"
                "Content-Type: text/plain\r\n\r\nhello\r\n--" +
                boundary + "--\r\n";
        RawClient client(serve_->port());
        client.send(testing_server::request("POST", target,
                                            "Cookie: " + web.cookie_header() +
                                                "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
                    body);
        return client.read_reply();
    };
    const std::string before = fingerprint(site());
    // Cutting at the first '?' drops the token together with every other query parameter of the
    // action.
    const std::string without = form.action.substr(0, form.action.find('?'));
    for (const std::string& forged : {without, without + "?ov_token=" + other.token()}) {
        EXPECT_EQ(upload(forged).status, 403) << forged;
        EXPECT_TRUE(fingerprint(site()) == before) << forged;
    }
    // Only the form's own address, with this session's token, may get past the check and add the
    // file.
    EXPECT_NE(upload(form.action).status, 403);
    EXPECT_FALSE(fingerprint(site()) == before);
}

TEST_F(Forgery, TheLoginFormCarriesATokenAndABarePostIsRefused) {
    // This POST has no token and no session cookie, like a login sent from a page the site did not
    // serve.
    const std::string body = "username=admin&password=e2e-secret";
    RawClient bare(serve_->port());
    bare.send(testing_server::request("POST", "/admin/login.asp?action=login",
                                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\n") +
              body);
    const HttpReply reply = bare.read_reply();
    EXPECT_EQ(reply.status, 403);
    // The attempt counts as not signed in when either no cookie is set or there is no redirect.
    EXPECT_TRUE(reply.all("Set-Cookie").empty() ||
                reply.header("Location").empty());  // no signed-in session came of it
    BackEnd web(serve_->port());
    EXPECT_TRUE(web.sign_in("admin", "e2e-secret"));
    const std::string first = web.token();
    // Signing in gives the session a new token: one known before is worth nothing after.
    BackEnd again(serve_->port());
    const WebForm login = again.form("/admin/login.asp", "login");
    // The login page gives a token before sign-in, and the test needs it to be non-empty before
    // comparing it.
    const std::string before_sign_in = login.get("ov_token");
    ASSERT_FALSE(before_sign_in.empty());
    ASSERT_TRUE(again.sign_in("admin", "e2e-secret"));
    EXPECT_NE(again.token(), before_sign_in);
    // Each session's token differs from every earlier one, whether it was known before sign-in or
    // came from another session.
    EXPECT_NE(again.token(), first);
}

}  // namespace
