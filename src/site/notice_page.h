#pragma once
// The small complete page the site's public pages answer with when there is
// nothing else to show: one box with a title and a message, in the look of
// the library's error page (the folder's style.css).
#include <string>
#include <string_view>

#include "host/response.h"

namespace site {

// The page as text. `message` and `footer` are markup; callers escape what
// came from the request. `stylesheet` is the address of the style sheet.
std::string notice_html(std::string_view title, std::string_view message, std::string_view footer,
                        std::string_view stylesheet = "style.css");
// Writes notice_html() with the folder's style sheet.
void write_notice(host::Response& response, std::string_view title, std::string_view message,
                  std::string_view footer = "<a href=javascript:history.go(-1)>返回上一页...</a>");

// Whether an address may be sent to the browser as a redirect or a link:
// http, https or ftp, and no control characters.
bool is_web_address(std::string_view url);
// A web address or a path on this site (an uploaded file); never another scheme.
bool is_site_or_web_address(std::string_view url);

}  // namespace site
