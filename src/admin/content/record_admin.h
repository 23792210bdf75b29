#pragma once
// The back end of a section's records (admin_software.asp, admin_article.asp):
// one engine, configured by a RecordKind. It runs the list with its search,
// category filter, pager and batch operations, and the skeleton of adding
// and editing a record; the page class adds its own form, form checks and
// columns. Every change marks what it makes stale (the record, the
// categories it leaves and joins) for the page generators.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "admin/content/record_kind.h"
#include "admin/kit/list_page.h"
#include "host/recordset.h"
#include "kernel/page_class.h"

namespace orvane {

class RecordAdmin : public PageBase {
public:
    RecordAdmin(std::shared_ptr<host::Context> context, const RecordKind& kind);

protected:
    // A category chosen in a form: its tree's root, its id and its name, as
    // the category table has them.
    struct Category {
        long root = 0;
        long id = 0;
        std::string name;
        long depth = 0;
    };

    // The entry operation.
    void run();

    // ---- what a page adds ----
    // The form of a new record (record null) or of a stored one.
    virtual void write_form(host::Recordset* record) = 0;
    // The checks of the form, first failing one wins; false when one failed.
    virtual bool form_valid() = 0;
    // Sets the columns of a new (`adding`) or stored record from the form.
    virtual void fill_record(host::Recordset& rs, bool adding, const Category& category) = 0;
    // After the record row is stored (download addresses).
    virtual void after_store(long /*id*/, bool /*adding*/, const Category& /*category*/) {}
    // Actions of the page beyond add, edit, save, modify and the list.
    virtual bool run_action(const std::string& /*action*/) { return false; }
    // Writes the record's static page; false when it could not.
    bool create_page(long id);
    // Marks the titles of the records `ids` ("3,5") before they are deleted.
    void mark_former_titles(const std::string& ids);

    // ---- helpers for the pages ----
    std::string setting(std::int16_t index) const;
    bool static_mode() const;     // setting 5 is 0
    bool rich_editor() const;     // setting 19 is 1
    std::vector<std::string> setting_items(std::int16_t index) const;  // trimmed, comma-separated
    // The category of the form's choice, read from the tree (never the
    // name the form sent); nothing for a root category or none.
    std::optional<Category> chosen_category();
    std::optional<Category> category(long id);
    // The form value as text, and the record of the request's id.
    std::string form(const std::string& name) const;
    std::shared_ptr<host::Recordset> open(const std::string& statement, long lock = host::Recordset::ReadOnly);
    std::optional<long> request_id() const;
    // The text of the record's description as the form shows it.
    std::string description_for_form(const std::string& stored) const;
    // The plain-text area of the description (no rich editor): the stored
    // text shown as the administrator typed it (its line breaks and
    // character references turned back), so saving it again stores the same.
    std::string text_area(const std::string& stored, int rows) const;
    // Pieces both record forms have: the radio buttons of the configured
    // types (the stored one checked, else the first for a new record), a
    // no/yes pair, the description (heading, then the rich editor's markup
    // `editor_entry` or the text area), an upload frame and the buttons.
    std::string type_radios(const std::string& stored, bool edit) const;
    static std::string yes_no(const char* name, const char* no, const char* yes, bool set);
    void write_description(const std::string& text, int rows, const char* editor_entry, const char* plain_heading);
    static std::string upload_frame(const char* name, const char* page);
    static std::string form_buttons();
    // The description to store: as posted with the rich editor, else
    // encoded; with the form's "save remote pictures" box ticked, the images
    // it references on other servers are copied into the site's picture
    // folder and the text points at the copies.
    std::string description_to_store();
    // The category jump list of the forms, the current choice selected.
    std::string jump_list(long selected);
    // The checks every record form shares, by a table.
    bool run_checks(std::span<const RecordCheck> checks);
    // Whether `value` is one of the configured types.
    bool is_configured_type(const std::string& value) const;
    // The record's public page address from the back end.
    std::string record_link(long id, long category) const;
    // Marks the list pages of the categories (and of their ancestors, whose
    // lists hold their records) stale: every page, or with `rows_only` the
    // pages holding a flagged record.
    void mark_categories(const std::vector<long>& categories, bool rows_only = false);
    void alert_back(const std::string& text);

    const RecordKind& kind;

private:
    void record_form();
    std::string with_local_images(const std::string& text);
    void store(bool adding);
    // The columns every record keeps the same way: published and flagged,
    // and on add its author, zero hits and the times; an edit gets a new
    // time only when its form asks.
    void fill_bookkeeping(host::Recordset& rs, bool adding);
    // The list and its parts. The recycle bin (`bin`) is the same list of
    // the recycled records, with its own operations: restore and delete.
    void list(bool bin);
    // Runs a batch operation; `back` is where its answer leads.
    bool batch(const std::string& operation, const std::vector<long>& ids, const std::string& back);
    // The bin's operation on the ticked records that are in it.
    bool bin_batch(const std::vector<long>& ids);
    std::string bin_address() const;  // "admin_software.asp?action=recycle"
    std::string links_row(bool bin, const std::string& clasid) const;
    std::string jump_menu();
    void list_rows(host::Recordset& rs, long first_number, bool bin);
    void management_row();
    void bin_management_row();
    std::string pager(const kit::ListPage& page, const std::string& caption, const std::string& clasid,
                      const std::string& keyword, bool bin) const;
    std::string list_condition(const std::string& keyword, const std::optional<Category>& clasid);
    // The search's match of `keyword` ("title like '%...%'"), without "where".
    std::string keyword_match(const std::string& keyword);
    // The categories the records are in now.
    std::vector<long> categories_of(const std::string& ids);
    void delete_pages(const std::string& ids);
};

}  // namespace orvane
