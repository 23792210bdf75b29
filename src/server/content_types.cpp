/*
 * Maps a file name's extension to the Content-Type sent with it by a linear scan of a fixed table
 * of 22 extensions. Text types carry a charset, while XML and binary types do not.
 */
#include "server/content_types.h"

#include <array>
#include <utility>

#include "host/text.h"

namespace server {

namespace {
// Text the site writes (pages, scripts, style sheets) is GBK; an XML file
// (the feeds, the sitemap) names its encoding itself.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
    {".html", "text/html; charset=gb2312"},
    {".htm", "text/html; charset=gb2312"},
    {".css", "text/css; charset=gb2312"},
    {".js", "application/javascript; charset=gb2312"},
    {".txt", "text/plain; charset=gb2312"},
    {".xml", "application/xml"},
    {".gif", "image/gif"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".webp", "image/webp"},
    {".swf", "application/x-shockwave-flash"},
    {".pdf", "application/pdf"},
    {".json", "application/json"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".zip", "application/octet-stream"},
    {".rar", "application/octet-stream"},
    {".exe", "application/octet-stream"},
}};
}  // namespace

std::string_view content_type_for(const std::filesystem::path& file) {
    // The extension is lowercased first, so "PAGE.HTML" matches ".html". extension() keeps the
    // dot, and a name without one gives an empty string, which matches no entry.
    const std::string ext = host::lower(file.extension().string());
    for (const auto& [e, type] : types)
        if (e == ext) return type;
    return "application/octet-stream";
}

}  // namespace server
