#pragma once
// Admin_Backup: the site's kept backups (admin_backup.asp, entry
// Init_Backup), for super administrators only: the list with size and
// time, a backup made now (a form post), and a backup sent as a download
// (named from the folder's own listing, never a path from the request).
#include <memory>
#include <string>

#include "kernel/page_class.h"

namespace orvane {

class Admin_Backup : public PageClass<Admin_Backup> {
public:
    explicit Admin_Backup(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_Backup"; }
    static const host::Members<Admin_Backup>& members();

    void Init_Backup();

private:
    void list();
    void make();
    void download();
};

}  // namespace orvane
