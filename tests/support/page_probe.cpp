/*
 * Builds probe templates and reads their output back. It also decodes GBK files and extracts the
 * address from a page's meta refresh tag.
 */
#include "support/page_probe.h"

#include "host/text.h"
#include "support/file_bytes.h"

namespace testing_support {

std::string PageProbe::probe_body(const std::vector<std::string>& names) {
    std::string body = "\n";
    // For "Title" this appends "Title=[{$Title}]\n". Every entry then sits after a "\n", which
    // value_of requires, so a search for "Title" cannot match inside "SubTitle".
    for (const auto& n : names) body += n + "=[{$" + n + "}]\n";
    return body;
}

std::string PageProbe::value_of(const std::string& page, const std::string& name) {
    const std::string open = "\n" + name + "=[";
    const auto at = page.find(open);
    if (at == std::string::npos) return "<missing>";
    const auto start = at + open.size();
    return page.substr(start, page.find("]\n", start) - start);
}

std::string PageProbe::gbk_file(const std::filesystem::path& path) { return host::gbk_decode(file_bytes(path)); }

std::string PageProbe::refresh_url(const std::string& page) {
    const std::string mark = "http-equiv=\"refresh\" content=\"";
    const auto at = page.find(mark);
    if (at == std::string::npos) return {};
    const auto url = page.find("url=", at);
    // The address runs from just after "url=" (searched from the refresh mark onward) up to the
    // next double quote.
    return page.substr(url + 4, page.find('"', url) - url - 4);
}

}  // namespace testing_support
