// admin_left.asp: the back end's menu, built from the page table: every
// back-end page with a group, under its group in table order. Links open in
// the frame "main"; logging out leaves the frame set.
#include <algorithm>
#include <string>
#include <vector>

#include "host/text.h"
#include "kernel/form_token.h"
#include "site/page_table.h"
#include "site/site_page.h"

namespace site {

namespace {

struct MenuItem {
    const PageEntry* page;
    std::string label;
    std::string query;  // after the page's address
};

struct MenuGroup {
    std::string title;
    std::vector<MenuItem> items;
};

// Whether this build has the page: its class, with its entry operation.
// The class is asked on an object bound to no request, which does no work.
bool page_ready(const host::Registry& registry, const PageEntry& e) {
    if (!registry.contains(e.prog_id)) return false;
    bool ready = false;
    host::ignore_errors([&] { ready = registry.create(e.prog_id, nullptr)->has_member(e.entry); });
    return ready;
}

MenuGroup& group_named(std::vector<MenuGroup>& groups, const std::string& title) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const MenuGroup& g) { return g.title == title; });
    return it == groups.end() ? groups.emplace_back(MenuGroup{title, {}}) : *it;
}

// Pages this build has, grouped as the page table groups them, each group
// followed by its further links.
std::vector<MenuGroup> menu_groups(const host::Registry& registry) {
    std::vector<MenuGroup> groups;
    for (const auto& e : page_table()) {
        if (std::string_view(e.folder) != "admin" || !*e.group || !page_ready(registry, e)) continue;
        group_named(groups, e.group).items.push_back({&e, e.label, ""});
    }
    for (const auto& link : menu_links())
        for (const auto& e : page_table())
            if (std::string_view(e.folder) == "admin" && std::string_view(e.name) == link.page &&
                page_ready(registry, e))
                group_named(groups, link.group).items.push_back({&e, link.label, link.query});
    return groups;
}

std::string link_target(const PageEntry& e) {
    return std::string_view(e.prog_id) == "OrvaneSite.Logout" ? "_top" : "main";
}

}  // namespace

class AdminMenu : public SitePage<AdminMenu> {
public:
    explicit AdminMenu(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "AdminMenu"; }

    void Run() {
        check->set_AdminChk(host::Variant(""));
        check->Check_();
        const std::string dir = host::html_encode(kernel->SetupDir);
        std::string out =
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
            "<title>管理菜单</title>\r\n"
            "<link href=\"" + dir + "admin/style.css\" rel=stylesheet type=text/css>\r\n"
            "<script src=\"" + dir + "admin/inc/admin.js\" type=\"text/javascript\"></script>\r\n"
            "</head><body class=menubody>\r\n"
            "<table width=\"100%\" cellpadding=3 cellspacing=1 border=0 class=tableBorder1>\r\n"
            "<tr><th>管理菜单</th></tr>\r\n"
            "<tr><td class=forumRowHighlight>管理员：" + host::html_encode(check->AdminName) + "</td></tr>\r\n"
            "<tr><td class=forumRow><a href=\"" + dir + "\" target=\"_blank\">网站首页</a></td></tr>\r\n"
            "</table>\r\n";
        int n = 0;
        for (const auto& group : menu_groups(context()->registry())) out += group_table(group, ++n);
        out += "</body></html>\r\n";
        Response().Write(out);
    }

private:
    // Opening a generator starts it: its link carries the form token.
    std::string group_table(const MenuGroup& group, int n) {
        const std::string id = "menu" + std::to_string(n);
        std::string out = "<table width=\"100%\" cellpadding=3 cellspacing=1 border=0 class=tableBorder1>\r\n"
                          "<tr><th class=menutitle onclick=\"togglemenu('" + id + "')\">" +
                          host::html_encode(group.title) + "</th></tr>\r\n"
                          "<tbody id=\"" + id + "\">\r\n";
        for (const MenuItem& item : group.items)
            out += "<tr><td class=forumRow><a href=\"" + host::html_encode(address(*item.page) + item.query) +
                   "\" target=\"" + link_target(*item.page) + "\">" + host::html_encode(item.label) +
                   "</a></td></tr>\r\n";
        return out + "</tbody></table>\r\n";
    }

    std::string address(const PageEntry& e) {
        return is_generator_page(e) ? orvane::form_token::in_address(Session(), e.name) : std::string(e.name);
    }
};

void add_admin_menu(host::Registry& registry) { add_page<AdminMenu>(registry, "AdminMenu"); }

}  // namespace site
