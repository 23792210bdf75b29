/*
 * Builds the site's one-box notice page as text and writes it, and vets addresses before they go
 * out as redirects or links.
 */
#include "site/notice_page.h"

#include "host/text.h"

namespace site {

std::string notice_html(std::string_view title, std::string_view message, std::string_view footer,
                        std::string_view stylesheet) {
    // The title is placed in both the window title and the box heading, inserted as given with no
    // escaping here.
    const std::string t(title);
    return "<html><head><title>" + t +
           "</title><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">\r\n"
           "<link href=" + std::string(stylesheet) + " rel=stylesheet type=text/css></head><body><br><br>\r\n"
           "<BR><table cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
           "  <tr><th>" + t + "</th></tr>\r\n"
           "  <tr><td width=100% height=45 class=forumRow>" + std::string(message) + "</td></tr>\r\n"
           "  <tr><td align=center height=25 class=forumRowHighlight>" + std::string(footer) +
           "</td></tr>\r\n</table><BR>\r\n</body></html>\r\n";
}

void write_notice(host::Response& response, std::string_view title, std::string_view message,
                  std::string_view footer) {
    response.Write(notice_html(title, message, footer));
}

bool is_web_address(std::string_view url) {
    const std::string lowered = host::lower(url);
    bool scheme_ok = false;
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (lowered.starts_with(scheme) && lowered.size() > std::string_view(scheme).size()) scheme_ok = true;
    if (!scheme_ok) return false;
    for (unsigned char c : url)
        if (c < ' ' || c == 0x7f) return false;
    return true;
}

bool is_site_or_web_address(std::string_view url) {
    if (url.empty()) return false;
    for (unsigned char c : url)
        if (c < ' ' || c == 0x7f) return false;
    if (is_web_address(url)) return true;
    // A path on this site: no scheme ("javascript:", "data:") and not "//other-host".
    if (url.starts_with("//") || url.starts_with("\\")) return false;
    // A colon counts as a scheme only before the first /, ? or #: "up/a:b.png" passes (colon at 4,
    // slash at 2), while "javascript:x" fails because, with none of those characters, the right
    // side is npos and no position exceeds it.
    const auto colon = url.find(':');
    return colon == std::string_view::npos || colon > url.find_first_of("/?#");
}

}  // namespace site
