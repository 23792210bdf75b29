#pragma once
// Admin_Lockip: the blocked address list (admin_lockip.asp, entry
// Init_Lockip): the whole list to edit, a form to append patterns, and the
// two saves. Every entry is checked before it is stored, and a list that
// would shut out the administrator himself is stored only when he confirms.
#include <memory>
#include <string>
#include <vector>

#include "kernel/page_class.h"

namespace orvane {

class Admin_Lockip : public PageClass<Admin_Lockip> {
public:
    explicit Admin_Lockip(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Lockip"; }
    static const host::Members<Admin_Lockip>& members();

    void Init_Lockip();
    void addip();
    void ListMain();
    void saveip();
    void delip();

private:
    // The stored list, its entries trimmed and without empty ones.
    std::vector<std::string> stored_entries() const;
    // Where the confirmation posts the same list again, and the fields that carry it.
    struct Resend {
        std::string_view action;
        std::string fields;
    };
    // Checks `entries` and stores them; false when one is refused or the
    // administrator has yet to confirm shutting himself out.
    bool store(const std::vector<std::string>& entries, const Resend& resend);
    void ask_to_confirm(const Resend& resend);

    std::string suggested_;  // the pattern the add form starts with
};

}  // namespace orvane
