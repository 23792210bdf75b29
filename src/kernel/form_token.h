#pragma once
// The back end's anti-forgery token: a random value kept in the visitor's
// session, written into every back-end form (and into the addresses that
// start a generator) and sent back with every request that changes
// something, so a page of another site cannot make the administrator's
// browser change anything. Checked by the site before a back-end page runs.
#include <string>
#include <string_view>

#include "host/request.h"
#include "host/session.h"

namespace orvane::form_token {

// The name of the form field and of the address parameter.
inline constexpr std::string_view kField = "ov_token";

// The session's token, made when the session has none yet.
std::string of(host::Session& session);
// `<input type="hidden" name="ov_token" value="...">`.
std::string hidden_field(host::Session& session);
// `address` with the token added to its query ("a.asp?x=1&ov_token=...").
std::string in_address(host::Session& session, std::string_view address);
// The token the request carries (its address, or its URL-encoded form); "" when none.
std::string sent(const host::Request& request);
// Whether `token` is the session's token (never for a session without one).
bool matches(const host::Session& session, std::string_view token);
// A new token for a session that changes hands (sign-in).
void renew(host::Session& session);

}  // namespace orvane::form_token
