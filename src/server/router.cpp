/*
 * Maps a decoded path to a Route, checked in a fixed order. First come the server's own pages,
 * then page-table pages (possibly answered by a written file), then listed written files, then the
 * web root with its folder rules. A Route holds a page to run, a Reply built here, or an OwnPage.
 * File replies come from StaticFiles, built with the root's private files.
 */
#include "server/router.h"

#include <array>

#include "host/text.h"
#include "server/url_path.h"

namespace server {

namespace {
constexpr std::array<const char*, 2> index_files{"index.html", "index.htm"};

Reply get_only() {
    Reply refused = Reply::error(405);
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
}

OwnPage own_page(const std::string& path) {
    if (path == "/healthz") return OwnPage::Health;
    if (path == "/metrics") return OwnPage::Metrics;
    return OwnPage::None;
}

Reply add_slash(const host::RawRequest& request) {
    std::string location = encode_path(request.path + "/");
    if (!request.query.empty()) location += "?" + request.query;
    return Reply::moved(std::move(location));
}
}  // namespace

Route Router::route(const host::RawRequest& request) {
    if (const OwnPage own = own_page(request.path); own != OwnPage::None) {
        // Own pages accept only GET and HEAD; any other method gets 405 with an Allow header.
        if (request.method != "GET" && request.method != "HEAD") return {{}, get_only()};
        return {{}, {}, own};
    }
    if (auto page = site::find_page(request.path)) {
        if (auto written = written_file(request, *page)) return std::move(*written);
        return {page, {}};
    }
    for (const auto& w : site::written_files()) {
        if (!host::iequals(request.path, w.path)) continue;
        const auto found = root_.resolve(request.path);
        // A written file is served only while static pages are on and the file exists; otherwise
        // the client is redirected to its moved location.
        if (static_pages_() && found.kind == WebRoot::Kind::File) return file(request, found.path);
        return {{}, Reply::moved(w.moved)};
    }
    const bool folder_url = request.path.ends_with('/');
    const auto found = root_.resolve(request.path);
    switch (found.kind) {
    case WebRoot::Kind::File:
        // A file requested as a folder ("/a.txt/") gets 404. A folder requested without its slash
        // is redirected, keeping the query.
        return folder_url ? Route{{}, Reply::error(404)} : file(request, found.path);
    case WebRoot::Kind::Directory:
        return folder_url ? folder(request) : Route{{}, add_slash(request)};
    case WebRoot::Kind::Missing:
        break;
    }
    // A folder that holds only pages (the back end).
    if (folder_url) return folder(request);
    // A missing folder whose index.asp is a page still gets the slash redirect, so "/admin"
    // becomes "/admin/".
    if (site::find_page(request.path + "/index.asp")) return {{}, add_slash(request)};
    return {{}, Reply::error(404)};
}

// The file that stands for a page, where the page says one does.
std::optional<Route> Router::written_file(const host::RawRequest& request, const site::PageEntry& page) {
    using site::FileFirst;
    // Never lets the page always run, and InStaticMode lets the file win only while static pages
    // are on. Any other value lets an existing file win.
    if (page.file_first == FileFirst::Never || (page.file_first == FileFirst::InStaticMode && !static_pages_()))
        return std::nullopt;
    const auto found = root_.resolve(request.path);
    if (found.kind != WebRoot::Kind::File) return std::nullopt;
    return file(request, found.path);
}

// Without static pages the index page comes before index.html; with them the index file comes
// first and the page is the fallback.
Route Router::folder(const host::RawRequest& request) {
    const auto page = site::find_page(request.path + "index.asp");
    if (page && !static_pages_()) return {page, {}};
    if (auto found = index_file(request)) return std::move(*found);
    if (page) return {page, {}};
    return {{}, Reply::error(404)};
}

// index.html is tried before index.htm.
std::optional<Route> Router::index_file(const host::RawRequest& request) {
    for (const char* name : index_files) {
        const auto found = root_.resolve(request.path + name);
        if (found.kind == WebRoot::Kind::File) return file(request, found.path);
    }
    return std::nullopt;
}

// The method is checked only after the path resolves, so a POST to an existing file gets 405, not
// 404.
Route Router::file(const host::RawRequest& request, const std::filesystem::path& path) {
    if (request.method != "GET" && request.method != "HEAD") return {{}, get_only()};
    return {{}, files_.reply(request, path)};
}

}  // namespace server
