/*
 * Decides whether gzip applies to a request and a body, and produces it. accepts_gzip reads the
 * Accept-Encoding list, and compressible and compressible_type judge a file name or a
 * Content-Type. gzip compresses a whole body in one pass, and gzip_tag derives the ETag of the
 * compressed form. The functions share no state.
 */
#include "server/compression.h"

#include <zlib.h>

#include <array>

#include "host/text.h"
#include "server/request_header.h"

namespace server {

bool accepts_gzip(const host::RawRequest& request) {
    // The first item naming gzip or "*" decides the answer, and later items are not read:
    // "gzip;q=0.5" gives true, because "0.5" holds a '5', while "gzip;q=0" gives false.
    for (const auto& item : host::split(request_header(request, "Accept-Encoding"), ",")) {
        const auto semicolon = item.find(';');
        const std::string coding = host::lower(host::trim(item.substr(0, semicolon)));
        if (coding != "gzip" && coding != "*") continue;
        if (semicolon == std::string::npos) return true;
        const std::string parameter = host::lower(host::trim(item.substr(semicolon + 1)));
        // "q=0", "q=0.0", "q=0.000": refused; any other weight takes it.
        if (!parameter.starts_with("q=")) return true;
        const std::string weight = parameter.substr(2);
        return weight.find_first_not_of("0.") != std::string::npos;
    }
    return false;
}

bool compressible(const std::filesystem::path& file) {
    static constexpr std::array<std::string_view, 9> kText = {".html", ".htm",  ".css", ".js", ".txt",
                                                              ".xml",  ".json", ".svg", ".xsl"};
    const std::string extension = host::lower(file.extension().string());
    for (const auto& e : kText)
        if (extension == e) return true;
    return false;
}

bool compressible_type(std::string_view content_type) {
    const std::string type = host::lower(std::string(content_type));
    return type.starts_with("text/") || type.find("xml") != std::string::npos ||
           type.find("json") != std::string::npos || type.find("javascript") != std::string::npos;
}

std::string gzip_tag(const std::string& etag) {
    // A tag shorter than two characters, or not ending in a quote, comes back unchanged; "\"abc\""
    // becomes "\"abc-gz\"".
    if (etag.size() < 2 || etag.back() != '"') return etag;
    return etag.substr(0, etag.size() - 1) + "-gz\"";
}

std::optional<std::string> gzip(std::string_view data) {
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // Sizing the output by deflateBound lets a single Z_FINISH call complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    const auto written = z.total_out;
    deflateEnd(&z);
    // An empty input always yields nothing here, since written can never be below zero.
    if (result != Z_STREAM_END || written >= data.size()) return std::nullopt;
    out.resize(written);
    return out;
}

}  // namespace server
