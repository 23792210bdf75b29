#include "publish/category_box.h"

#include <vector>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/category_scope.h"
#include "publish/record_reader.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

namespace {

struct BoxRow {
    long id, rootid, depth;
    std::string name, readme;
};

}  // namespace

std::string category_box(const Variant& connection, DownLoad_Cls& kernel, const Section& section,
                         const CategoryRow* current, const CategoryBoxSlots& slots,
                         const std::function<std::string(long)>& target) {
    std::string where = "depth=0 order by rootid";
    if (current)
        where = "Parentid=" + std::to_string(current->Child == 0 ? current->ParentID : current->id) +
                " order by orders";
    std::vector<BoxRow> rows;
    ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              std::string("SELECT ") + section.category_id + "," + section.category_name +
                                  ",rootid,Child," + section.category_count + ",Readme,depth FROM " +
                                  section.categories + " where " + where);
        for (; !rs->eof(); rs->MoveNext())
            rows.push_back({long_field(*rs, section.category_id), long_field(*rs, "rootid"), long_field(*rs, "depth"),
                            text_field(*rs, section.category_name), text_field(*rs, "Readme")});
    });

    std::vector<long> category_ids, root_ids;
    for (const auto& r : rows) (r.depth == 0 ? root_ids : category_ids).push_back(r.depth == 0 ? r.rootid : r.id);
    auto by_category = record_counts(connection, kernel, section, section.record_category, category_ids);
    auto by_root = record_counts(connection, kernel, section, "rootid", root_ids);

    std::string box = slots.head;
    if (rows.empty()) box += "<p align=center>还没有任何分类！</p>";
    for (const auto& r : rows) {
        const std::string address = "'" + target(r.id) + "'";
        const std::string num = std::to_string(r.depth == 0 ? by_root[r.rootid] : by_category[r.id]);
        const std::string name = escape::text(section.category_name_kind, r.name);
        std::string link;
        if (current && r.id == current->id) {
            link = "<A href=" + address + " class=ShowLink><B><FONT color=red>" + name + "</font></B></a>";
        } else {
            const std::string tip = escape::attr(section.category_readme_kind,
                                                 host::replace_all(host::replace_all(r.readme, "\r\n", ""), "\"", ""));
            link = "<A href=" + address + "  title='" + tip + "<BR>共有" + section.noun + "： " + num + " " +
                   section.box.unit + "'>" + name + "</a>";
        }
        box += host::replace_all(host::replace_all(slots.row, section.box.name, link), section.box.count, num);
    }
    return box + slots.foot;
}

}  // namespace orvane::publish
