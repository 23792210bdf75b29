#pragma once
// Admin_Vote: the polls back end (admin_vote.asp, entry Init_Vote): a paged
// list with operations on the ticked polls, and the form that adds or edits
// one poll of up to five choices with its counts and colours. Every change
// writes the public poll box again (js/showvote.js: the newest open poll).
#include <memory>
#include <optional>
#include <string>

#include "admin/kit/list_page.h"
#include "host/recordset.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_Vote : public PageClass<Admin_Vote> {
public:
    explicit Admin_Vote(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Vote"; }
    static const host::Members<Admin_Vote>& members();

    void Init_Vote();
    // How a stored poll is shown: its colours (six hex digits; the default
    // for any other stored value) and its font size, as an inline style.
    static std::string poll_style(const host::Recordset& poll);
    // Whether `text` is a colour as polls store it ("FFEECC").
    static bool is_colour(const std::string& text);

    // Writes js/showvote.js from the newest open poll (an empty box when
    // there is none); false when the file could not be written.
    bool write_vote_script();

private:
    // A checked poll form.
    struct Poll {
        std::string topic;
        std::string choices[5];
        long counts[5] = {};
        long total = 0;
        long type = 0, locked = 0, font_size = 12;
        std::string background = "FFFFFF", color = "000000";
    };

    void list();
    bool batch_operation();
    void list_rows(host::Recordset& rs, const kit::ListPage& page);
    void form(bool edit);
    std::optional<Poll> checked_form(bool edit);
    void store(bool edit);
    std::shared_ptr<host::Recordset> open(const std::string& statement, long lock = host::Recordset::ReadOnly);
};

}  // namespace orvane
