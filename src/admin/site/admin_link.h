#pragma once
// Admin_Link: the friend links of the home page (admin_link.asp, entry
// Init_Link), for super administrators: a searchable, paged list in the
// home page's order with the order numbers to change, lock, unlock or
// delete the ticked links, and the form that adds or edits one. Addresses
// are taken only when they may be linked.
#include <memory>
#include <optional>
#include <string>

#include "admin/kit/list_page.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_Link : public PageClass<Admin_Link> {
public:
    explicit Admin_Link(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Link"; }
    static const host::Members<Admin_Link>& members();

    void Init_Link();

    // One friend link as stored.
    struct Link {
        long id = 0;
        std::string name, readme, url, logo;
        long is_logo = 0;
        long order = 0;
        long locked = 0;
    };

private:
    void list();
    bool batch();  // true when it answered the request
    void save_orders();
    std::string manage_row(const std::string& listed);
    void form(bool edit);
    std::optional<Link> posted();
    void save(bool edit);
    long next_order();
};

}  // namespace orvane
