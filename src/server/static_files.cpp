#include "server/static_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "host/text.h"
#include "server/byte_range.h"
#include "server/compression.h"
#include "server/content_types.h"
#include "server/entity_tag.h"
#include "server/http_date.h"
#include "server/request_header.h"

namespace server {

namespace {
// `file` is the resolved path, so it is no link: one that became a link since
// it was resolved is not followed.
std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Size and time of change, which every rewrite of a file changes.
// The gzip form of a version has the same tag with "-gz" before the closing quote.
std::string etag_of(const FileStamp& s, bool gzipped = false) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%llx-%llx-%llx%s\"", static_cast<unsigned long long>(s.size),
                  static_cast<unsigned long long>(s.mtime_sec), static_cast<unsigned long long>(s.mtime_nsec),
                  gzipped ? "-gz" : "");
    return buf;
}

bool not_modified(const host::RawRequest& request, const std::string& etag, std::time_t mtime) {
    const std::string inm = request_header(request, "If-None-Match");
    if (!inm.empty()) return none_match_hits(inm, etag);
    const auto since = parse_http_date(request_header(request, "If-Modified-Since"));
    return since && mtime <= *since;
}

// If-Range: the range applies only while the file is the version named.
bool range_applies(const host::RawRequest& request, const std::string& etag, std::time_t mtime) {
    const std::string condition = host::trim(request_header(request, "If-Range"));
    if (condition.empty()) return true;
    if (condition[0] == '"') return condition == etag;
    const auto date = parse_http_date(condition);
    return date && *date == mtime;
}
bool is_page(const std::filesystem::path& file) {
    const std::string extension = host::lower(file.extension().string());
    return extension == ".html" || extension == ".htm";
}
}  // namespace

Reply StaticFiles::reply(const host::RawRequest& request, const std::filesystem::path& file) {
    const auto stamp = hidden_.hides(file) ? std::nullopt : stamp_of(file);
    if (!stamp) return Reply::error(404);
    // Text goes compressed to a client that takes gzip; a range is always of
    // the file itself.
    const bool text = compressible(file);
    std::shared_ptr<const std::string> gzipped;
    if (text && accepts_gzip(request) && request_header(request, "Range").empty())
        gzipped = cache_.gzipped(file, *stamp);
    const std::string etag = etag_of(*stamp, gzipped != nullptr);
    const std::time_t mtime = static_cast<std::time_t>(stamp->mtime_sec);

    Reply r;
    r.head_only = request.method == "HEAD";
    r.headers = {{"Last-Modified", format_http_date(mtime)}, {"ETag", etag}};
    if (text) r.headers.emplace_back("Vary", "Accept-Encoding");
    // A page may be written again at any moment: browsers ask each time
    // whether it changed (pictures, styles and scripts keep their caching).
    if (is_page(file)) r.headers.emplace_back("Cache-Control", "no-cache");
    if (not_modified(request, etag, mtime)) {
        r.status = 304;
        return r;
    }
    r.headers.emplace_back("Content-Type", std::string(content_type_for(file)));
    // Every file is taken as the type its name gives: an uploaded file is
    // never run as a page or a script because of what it holds.
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Accept-Ranges", "bytes");
    if (gzipped) {
        r.headers.emplace_back("Content-Encoding", "gzip");
        r.content = gzipped;
        r.length = gzipped->size();
        return r;
    }

    r.content = cache_.get(file, *stamp);
    if (!r.content) r.file = file;
    const std::uint64_t size = r.content ? r.content->size() : stamp->size;
    r.length = size;

    const std::string range_header = request_header(request, "Range");
    if (range_header.empty() || !range_applies(request, etag, mtime)) return r;
    const ByteRange range = parse_byte_range(range_header, size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        Reply refused = Reply::error(416);
        refused.head_only = r.head_only;
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    if (range.kind == ByteRange::Kind::Part) {
        r.status = 206;
        r.offset = range.first;
        r.length = range.length;
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) + "/" +
                                                    std::to_string(size));
    }
    return r;
}

}  // namespace server
