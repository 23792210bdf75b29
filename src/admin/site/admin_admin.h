#pragma once
// Admin_Admin: the administrators (admin_admin.asp, entry Init_Admin), for
// super administrators: the list, adding, editing and deleting accounts.
// An account is a super administrator (flag 1) or holds the rights ticked
// by the pages' names. There is always one super administrator left, and
// nobody changes his own level or rights. Password hashes never leave the
// database.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/page_class.h"

namespace orvane {

// What the page takes from the site it runs in.
struct AdminAccounts {
    // One right an administrator may be given: its code and the names of
    // the back-end pages that check it ("软件分类、文章分类").
    struct Right {
        std::string code;
        std::string pages;
    };
    std::vector<Right> rights;
    // The stored form of a new password, worked out off the page's own
    // thread; nothing when too many hashes wait already.
    std::function<std::optional<std::string>(host::Context&, const std::string&)> hash;
};

class Admin_Admin : public PageClass<Admin_Admin> {
public:
    Admin_Admin(std::shared_ptr<host::Context> context, std::shared_ptr<const AdminAccounts> accounts);
    std::string_view class_name() const override { return "Admin_Admin"; }
    static const host::Members<Admin_Admin>& members();

    void Init_Admin();

    // One account as the page shows it (never its password).
    struct Account {
        long id = 0;
        std::string name;
        long flag = 0;
        std::string purview, last_login, last_address;
    };

private:
    void list();
    void form(bool edit);
    void save(bool edit);
    void remove();
    std::optional<Account> account(long id);
    bool name_taken(const std::string& name, long except);
    bool is_self(const Account& a) const;
    std::string rights_text(const Account& a) const;
    std::string rights_boxes(const std::string& purview) const;
    std::string posted_purview() const;
    std::optional<std::string> posted_password(bool required);

    std::shared_ptr<const AdminAccounts> accounts_;
};

}  // namespace orvane
