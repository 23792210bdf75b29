/*
 * Runs one member of a site object from the command line. parse turns flags into a synthetic
 * request, session and application values, and join_cookies merges the cookie headers.
 * call_command opens the site, builds an in-memory host with its settings, invokes the member
 * inside run_page (wrapped in change recording when the path names a known page), and announces
 * the site change. It then prints the result, any arguments the call changed, and the redirect,
 * cookies and body of the response.
 */
#include "cli/call_command.h"

#include <filesystem>
#include <iostream>

#include "host/dispatch.h"
#include "host/memory_host.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "server/cache_notice.h"
#include "server/site_settings.h"
#include "site/page_call.h"
#include "site/site_registry.h"

namespace orvane::cli {

namespace {

// Splits at the first '=' only, so "a=b=c" gives ("a", "b=c"), and "a" gives ("a", "").
std::pair<std::string, std::string> name_value(const std::string& s) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) return {s, ""};
    return {s.substr(0, eq), s.substr(eq + 1)};
}

// Objects show their class name, Null shows as "Null", and arrays are listed recursively, so an
// array of 1 and an empty string prints "(1, )". Everything else uses the value's text.
std::string describe(const host::Variant& v) {
    if (v.is_object()) return "[object " + std::string(v.object()->class_name()) + "]";
    if (v.is_null()) return "Null";
    if (v.is_array()) {
        std::string s;
        for (const auto& item : v.array().items()) s += (s.empty() ? "" : ", ") + describe(item);
        return "(" + s + ")";
    }
    return v.text();
}

struct Options {
    std::vector<std::string> positional;
    SiteOptions site;
    host::RawRequest request;
    std::vector<std::pair<std::string, std::string>> session, app;
    bool as_admin = false;  // run as a super administrator of the site
};

// Site options are taken out first. Any argument not starting with "--" is positional, and apart
// from --as-admin every flag consumes the next argument. A missing value or an unknown flag fails.
// At least two positionals are needed: the object's class and the member.
bool parse(std::vector<std::string> args, Options& o) {
    if (!take_site_options(args, o.site)) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            o.positional.push_back(a);
            continue;
        }
        if (a == "--as-admin") {
            o.as_admin = true;
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const std::string& v = args[++i];
        if (a == "--path") o.request.path = v;
        else if (a == "--query") o.request.query = v;
        else if (a == "--form") {
            o.request.method = "POST";
            o.request.body = v;
            o.request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        } else if (a == "--cookie") {
            auto [n, val] = name_value(v);
            o.request.headers.emplace_back("Cookie", n + "=" + val);
        } else if (a == "--header") o.request.headers.push_back(name_value(v));
        else if (a == "--server-var") o.request.server_variables.push_back(name_value(v));
        else if (a == "--session") o.session.push_back(name_value(v));
        else if (a == "--app") o.app.push_back(name_value(v));
        else return false;
    }
    return o.positional.size() >= 2;
}

// Several --cookie flags become one Cookie header, as a browser sends them.
void join_cookies(host::RawRequest& r) {
    std::string cookies;
    std::vector<std::pair<std::string, std::string>> rest;
    for (auto& h : r.headers) {
        if (h.first == "Cookie") cookies += (cookies.empty() ? "" : "; ") + h.second;
        else rest.push_back(h);
    }
    if (!cookies.empty()) rest.emplace_back("Cookie", cookies);
    r.headers = std::move(rest);
}

}  // namespace

int call_command(const std::vector<std::string>& args) {
    Options o;
    // Exit code 2 with the usage text on a bad command line, and 1 when the site cannot be opened.
    if (!parse(args, o)) {
        std::cerr << usage_of("call");
        return 2;
    }
    join_cookies(o.request);
    server::SiteLayout layout;
    try {
        layout = open_site(o.site);
    } catch (const std::exception& e) {
        std::cerr << "cannot open the site: " << e.what() << "\n";
        return 1;
    }
    host::MemoryHost host(layout.www(), site::full_registry());
    const auto settings = server::SiteSettings::load(layout);
    server::apply_settings(layout, settings, host.application());
    // --app and --session values are always stored as strings.
    for (auto& [n, v] : o.app) host.application().set(n, host::Variant(v));
    auto session = std::make_shared<host::Session>();
    for (auto& [n, v] : o.session) session->set(n, host::Variant(v));
    // Marks the session as signed in with admin rights by setting two keys prefixed with the
    // site's installation key.
    if (o.as_admin) {
        const std::string key = server::installation_key_of_site(layout);
        session->set(key + "AdminName", host::Variant("orvane call"));
        session->set(key + "Flag", host::Variant(1));
    }

    try {
        auto ctx = host.context(o.request, session);
        // Arguments after the class and member. They are copied before the call so arguments
        // changed by reference can be found afterwards.
        std::vector<host::Variant> call_args(o.positional.begin() + 2, o.positional.end());
        const auto before = call_args;
        host::Variant result;
        // Called as the page of the request's path, it records what it changed as that page does.
        const auto page = site::find_page(o.request.path);
        host::run_page(*ctx, [&] {
            auto object = ctx->create_object(o.positional[0]);
            const auto call = [&] { result = object->invoke(o.positional[1], host::Invoke::Get, call_args); };
            if (page) site::recording_changes(*ctx, *page, call);
            else call();
        });
        // A running server of the site (every node) drops the pages and cache items it kept.
        server::announce_site_change(layout, settings.connection, true);
        std::cout << describe(result) << "\n";
        // Only changed arguments are printed, numbered from 1 as the user typed them after the
        // member name.
        for (std::size_t i = 0; i < call_args.size(); ++i)
            if (!(call_args[i] == before[i])) std::cout << "argument " << i + 1 << ": " << describe(call_args[i]) << "\n";
        const auto& response = ctx->response();
        // The text the page wrote is read from the host's last sink, not from the response object.
        const auto& sink = host.last_sink();
        if (!response.redirect_url().empty()) std::cout << "redirect: " << response.redirect_url() << "\n";
        for (const auto& c : response.cookies()) std::cout << "cookie: " << c.header() << "\n";
        if (!sink->text.empty()) std::cout << "response:\n" << sink->text << "\n";
        return 0;
    } catch (const host::ComError& e) {
        // Only ComError is caught here. Other exceptions leave call_command without the
        // announcement.
        server::announce_site_change(layout, settings.connection, true);  // it may have changed something first
        std::cerr << "error " << e.number() << " (" << e.source() << "): " << e.description() << "\n";
        return 1;
    }
}

}  // namespace orvane::cli
