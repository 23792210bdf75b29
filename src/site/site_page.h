#pragma once
// Bases of the site's page classes. Each page answers one entry operation,
// "Run". A SitePage has the library's page life cycle (kernel with the
// configuration loaded, connection, Check); a BoundPage only the request,
// for pages that must work whatever the configuration says (the check-code
// image on a closed site, logout, the frame set).
#include <memory>
#include <span>

#include "host/dispatch.h"
#include "host/text.h"
#include "host/registry.h"
#include "kernel/bound.h"
#include "kernel/page_class.h"

namespace site {

template <class T>
const host::Members<T>& run_member() {
    static const host::Members<T> table = [] {
        host::Members<T> m;
        m.method("Run", [](T& page, std::span<host::Variant>) {
            page.Run();
            return host::Variant();
        });
        return m;
    }();
    return table;
}

template <class T>
class SitePage : public orvane::PageClass<T> {
public:
    using orvane::PageClass<T>::PageClass;
    static const host::Members<T>& members() { return run_member<T>(); }

protected:
    // A back-end form page: after the access check, a POST with action=save
    // runs `save` (which collects errors); errors go to the error page,
    // otherwise the frame shows the success box, or the form when not saving.
    template <class Save, class Form>
    void run_form_page(Save&& save, Form&& form, const std::string& saved_message) {
        const bool saving = host::iequals(this->Request().ServerVariables("REQUEST_METHOD"), "POST") &&
                            host::iequals(host::trim(this->Request()("action").text()), "save");
        if (saving) save();
        this->finish_dispatch();
        this->kernel->admin_header();
        if (saving)
            this->check->Succeed_Msg(saved_message);
        else
            form();
        this->kernel->admin_footer();
    }
};

template <class T>
class BoundPage : public host::Dispatchable<T>, public orvane::Bound {
public:
    using orvane::Bound::Bound;
    static const host::Members<T>& members() { return run_member<T>(); }
};

// Registers page class T as "OrvaneSite." + name.
template <class T>
void add_page(host::Registry& registry, const char* name) {
    registry.add(std::string("OrvaneSite.") + name,
                 [](const std::shared_ptr<host::Context>& context) { return std::make_shared<T>(context); });
}

// One registration function per page file.
void add_show_err(host::Registry& registry);
void add_cookies(host::Registry& registry);
void add_get_code(host::Registry& registry);
void add_login(host::Registry& registry);
void add_logout(host::Registry& registry);
void add_admin_frame(host::Registry& registry);
void add_admin_menu(host::Registry& registry);
void add_admin_main(host::Registry& registry);
void add_admin_password(host::Registry& registry);
void add_admin_setting(host::Registry& registry);
void add_admin_template(host::Registry& registry);
void add_create_changed(host::Registry& registry);
void add_vote(host::Registry& registry);
void add_download(host::Registry& registry);
void add_preview_img(host::Registry& registry);
void add_run_ads(host::Registry& registry);
void add_message(host::Registry& registry);
void add_search(host::Registry& registry);
void add_comment(host::Registry& registry);
void add_feeds(host::Registry& registry);
void add_user_reg(host::Registry& registry);
void add_user_login(host::Registry& registry);
void add_user_index(host::Registry& registry);

}  // namespace site
