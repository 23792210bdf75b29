#pragma once
// What the visitors' account pages (user/) share: a member's row with the
// grade of its group, the site's registration settings, the check-code rule,
// the signing in and out of the member cookie, and the page frame.
#include <optional>
#include <string>

#include "host/connection.h"
#include "host/context.h"
#include "kernel/download_cls.h"

namespace site {

// A member as stored, with the grade and name of the group it belongs to.
struct MemberRow {
    long id = 0;
    std::string name, password, email;
    long group = 0;
    long grade = 0;
    std::string group_name;
    long points = 0;
    bool locked = false;
    bool approved = true;
    std::string registered, last_login;
};

// The member of that name (letter case aside) or number.
std::optional<MemberRow> member_named(host::Connection& connection, const std::string& name);
std::optional<MemberRow> member_numbered(host::Connection& connection, long id);

// Site settings of registration: open (an older site without the value:
// yes), approval needed (no), the points a new member starts with and the
// grade of the group a new member joins (0: none).
bool registration_open(orvane::DownLoad_Cls& kernel);
bool registration_waits(orvane::DownLoad_Cls& kernel);
long starting_points(orvane::DownLoad_Cls& kernel);
long starting_grade(orvane::DownLoad_Cls& kernel);

// Whether the account pages ask for the check code (host setting register_code).
bool register_code_on(orvane::DownLoad_Cls& kernel);
// The form's check code ("code") against the one the picture showed; good once.
bool check_code_matches(host::Request& request, host::Session& session);
// The check-code field of a form: input and picture.
std::string check_code_field(orvane::DownLoad_Cls& kernel);

// The number of the member signed in on this request (0: none).
long signed_in_member(orvane::DownLoad_Cls& kernel);
// Signs `member` in on this request's session and cookie.
void sign_member_in(orvane::DownLoad_Cls& kernel, host::Context& context, const MemberRow& member);
void sign_member_out(orvane::DownLoad_Cls& kernel, host::Context& context);

// A whole account page in the site's frame; `heading` and `body` are markup.
std::string member_page(orvane::DownLoad_Cls& kernel, host::Server& server, const std::string& heading,
                        const std::string& body);

}  // namespace site
