// logout.asp: ends the administrator's session rights and returns to the
// login page of the same folder. Needs no configuration, so it works on a
// closed site too.
#include "kernel/download_cls.h"
#include "site/site_page.h"

namespace site {

class Logout : public BoundPage<Logout> {
public:
    using BoundPage::BoundPage;
    std::string_view class_name() const override { return "Logout"; }

    void Run() {
        const std::string key = orvane::installation_key(Server());
        for (const char* name : {"AdminName", "Flag", "Purview"}) Session().Remove(key + name);
        Session().renew_id(false);  // the signed-in id is worth nothing any more
        Response().Redirect("login.asp");
    }
};

void add_logout(host::Registry& registry) { add_page<Logout>(registry, "Logout"); }

}  // namespace site
