/*
 * Ties a member's cookie to the session. sign_in stores the member's facts and a fresh random key
 * in the session, and writes the same facts with an HMAC signature into the cookie. verified
 * accepts a request only when the cookie's facts equal the session's and its signature matches one
 * recomputed with that key and the installation secret. sign_out removes both, and secret supplies
 * the HMAC key from application state under the cache name.
 */
#include "kernel/member_cookie.h"

#include "host/crypto.h"
#include "host/text.h"

namespace orvane::member {

namespace {

// Session variables of the signed-in member (after the installation key).
constexpr const char* kId = "MemberId";
constexpr const char* kName = "MemberName";
constexpr const char* kGrade = "MemberGrade";
constexpr const char* kType = "MemberType";
constexpr const char* kKey = "MemberKey";

// Each piece with its length before it, so no two sets of facts sign alike.
std::string signature(const std::string& secret, const std::string& key, const SignedIn& who) {
    std::string message = "member";
    for (const std::string* piece : {&key, &who.id, &who.name, &who.grade, &who.type})
        message += "|" + std::to_string(piece->size()) + ":" + *piece;
    return host::hmac_hex(secret, message);
}

}  // namespace

std::string cookie_name(std::string_view download_sn) {
    std::string name(download_sn);
    // Drops "user/" but keeps the slash before it: "/soft/user/" becomes "/soft/".
    if (name.ends_with("/user/")) name.erase(name.size() - 5);
    return name;
}

std::string secret(host::Application& application, const std::string& cache_name) {
    const std::string name = cache_name + "OV_Soft_Secret";
    std::string value = application(name).text();
    // The common path reads without the lock; under it the value is read again, so two first
    // requests cannot each store a different secret.
    if (!value.empty()) return value;
    application.Lock();
    value = application(name).text();
    if (value.empty()) {
        value = host::random_hex(32);
        application.set(name, host::Variant(value));
    }
    application.UnLock();
    return value;
}

std::optional<SignedIn> verified(const host::Request& request, const host::Session& session,
                                 host::Application& application, const std::string& cache_name,
                                 const std::string& cookie) {
    const std::string key = session(cache_name + kKey).text();
    // Without a session key or id no member is signed in, whatever the cookie says.
    if (key.empty()) return std::nullopt;
    SignedIn who{session(cache_name + kId).text(), session(cache_name + kName).text(),
                 session(cache_name + kGrade).text(), session(cache_name + kType).text()};
    if (who.id.empty()) return std::nullopt;
    const SignedIn sent{request.Cookies(cookie, "userid"), request.Cookies(cookie, "username"),
                        request.Cookies(cookie, "grade"), request.Cookies(cookie, "usertype")};
    // Every fact in the cookie must equal the session's exactly.
    if (sent.id != who.id || sent.name != who.name || sent.grade != who.grade || sent.type != who.type)
        return std::nullopt;
    // The signature is recomputed from the session's key, so a cookie signed for another session,
    // or before the last sign-in, fails.
    if (!host::equal_in_constant_time(request.Cookies(cookie, "sign"),
                                      signature(secret(application, cache_name), key, who)))
        return std::nullopt;
    return who;
}

void sign_in(host::Response& response, host::Session& session, const std::string& secret, const std::string& cache_name,
             const std::string& cookie, const std::string& path, const SignedIn& who) {
    // A new key at each sign-in makes the signatures of earlier cookies stop matching.
    const std::string key = host::random_hex(16);
    session.set(cache_name + kId, host::Variant(who.id));
    session.set(cache_name + kName, host::Variant(who.name));
    session.set(cache_name + kGrade, host::Variant(who.grade));
    session.set(cache_name + kType, host::Variant(who.type));
    session.set(cache_name + kKey, host::Variant(key));
    auto& c = response.Cookies(cookie);
    // The password key is written empty.
    c.keys = {{"username", who.name}, {"password", ""},   {"grade", who.grade},
              {"usertype", who.type}, {"userid", who.id}, {"sign", signature(secret, key, who)}};
    c.path = path.empty() ? "/" : path;
    c.http_only = true;
    c.same_site = "Lax";
}

void sign_out(host::Response& response, host::Session& session, const std::string& cache_name,
              const std::string& cookie, const std::string& path) {
    // All five session entries go, so verified finds no key afterwards.
    for (const char* name : {kId, kName, kGrade, kType, kKey}) session.Remove(cache_name + name);
    auto& c = response.Cookies(cookie);
    c.keys = {{"userid", ""}};
    c.path = path.empty() ? "/" : path;
    // An expiry before now makes the browser drop the cookie.
    c.expires = host::Date{host::Date::now().serial - 1};
}

}  // namespace orvane::member
