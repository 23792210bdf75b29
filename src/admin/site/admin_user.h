#pragma once
// Admin_User: the site's members (admin_user.asp, entry Init_User), for
// super administrators: a searchable, paged list (by name or e-mail, by
// group, or those waiting for approval) to lock, unlock, approve or delete
// the ticked members, and the form that sets a member's group, points and
// state. A change of points is logged beside the member's downloads.
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"

namespace orvane {

class Admin_User : public PageClass<Admin_User> {
public:
    explicit Admin_User(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_User"; }
    static const host::Members<Admin_User>& members();

    void Init_User();

private:
    void list();
    bool batch();  // true when it answered the request
    std::string manage_row();
    void form();
    void save();
};

}  // namespace orvane
