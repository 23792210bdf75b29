#pragma once
// Admin_Server: the back-end page admin_server.asp on the tree engine.
#include "admin/content/category_tree.h"

namespace orvane {

class Admin_Server : public host::Dispatchable<Admin_Server>, public CategoryTree {
public:
    explicit Admin_Server(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Server"; }
    static const host::Members<Admin_Server>& members();

    void Init_Server() { run(); }
};

}  // namespace orvane
