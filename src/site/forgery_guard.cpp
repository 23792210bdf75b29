/*
 * Decides whether a request may run a page without anti-forgery proof, and answers refused
 * requests with a 403 notice. forgery_refusal applies its checks in a fixed order: public page,
 * view, method, origin and then the session token. The first check that fails names the refusal.
 */
#include "site/forgery_guard.h"

#include "admin/kit/origin.h"
#include "host/text.h"
#include "kernel/form_token.h"
#include "site/notice_page.h"

namespace site {

namespace {

bool is_back_end(const PageEntry& page) { return host::iequals(page.folder, "admin"); }

// Whether a GET (or HEAD) of `page` with this `action` only shows something.
bool is_view(const PageEntry& page, const host::Request& request) {
    const std::string method = host::upper(request.ServerVariables("REQUEST_METHOD"));
    if (method != "GET" && method != "HEAD") return false;
    // Without views nothing counts as a view, so every request of an admin page with no views
    // needs proof.
    if (page.views == nullptr) return false;
    const std::string_view views = page.views;
    // "*" makes every GET or HEAD a view. Otherwise the trimmed action must equal one of the
    // "|"-separated names, so an empty action passes only through an empty name.
    if (views == "*") return true;
    const std::string action = host::trim(request.QueryString("action").text());
    for (const auto& view : host::split(std::string(views), "|"))
        if (view == action) return true;
    return false;
}

struct RefusalText {
    Refusal refusal;
    const char* message;
};
constexpr RefusalText kRefusalTexts[] = {
    {Refusal::NotPosted, "此操作只能通过后台页面上的表单或按钮提交，直接打开的地址不会执行。本次请求没有做任何修改。"},
    {Refusal::NoToken,
     "此操作没有通过安全校验：页面已过期，或者请求不是从本站后台页面发出的。本次请求没有做任何修改，请刷新后台页面后重"
     "新操作。"},
    {Refusal::ForeignOrigin, "此请求来自其他网站的页面，已被拒绝。本次请求没有做任何修改。"},
};

}  // namespace

// A back-end request naming neither is judged by its token alone.
bool from_own_pages(const host::Request& request) {
    const std::string origin = host::trim(request.ServerVariables("HTTP_ORIGIN"));
    if (!origin.empty()) return orvane::kit::is_own_origin(request, origin);
    const std::string referrer = host::trim(request.ServerVariables("HTTP_REFERER"));
    return referrer.empty() || orvane::kit::is_own_origin(request, referrer);
}

Refusal forgery_refusal(const host::Request& request, const host::Session& session, const PageEntry& page) {
    if (!is_back_end(page) && page.views == nullptr) return Refusal::None;  // a public page
    if (is_view(page, request)) return Refusal::None;
    const bool posted = host::iequals(request.ServerVariables("REQUEST_METHOD"), "POST");
    // A generator page may be started by a GET, but it still faces the origin and token checks
    // below.
    if (!posted && !is_generator_page(page)) return Refusal::NotPosted;
    if (!from_own_pages(request)) return Refusal::ForeignOrigin;
    if (!orvane::form_token::matches(session, orvane::form_token::sent(request))) return Refusal::NoToken;
    return Refusal::None;
}

void write_refusal(host::Response& response, Refusal refusal) {
    response.status = 403;
    // Refusal::None has no text, so for it only the 403 status is set.
    for (const auto& entry : kRefusalTexts)
        if (entry.refusal == refusal) write_notice(response, "操作被拒绝", entry.message);
}

}  // namespace site
