#include "site/site_registry.h"

#include "kernel/library.h"
#include "site/site_page.h"

namespace site {

void register_site(host::Registry& r) {
    for (auto add : {add_show_err, add_cookies, add_get_code, add_login, add_logout, add_admin_frame, add_admin_menu,
                     add_admin_main, add_admin_password, add_admin_setting, add_download, add_preview_img,
                     add_run_ads, add_message})
        add(r);
}

const host::Registry& full_registry() {
    static const host::Registry registry = [] {
        host::Registry r;
        host::register_host_objects(r);
        orvane::register_library(r);
        register_site(r);
        return r;
    }();
    return registry;
}

}  // namespace site
