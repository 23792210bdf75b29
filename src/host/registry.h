#pragma once
// Object registry: programmatic identifier → factory. Filled once at start
// (host objects, then the library's classes) and read-only afterwards.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/text.h"

namespace host {

class Dispatch;
class Context;

class Registry {
public:
    using Factory = std::function<std::shared_ptr<Dispatch>(const std::shared_ptr<Context>&)>;

    void add(std::string prog_id, Factory factory);
    bool contains(std::string_view prog_id) const;
    // Raises error 429 when the identifier is unknown.
    std::shared_ptr<Dispatch> create(std::string_view prog_id, const std::shared_ptr<Context>& context) const;
    std::vector<std::string> prog_ids() const;

private:
    std::map<std::string, Factory, ILess> factories_;
};

// Adds the host's own objects: Scripting.FileSystemObject,
// Scripting.Dictionary, VBScript.RegExp, ADODB.Stream, Microsoft.XMLHTTP.
void register_host_objects(Registry& registry);

}  // namespace host
