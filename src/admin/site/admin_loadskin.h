#pragma once
// Admin_LoadSkin: skin backup (admin_loadskin.asp, entry Init_LoadSkin).
// Copies templates between the site's template table and a skin file (an
// SQLite database below the web root), renames and deletes them in either
// place, and keeps the column sets of the two tables in step. A template
// also goes to the browser as a skin file of its own (download) and comes
// back from one the browser sends (upload).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/site/skin_tables.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_LoadSkin : public PageClass<Admin_LoadSkin> {
public:
    explicit Admin_LoadSkin(std::shared_ptr<host::Context> context);
    ~Admin_LoadSkin() override;
    std::string_view class_name() const override { return "Admin_LoadSkin"; }
    static const host::Members<Admin_LoadSkin>& members();

    void Init_LoadSkin();

private:
    void template_list(bool from_skin);
    void site_list() { template_list(false); }
    void skin_list() { template_list(true); }
    void ask_skin_file();
    void export_or_delete();
    void import_or_delete();
    void rename_form();
    void save_name();
    void create_table();
    void drop_fields();
    // The template skid as a skin file, sent as an attachment.
    void download();
    // Imports every template of a posted skin file.
    void upload();
    std::string upload_form();

    // Opens the skin file at `address`; a missing file or one that is not a
    // database ends the page with its message.
    skins::TemplateTable& open_skin(const std::string& address);
    // Compares the column sets before a copy (export: site to skin, import:
    // skin to site); false, with the error text, when the copy cannot go on.
    bool columns_ready(bool exporting);
    skins::TemplateTable site_table();
    std::string request_text(const char* name);

    std::string skin_address_;
    std::unique_ptr<host::DbSession> skin_db_;
    std::optional<skins::TemplateTable> skin_;
    std::string notice_;  // shown after a successful export
};

}  // namespace orvane
