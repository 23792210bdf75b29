/*
 * Records what a back-end write touched: rows in OV_StaleInput for a whole input or a former
 * title, and a page-only flag on one record.
 */
#include "admin/kit/changes.h"

namespace orvane::kit {

void mark_detail(host::DbSession& db, const std::string& mark, const std::string& detail) {
    const host::Variant params[] = {host::Variant(mark), host::Variant(detail)};
    // The mark and the detail go in as bound parameters, so a title holding quotes is stored as it
    // is.
    db.execute("insert into OV_StaleInput (input, detail) values (?, ?)", params);
}

void mark_changed(host::DbSession& db, publish::Input input) { mark_detail(db, publish::input_name(input), ""); }

void mark_former_title(host::DbSession& db, const publish::Section& section, long id, const std::string& title) {
    // The detail is the id and the title joined by one space; id 42 titled "Foo" gives "42 Foo".
    mark_detail(db, publish::was_mark(section), std::to_string(id) + " " + title);
}

void mark_record_page(DownLoad_Cls& kernel, const publish::Section& section, long id) {
    kernel.Execute(std::string("update ") + section.records + " set isUpdate=" + std::to_string(publish::kPageOnly) +
                   " where " + section.record_id + "=" + std::to_string(id) + " and isUpdate=0");
}

}  // namespace orvane::kit
