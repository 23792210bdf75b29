#include "upload/file_names.h"

#include <algorithm>
#include <iterator>

#include "host/text.h"

namespace orvane::upload {

namespace {

// Extensions refused whatever the allowed list says: what a browser renders
// as a page or script of this site, and what a web server runs. Flash
// movies (swf) are the editor's Flash uploads; no browser plays them now.
constexpr std::string_view kActiveExtensions[] = {
    // pages and scripts a browser runs as this origin
    "htm", "html", "shtml", "shtm", "stm", "xhtml", "xht", "mht", "mhtml", "svg", "svgz", "xml", "xsl", "xslt",
    "js", "mjs", "hta", "htc",
    // server-side pages and scripts
    "asp", "aspx", "asa", "asax", "ascx", "ashx", "asmx", "axd", "cer", "cdx", "config", "php", "php3", "php4",
    "php5", "phtml", "phar", "cgi", "pl", "py", "rb", "jsp", "jspx", "sh",
    // programs and system scripts
    "exe", "dll", "bat", "cmd", "vbs"};

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

bool is_plain_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return is_control(c) || c == '/' || c == '\\'; });
}

SentName split_sent_name(std::string_view sent) {
    const std::size_t cut = sent.find_last_of("/\\");
    if (cut == std::string_view::npos) return {"", std::string(sent)};
    return {std::string(sent.substr(0, cut + 1)), std::string(sent.substr(cut + 1))};
}

std::string extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string without_trailing_dots(std::string_view name) {
    const std::size_t last = name.find_last_not_of(". ");
    return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

bool is_active_name(std::string_view name) { return is_active_extension(extension_of(name)); }

bool is_active_extension(std::string_view extension) {
    const std::string ext = host::lower(extension);
    return std::ranges::find(kActiveExtensions, ext) != std::end(kActiveExtensions);
}

bool is_storable_extension(std::string_view extension) {
    return std::all_of(extension.begin(), extension.end(), is_letter_or_digit) && !is_active_extension(extension);
}

bool is_storable_name(std::string_view name) {
    return is_plain_name(name) && name == without_trailing_dots(name) && is_storable_extension(extension_of(name));
}

bool is_storable_relative_name(std::string_view name) {
    const std::size_t cut = name.rfind('/');
    if (cut == std::string_view::npos) return is_storable_name(name);
    for (const auto& folder : host::split(name.substr(0, cut), "/"))
        if (!is_plain_name(folder)) return false;
    return is_storable_name(name.substr(cut + 1));
}

}  // namespace orvane::upload
