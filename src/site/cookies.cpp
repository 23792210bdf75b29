// cookies.asp: the visitor's choice of skin. "action=stylemod&skinid=N"
// stores template N in the skin cookie (0, or a template that does not
// exist, removes the cookie) and goes back; without an action, the list of
// templates to choose from.
#include "host/text.h"
#include "site/notice_page.h"
#include "site/site_page.h"
#include "kernel/request_number.h"

namespace site {

namespace {

// "host[:port]" of an absolute http(s) address, lower-cased; "" otherwise.
std::string authority_of(std::string_view url) {
    const std::string lowered = host::lower(url);
    std::size_t start = 0;
    if (lowered.starts_with("http://")) start = 7;
    else if (lowered.starts_with("https://")) start = 8;
    else return {};
    const std::size_t end = lowered.find_first_of("/?#", start);
    return lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

class Cookies : public SitePage<Cookies> {
public:
    explicit Cookies(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "Cookies"; }

    void Run() {
        if (host::iequals(host::trim(Request()("action").text()), "stylemod")) {
            store_choice();
            Response().Redirect(return_address());
        }
        list_templates();
    }

private:
    // The skin cookie lives a year; an empty key with a past date removes it.
    void store_choice() {
        const long id = chosen_template();
        auto& cookie = Response().Cookies("skin");
        cookie.path = kernel->SetupDir.empty() ? "/" : kernel->SetupDir;
        const double now = host::Date::now().serial;
        if (id > 0) {
            cookie.keys = {{"skinid", std::to_string(id)}};
            cookie.expires = host::Date{now + 365};
        } else {
            cookie.keys = {{"skinid", ""}};
            cookie.expires = host::Date{now - 1};
        }
    }

    // The requested template when it exists, else 0.
    long chosen_template() {
        const long id = orvane::whole_value(Request()("skinid")).value_or(0);
        if (id <= 0) return 0;
        bool found = false;
        host::ignore_errors([&] {
            auto rs = kernel->Execute("select ID from [OV_Template] where ID = " + std::to_string(id));
            found = rs->is_open() && !rs->eof();
        });
        return found ? id : 0;
    }

    // Back to the page the visitor came from when it is one of this site's.
    std::string return_address() const {
        const std::string referrer = Request().ServerVariables("HTTP_REFERER");
        std::string own = Request().ServerVariables("HTTP_HOST");
        if (own.empty()) {
            own = Request().ServerVariables("SERVER_NAME");
            const std::string port = Request().ServerVariables("SERVER_PORT");
            if (!port.empty() && port != "80") own += ":" + port;
        }
        const std::string from = authority_of(referrer);
        if (!from.empty() && from == host::lower(own) && is_web_address(referrer)) return referrer;
        return kernel->SetupDir.empty() ? "/" : kernel->SetupDir;
    }

    void list_templates() {
        std::string list;
        host::ignore_errors([&] {
            kernel->set_Name(host::Variant("Templateslist"));
            if (kernel->ObjIsEmpty()) kernel->ReloadTemplateslist();
            list = kernel->Value().text();
        });
        const std::string current = Request().Cookies("skin", "skinid");
        const std::string base = host::html_encode(kernel->SetupDir) + "cookies.asp?action=stylemod&amp;skinid=";
        std::string rows;
        for (const auto& item : host::split(list, "@@@")) {
            const auto parts = host::split(item, "|||");
            if (parts.size() < 2 || host::trim(parts[0]).empty()) continue;
            const std::string id = host::html_encode(host::trim(parts[0]));
            rows += "<li><a href=\"" + base + id + "\">" + host::html_encode(parts[1]) + "</a>" +
                    (id == current ? "（当前使用）" : "") + "</li>\r\n";
        }
        if (rows.empty()) rows = "<li>还没有可以选择的风格。</li>\r\n";
        rows += "<li><a href=\"" + base + "0\">恢复默认风格</a></li>\r\n";
        write_notice(Response(), "选择网站风格", rows,
                     "<a href=\"" + host::html_encode(kernel->SetupDir) + "\">返回首页</a>");
    }
};

void add_cookies(host::Registry& registry) { add_page<Cookies>(registry, "Cookies"); }

}  // namespace site
