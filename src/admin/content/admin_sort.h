#pragma once
// Admin_Sort: the back-end page admin_sorting.asp on the tree engine.
#include "admin/content/category_tree.h"

namespace orvane {

class Admin_Sort : public host::Dispatchable<Admin_Sort>, public CategoryTree {
public:
    explicit Admin_Sort(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Sort"; }
    static const host::Members<Admin_Sort>& members();

    void Init_Sorting() { run(); }
    std::string SortJumpList() { return jump_listing(); }
};

}  // namespace orvane
