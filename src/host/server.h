#pragma once
// Server: object creation, path mapping and encoding helpers.
#include <filesystem>
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "host/variant.h"

namespace host {

class Context;

class Server {
public:
    // `site_root` is the web root; `script_path` the URL path of the running page.
    Server(Context& context, std::filesystem::path site_root, std::string script_path);

    // Creates a host object or library class by programmatic identifier
    // (case-insensitive); raises error 429 for an unknown one.
    std::shared_ptr<Dispatch> CreateObject(std::string_view prog_id);
    // Maps a virtual path ("/x" from the web root, "x" from the running page's
    // folder) to a physical path. A path that would leave the site folder is
    // refused with an error.
    std::string MapPath(std::string_view virtual_path) const;
    std::string URLEncode(std::string_view text) const;
    std::string HTMLEncode(std::string_view text) const;
    long ScriptTimeout = 90;

    const std::filesystem::path& site_root() const { return root_; }

private:
    Context& context_;
    std::filesystem::path root_;
    std::string script_dir_;  // URL folder of the running page, "/.../"
};

}  // namespace host
