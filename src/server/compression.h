#pragma once
// Compressed answers: whether a request takes gzip, which files are worth
// compressing (text), and the gzip form of a body when it is smaller.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/request.h"

namespace server {

// Whether the request's Accept-Encoding takes gzip (not with q=0).
bool accepts_gzip(const host::RawRequest& request);
// Whether a file of this name is text that compresses (pages, styles,
// scripts, plain text, XML, JSON, SVG).
bool compressible(const std::filesystem::path& file);
// The gzip form of `data` (at the best level); nothing when it would not be
// smaller.
std::optional<std::string> gzip(std::string_view data);
// Whether a Content-Type names text that compresses.
bool compressible_type(std::string_view content_type);
// The tag of a body's gzip form: the body's tag with "-gz" before its closing quote.
std::string gzip_tag(const std::string& etag);

}  // namespace server
