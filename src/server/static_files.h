#pragma once
// Answers for the files of the web root: content type, validators
// (Last-Modified, ETag) and the conditional requests that use them, HEAD, and
// single byte ranges. Small files come from the content cache. A private
// file is missing, whatever the request asks.
#include <filesystem>

#include "host/request.h"
#include "server/file_cache.h"
#include "server/reply.h"

namespace server {

class StaticFiles {
public:
    explicit StaticFiles(const PrivateFiles& hidden = {}) : hidden_(hidden), cache_(hidden) {}
    // `file` is a regular file inside the web root (see WebRoot).
    Reply reply(const host::RawRequest& request, const std::filesystem::path& file);

private:
    PrivateFiles hidden_;
    FileCache cache_;
};

}  // namespace server
