#pragma once
// Admin_Article: the article records of the back end (admin_article.asp) on
// the record engine: its form, its checks and columns.
#include "admin/content/record_admin.h"

namespace orvane {

class Admin_Article : public host::Dispatchable<Admin_Article>, public RecordAdmin {
public:
    explicit Admin_Article(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Article"; }
    static const host::Members<Admin_Article>& members();

    void Init_Article() { run(); }

private:
    void write_form(host::Recordset* record) override;
    bool form_valid() override;
    void fill_record(host::Recordset& rs, bool adding, const Category& category) override;
};

}  // namespace orvane
