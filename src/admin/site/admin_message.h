#pragma once
// Admin_Message: the site announcements back end (admin_message.asp, entry
// Init_Message): a searchable, paged list with operations on the ticked
// announcements, and the form that adds or edits one.
#include <memory>
#include <optional>
#include <string>

#include "admin/kit/list_page.h"
#include "editor/html_editor.h"
#include "host/recordset.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_Message : public PageClass<Admin_Message> {
public:
    explicit Admin_Message(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Message"; }
    static const host::Members<Admin_Message>& members();

    void Init_Message();

private:
    // The checked values of a posted form.
    struct Posted {
        std::string title;    // encoded
        std::string content;  // as posted with the editor on, else encoded
        std::string writer;
        long statid = 0;
        long isTop = 0;
    };

    void MessageList();
    bool batch_operation();  // true when it answered the request
    void list_head();
    void list_rows(host::Recordset& rs, const kit::ListPage& page);
    void list_manage_row();
    std::string MessagePageBar(const kit::ListPage& page) const;
    void MessageForm(bool edit);
    std::optional<Posted> CheckMessage();
    void SaveMessage();
    void ModifyMessage();
    void DelAllMessage();
    void fill_row(host::Recordset& rs, const Posted& p);
    std::shared_ptr<host::Recordset> open(const std::string& statement, long lock = host::Recordset::ReadOnly);
    bool editor_on() const;

    std::unique_ptr<HtmlEditor> editor_;
};

}  // namespace orvane
