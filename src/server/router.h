#pragma once
// Decides what answers a request: a page of the page table, or a file of the
// web root (with the folder rules: "/dir" → "/dir/", and a folder's index
// file or index page, whichever the page mode puts first).
#include <filesystem>
#include <functional>
#include <optional>

#include "host/request.h"
#include "server/reply.h"
#include "server/static_files.h"
#include "server/web_root.h"
#include "site/page_table.h"

namespace server {

// The server's own pages: /healthz and /metrics, in front of the web root.
enum class OwnPage { None, Health, Metrics };

struct Route {
    std::optional<site::PageEntry> page;  // a page to run on a worker
    Reply reply;                          // otherwise, the answer
    OwnPage own = OwnPage::None;          // or one of the server's own, made on a worker
};

class Router {
public:
    // `static_pages` tells whether the site writes static pages: a folder's
    // index file then comes before its index page; otherwise the live page
    // answers and a stale index file is not served in front of it.
    // `private_folders` is the host setting (see PrivateFiles).
    explicit Router(
        const std::filesystem::path& www, std::function<bool()> static_pages = [] { return true; },
        std::string_view private_folders = {})
        : root_(www, private_folders), files_(root_.private_files()), static_pages_(std::move(static_pages)) {}
    // `request.path` is percent-decoded.
    Route route(const host::RawRequest& request);

private:
    Route folder(const host::RawRequest& request);
    Route file(const host::RawRequest& request, const std::filesystem::path& path);
    std::optional<Route> index_file(const host::RawRequest& request);
    std::optional<Route> written_file(const host::RawRequest& request, const site::PageEntry& page);

    WebRoot root_;
    StaticFiles files_;
    std::function<bool()> static_pages_;
};

}  // namespace server
