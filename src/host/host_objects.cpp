// The host's own creatable objects, by programmatic identifier.
#include "host/connection.h"
#include "host/context.h"
#include "host/dictionary.h"
#include "host/file_system.h"
#include "host/http_client.h"
#include "host/regexp.h"
#include "host/recordset.h"
#include "host/registry.h"
#include "host/stream.h"

namespace host {

namespace {
// Makes a factory that ignores the request context and builds a fresh default-constructed T on
// every call, so each creation yields its own object.
template <class T>
Registry::Factory plain() {
    return [](const std::shared_ptr<Context>&) { return std::make_shared<T>(); };
}
}  // namespace

void register_host_objects(Registry& registry) {
    registry.add("Scripting.FileSystemObject", plain<FileSystemObject>());
    registry.add("Scripting.Dictionary", plain<Dictionary>());
    registry.add("ADODB.Stream", plain<Stream>());
    // Connection is the only object here built from the context: it gets the context's database
    // pools and its wrote() value, or a single null argument when created without a context.
    registry.add("ADODB.Connection", [](const std::shared_ptr<Context>& context) {
        if (!context) return std::make_shared<Connection>(nullptr);
        return std::make_shared<Connection>(context->databases(), context->wrote());
    });
    registry.add("ADODB.Recordset", plain<Recordset>());
    registry.add("VBScript.RegExp", plain<RegExp>());
    registry.add("Microsoft.XMLHTTP", plain<XmlHttp>());
    registry.add("MSXML2.XMLHTTP", plain<XmlHttp>());
}

}  // namespace host
