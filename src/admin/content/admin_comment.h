#pragma once
// Admin_Comment: the visitors' comments of both sections
// (admin_comment.asp, entry Init_Comment), newest first: filters (waiting
// or shown, section, record, keyword), the page bar, and the batch form
// that approves (`pass`) or deletes (`del`) the ticked comments. A change
// to what a record's page shows marks that page for publishing. An
// administrator sees the sections whose records he may manage.
#include <memory>
#include <string>
#include <vector>

#include "admin/kit/list_page.h"
#include "kernel/page_class.h"
#include "publish/section.h"

namespace orvane {

class Admin_Comment : public PageClass<Admin_Comment> {
public:
    explicit Admin_Comment(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Comment"; }
    static const host::Members<Admin_Comment>& members();

    void Init_Comment();

    // One comment of the list.
    struct Row {
        const publish::Section* section = nullptr;
        long id = 0;
        long record = 0;
        std::string name, text, time, address;
        bool shown = false;
    };

private:
    // The list's filters, from the request.
    struct Filter {
        std::vector<const publish::Section*> sections;  // chosen and allowed
        std::string section;                            // the chosen section's type ("" for both)
        std::string state;                              // "wait", "pass" or ""
        long record = 0;
        std::string keyword;
    };

    std::vector<const publish::Section*> allowed_sections();
    Filter filter(const std::vector<const publish::Section*>& allowed);
    void batch(const std::vector<const publish::Section*>& allowed);
    void list(const Filter& f);
    std::string condition(const Filter& f, std::vector<host::Variant>& params);
    long count(const publish::Section& s, const Filter& f);
    std::vector<Row> newest(const publish::Section& s, const Filter& f, long rows);
    std::string filter_form(const Filter& f);
    std::string rows_html(const std::vector<Row>& rows);
    std::string manage_row();
    std::string page_bar(const Filter& f, const kit::ListPage& page);
};

}  // namespace orvane
