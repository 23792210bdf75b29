#pragma once
// The pages a visitor sees when the server itself answers with an error
// (missing page, refused method, body too large, failed page, ...): short
// Chinese notices in the look of the site's own notice pages, in GBK.
#include <string>
#include <string_view>

namespace server {

// The page for `status`, as GBK bytes. `detail` is plain text (escaped here).
std::string status_page(unsigned status, std::string_view detail = {});

}  // namespace server
