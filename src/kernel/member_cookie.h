#pragma once
// The member cookie and what stands behind it. A member who signed in gets
// the cookie the pages know (keys username, grade, usertype, userid under the
// site key's name) plus a signature; the session holds the same facts and a
// key of its own that the signature covers. A cookie counts only when its
// signature, made with the installation secret, matches the session's facts:
// an edited value, a cookie made up or one copied from another session is
// worth nothing. The cookie never holds a password.
#include <optional>
#include <string>
#include <string_view>

#include "host/application.h"
#include "host/request.h"
#include "host/response.h"
#include "host/session.h"

namespace orvane::member {

// The facts of a signed-in member as the pages read them.
struct SignedIn {
    std::string id;
    std::string name;
    std::string grade;
    std::string type;
};

// The cookie's name: the site key of the installation's root folder (a page
// in "user/" has that folder in its own key).
std::string cookie_name(std::string_view download_sn);

// The installation secret (the host's, or one made up for this process).
std::string secret(host::Application& application, const std::string& cache_name);

// The signed-in member of this request: the session's facts when the cookie
// carries them with a good signature; nothing otherwise.
std::optional<SignedIn> verified(const host::Request& request, const host::Session& session,
                                 host::Application& application, const std::string& cache_name,
                                 const std::string& cookie);

// Signs `who` in: facts and a new key into the session, the signed cookie
// (a session cookie, for `path`) into the response.
void sign_in(host::Response& response, host::Session& session, const std::string& secret, const std::string& cache_name,
             const std::string& cookie, const std::string& path, const SignedIn& who);

// Forgets the member: the session's facts go, the cookie is emptied.
void sign_out(host::Response& response, host::Session& session, const std::string& cache_name,
              const std::string& cookie, const std::string& path);

}  // namespace orvane::member
