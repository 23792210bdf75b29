#pragma once
// Decides what answers a request: a page of the page table, or a file of the
// web root (with the folder rules: "/dir" → "/dir/", and a folder's index
// file or index page).
#include <filesystem>
#include <optional>

#include "host/request.h"
#include "server/reply.h"
#include "server/static_files.h"
#include "server/web_root.h"
#include "site/page_table.h"

namespace server {

struct Route {
    std::optional<site::PageEntry> page;  // a page to run on a worker
    Reply reply;                          // otherwise, the answer
};

class Router {
public:
    explicit Router(const std::filesystem::path& www) : root_(www) {}
    // `request.path` is percent-decoded.
    Route route(const host::RawRequest& request);

private:
    Route folder(const host::RawRequest& request);
    Route file(const host::RawRequest& request, const std::filesystem::path& path);

    WebRoot root_;
    StaticFiles files_;
};

}  // namespace server
