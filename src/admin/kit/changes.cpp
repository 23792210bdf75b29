#include "admin/kit/changes.h"

namespace orvane::kit {

void mark_detail(host::Connection& connection, const std::string& mark, const std::string& detail) {
    const host::Variant params[] = {host::Variant(mark), host::Variant(detail)};
    connection.Execute("insert into OV_StaleInput (input, detail) values (?, ?)", params);
}

void mark_changed(host::Connection& connection, publish::Input input) {
    mark_detail(connection, publish::input_name(input), "");
}

void mark_former_title(host::Connection& connection, const publish::Section& section, long id,
                       const std::string& title) {
    mark_detail(connection, publish::was_mark(section), std::to_string(id) + " " + title);
}

}  // namespace orvane::kit
