/*
 * Keeps one random token per session, made on first need by of(). hidden_field and in_address
 * write it into forms and addresses, sent reads it back from a request, and matches compares it.
 * renew replaces it.
 */
#include "kernel/form_token.h"

#include "host/crypto.h"

namespace orvane::form_token {

namespace {
constexpr std::string_view kSessionKey = "OV_FormToken";
constexpr std::size_t kTokenBytes = 24;
}  // namespace

std::string of(host::Session& session) {
    std::string token = session(kSessionKey).text();
    if (token.empty()) {
        token = host::random_hex(kTokenBytes);
        session.set(kSessionKey, host::Variant(token));
    }
    return token;
}

std::string hidden_field(host::Session& session) {
    return "<input type=\"hidden\" name=\"" + std::string(kField) + "\" value=\"" + of(session) + "\">";
}

std::string in_address(host::Session& session, std::string_view address) {
    // Uses "&" when the address already has a query.
    const char joint = address.find('?') == std::string_view::npos ? '?' : '&';
    return std::string(address) + joint + std::string(kField) + "=" + of(session);
}

std::string sent(const host::Request& request) {
    std::string token = request.query_values().item(kField).text();
    // A token in the address takes precedence over one in the form.
    if (token.empty()) token = request.form_values().item(kField).text();
    return token;
}

bool matches(const host::Session& session, std::string_view token) {
    const std::string expected = session(kSessionKey).text();
    // An empty session token never matches, not even an empty sent token.
    return !expected.empty() && host::equal_in_constant_time(expected, token);
}

void renew(host::Session& session) { session.set(kSessionKey, host::Variant(host::random_hex(kTokenBytes))); }

}  // namespace orvane::form_token
