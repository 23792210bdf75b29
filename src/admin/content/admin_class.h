#pragma once
// Admin_Class: the back-end page admin_class.asp on the tree engine.
#include "admin/content/category_tree.h"

namespace orvane {

class Admin_Class : public host::Dispatchable<Admin_Class>, public CategoryTree {
public:
    explicit Admin_Class(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Class"; }
    static const host::Members<Admin_Class>& members();

    void Init_Class() { run(); }
    std::string ClassJumpListing() { return jump_listing(); }
};

}  // namespace orvane
