#pragma once
// Admin_Software: the software records of the back end (admin_software.asp)
// on the record engine: its form with the download addresses, its checks
// and columns.
#include "admin/content/record_admin.h"

namespace orvane {

class Admin_Software : public host::Dispatchable<Admin_Software>, public RecordAdmin {
public:
    explicit Admin_Software(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Software"; }
    static const host::Members<Admin_Software>& members();

    void Init_Software() { run(); }
    // The download-server drop-down: the top-level servers, `selected` chosen.
    std::string DownServerSelect(long selected, const std::string& name);

private:
    void write_form(host::Recordset* record) override;
    bool form_valid() override;
    void fill_record(host::Recordset& rs, bool adding, const Category& category) override;
    void after_store(long id, bool adding, const Category& category) override;
    bool run_action(const std::string& action) override;

    std::string form_scripts(bool edit) const;
    std::string address_rows(long softid);
    std::string new_address_script();
    void delete_address();
    // The size in KB from the form's number and unit; nothing when the
    // number is none.
    std::optional<long> size_in_kb() const;
};

}  // namespace orvane
