/*
 * Resolves virtual paths to files under the site root. The constructor derives the running page's
 * URL folder, and MapPath uses it for relative paths, folds dot segments and refuses any path that
 * reaches outside the root. CreateObject is forwarded to the context, and the encoders forward to
 * the text helpers.
 */
#include "host/server.h"

#include <vector>

#include "host/com_error.h"
#include "host/context.h"
#include "host/text.h"

namespace host {

Server::Server(Context& context, std::filesystem::path site_root, std::string script_path)
    : context_(context), root_(std::move(site_root)) {
    const auto slash = script_path.rfind('/');
    // For example, /shop/cart.asp gives /shop/, a name with no slash gives /, and a/b.asp becomes
    // /a/ on the next line.
    script_dir_ = slash == std::string::npos ? "/" : script_path.substr(0, slash + 1);
    if (script_dir_.empty() || script_dir_[0] != '/') script_dir_ = "/" + script_dir_;
}

std::shared_ptr<Dispatch> Server::CreateObject(std::string_view prog_id) { return context_.create_object(prog_id); }

std::string Server::MapPath(std::string_view virtual_path) const {
    std::string path(virtual_path);
    for (auto& c : path)
        if (c == '\\') c = '/';
    auto refuse = [&](const char* why) -> std::string {
        throw ComError(err::InvalidCall, "Server.MapPath()", std::string(why) + ": " + std::string(virtual_path));
    };
    if (path.find('\0') != std::string::npos) refuse("invalid path");
    if (path.size() >= 2 && path[1] == ':') refuse("a physical path is not allowed");
    // Relative paths, including the empty one, start from the page's folder.
    if (path.empty() || path[0] != '/') path = script_dir_ + path;

    std::vector<std::string> parts;
    for (const auto& seg : split(path, "/")) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            // For example, /a/../../x climbs above the root and is refused, while /a/./b/../c
            // keeps only a and c.
            if (parts.empty()) refuse("the path leaves the site folder");
            parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::filesystem::path physical = root_;
    for (const auto& p : parts) physical /= p;
    std::string out = physical.string();
    // /img/ keeps its trailing slash, while / alone maps to the bare root with none added.
    if (path.back() == '/' && !parts.empty()) out += '/';
    return out;
}

std::string Server::URLEncode(std::string_view text) const { return url_encode(text); }
std::string Server::HTMLEncode(std::string_view text) const { return html_encode(text); }

}  // namespace host
