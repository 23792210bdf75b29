#include "kernel/page_class.h"

#include "host/text.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

// Creation in its fixed order; every step's failure is ignored and the next
// one runs. A redirect of the configuration step (blocked visitor, closed
// site) ends the page right there.
PageBase::PageBase(std::shared_ptr<host::Context> context, Resources resources) : Bound(std::move(context)) {
    if (!bound()) return;
    kernel = std::make_shared<DownLoad_Cls>(this->context());
    ignore_errors([&] { kernel->System_Config(); });
    if (resources == Resources::Database) {
        ignore_errors([&] {
            Conn = Variant(Server().CreateObject("ADODB.Connection"));
            const std::string connection = Application()(kernel->app_name("OV_Soft_ConnectionDatabase")).text();
            Conn.object()->call("Open", {host::trim(connection)});
        });
        ignore_errors([&] { Rs = Variant(Server().CreateObject("ADODB.Recordset")); });
    }
    check = std::make_shared<orvane::Check>(this->context());
}

PageBase::~PageBase() {
    if (Conn.is_object()) ignore_errors([&] { Conn.object()->call("Close"); });
}

void PageBase::finish_dispatch() {
    if (Founderr) Response().Redirect("showerr.asp?action=error&Message=" + Server().URLEncode(ErrMsg));
}

void PageBase::add_error(std::string_view message) {
    ErrMsg += "<li>" + std::string(message) + "</li>";
    Founderr = true;
}

}  // namespace orvane
