#pragma once
// The rights an administrator may be given, by the back-end pages that
// check them, and the administrators page built with them and with the
// site's password hashing.
#include <string>
#include <vector>

#include "admin/site/admin_admin.h"
#include "host/registry.h"

namespace site {

// The right a back-end page of the menu checks: a code, every administrator
// (""), or super administrators only (null).
struct PageRight {
    const char* page;  // as in the page table
    const char* code;
    const char* label = nullptr;  // for a page without a menu label
};

const std::vector<PageRight>& page_rights();

// One check box per code, named after its pages in menu order.
std::vector<orvane::AdminAccounts::Right> admin_rights();

host::Registry::Factory admin_admin_factory();

}  // namespace site
