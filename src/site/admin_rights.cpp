/*
 * Maps back-end pages to right codes and turns that map into the check boxes of the administrators
 * page. page_rights is a fixed table matched to the page table by case-insensitive name.
 * admin_rights walks the page table in order, keeps admin pages whose right has a non-empty code,
 * and merges pages that share a code. admin_admin_factory builds that list once and shares it,
 * with a hashing function, with every Admin_Admin it creates.
 */
#include "site/admin_rights.h"

#include <algorithm>

#include "host/context.h"
#include "host/text.h"
#include "site/hashing_pool.h"
#include "site/page_table.h"
#include "site/password.h"

namespace site {

const std::vector<PageRight>& page_rights() {
    // A code shared by several pages becomes one right. For example, "22" covers both
    // admin_sorting.asp and admin_class.asp.
    static const std::vector<PageRight> table = {
        {"admin_main.asp", ""},          {"admin_setting.asp", nullptr},
        {"admin_password.asp", ""},      {"logout.asp", ""},
        {"admin_admin.asp", nullptr},    {"admin_software.asp", "11"},
        {"admin_sorting.asp", "22"},     {"admin_server.asp", "13"},
        {"admin_article.asp", "21"},     {"admin_class.asp", "22"},
        {"Create_SoftInfo.asp", "32"},   {"Create_Sorting.asp", "31"},
        {"Create_Index.asp", "31"},      {"Create_LateNew.asp", "33"},
        {"Create_Commend.asp", "33"},    {"Create_HotSoft.asp", "32"},
        {"Create_HotTopJs.asp", "18"},   {"Create_Article.asp", "35"},
        {"Create_Listing.asp", "34"},    {"Create_ArticleIndex.asp", "34"},
        {"Create_NewArticle.asp", "36"}, {"Create_HotArticle.asp", "35"},
        {"Create_Feeds.asp", "31"},      {"Create_Changed.asp", ""},
        {"admin_adcolumn.asp", "01"},    {"admin_vote.asp", "54"},
        {"admin_message.asp", "04"},     {"admin_link.asp", nullptr},
        {"admin_template.asp", "03"},    {"admin_loadskin.asp", "03"},
        {"admin_filemanage.asp", "55"},  {"admin_replace.asp", "64"},
        {"admin_lockip.asp", "53"},      {"upfile.asp", "66", "上传文件"},
        {"admin_backup.asp", nullptr},
        {"admin_user.asp", nullptr},     {"admin_usergroup.asp", nullptr},
    };
    return table;
}

std::vector<orvane::AdminAccounts::Right> admin_rights() {
    std::vector<orvane::AdminAccounts::Right> rights;
    auto add = [&](const std::string& code, const std::string& label) {
        // The linear search keeps page-table order: each right appears where its first page
        // stands.
        auto it = std::find_if(rights.begin(), rights.end(), [&](const auto& r) { return r.code == code; });
        if (it == rights.end())
            rights.push_back({code, label});
        else
            it->pages += "、" + label;
    };
    for (const auto& e : page_table()) {
        if (std::string_view(e.folder) != "admin") continue;
        const auto right = std::find_if(page_rights().begin(), page_rights().end(),
                                        [&](const PageRight& r) { return host::iequals(r.page, e.name); });
        // Empty and null codes both give no check box, since they mean every administrator or
        // super administrators only.
        if (right == page_rights().end() || !right->code || !*right->code) continue;
        if (right->label)
            add(right->code, right->label);
        else if (*e.label)
            add(right->code, e.label);
    }
    return rights;
}

host::Registry::Factory admin_admin_factory() {
    auto accounts = std::make_shared<orvane::AdminAccounts>();
    accounts->rights = admin_rights();
    accounts->hash = [](host::Context& context, const std::string& password) -> std::optional<std::string> {
        std::string hash;
        // Hashing runs on the shared HashingPool. When run returns false, the function gives
        // nullopt instead of a hash.
        if (!context.application().store().shared<HashingPool>().run([&] { hash = hash_password(password); }))
            return std::nullopt;
        return hash;
    };
    std::shared_ptr<const orvane::AdminAccounts> shared = std::move(accounts);
    return [shared](const std::shared_ptr<host::Context>& context) {
        return std::make_shared<orvane::Admin_Admin>(context, shared);
    };
}

}  // namespace site
