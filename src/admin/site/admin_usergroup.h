#pragma once
// Admin_UserGroup: the member groups (admin_usergroup.asp, entry
// Init_UserGroup), for super administrators: the groups by grade with their
// member counts, the form that adds or edits one, and deleting a group no
// member belongs to. A record's isMember names the grade a member's group
// must have to download it; grades are unique, so a grade names one group.
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"

namespace orvane {

class Admin_UserGroup : public PageClass<Admin_UserGroup> {
public:
    explicit Admin_UserGroup(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_UserGroup"; }
    static const host::Members<Admin_UserGroup>& members();

    void Init_UserGroup();

    struct Group {
        long id = 0;
        std::string name;
        long grade = 0;
    };

private:
    void list();
    void form(bool edit);
    std::optional<Group> posted();
    void save(bool edit);
    void remove();
};

}  // namespace orvane
