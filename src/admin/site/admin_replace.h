#pragma once
// Admin_Replace: bulk text replacement (admin_replace.asp, entry
// Init_Replace) in three steps: choose a table, choose one of its text
// columns and the text to look for (the page counts the rows holding it),
// then enter the replacement and run it. Only tables and columns the schema
// has are offered or accepted, and of those only the ones this administrator
// may change (a table another page keeps to more rights, such as the
// settings or the templates, needs those rights on every step); the texts
// are bound, never written into SQL.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/connection.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_Replace : public PageClass<Admin_Replace> {
public:
    explicit Admin_Replace(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Replace"; }
    static const host::Members<Admin_Replace>& members();

    void Init_Replace();

private:
    void choose_table();
    void choose_column();
    void search();
    void replace();

    // The table and column chosen so far, as the schema names them; an
    // error is added when the schema has no such name.
    std::optional<std::string> chosen_table(const std::string& requested);
    std::optional<std::string> chosen_column(const std::string& table, const std::string& requested);
    // The rows of column `column` of `table` holding `find`.
    long count_holding(const std::string& table, const std::string& column, const std::string& find);
    void refresh_cache(const std::string& table);

    void form_start(std::string_view heading);
    void back_row();
    host::Connection& connection();
};

}  // namespace orvane
