#include "publish/category_reader.h"

#include "host/text.h"
#include "kernel/escape.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane::publish {

std::optional<CategoryRow> read_category(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                                         long id) {
    std::optional<CategoryRow> category;
    host::ignore_errors([&] {
        auto rs = open_keyset(connection, kernel,
                              std::string("select ") + section.category_id + "," + section.category_name +
                                  ",rootid,depth,ParentID,strParent,Child from [" + section.categories + "] where " +
                                  section.category_id + " = " + std::to_string(id));
        if (rs->eof()) return;
        category = CategoryRow{long_field(*rs, section.category_id), long_field(*rs, "rootid"),
                               long_field(*rs, "depth"),             long_field(*rs, "ParentID"),
                               long_field(*rs, "Child"),             text_field(*rs, section.category_name),
                               text_field(*rs, "strParent")};
    });
    return category;
}

std::string category_path(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                          const CategoryRow& category, const std::function<std::string(long)>& target) {
    auto link = [&](long id, const std::string& name) {
        return "<a href='" + target(id) + "'>" + escape::text(section.category_name_kind, name) + "</a>";
    };
    std::string path;
    const std::string ancestors = id_list(category.strParent);
    if (category.ParentID != 0 && !ancestors.empty()) {
        host::ignore_errors([&] {
            auto rs = open_keyset(connection, kernel,
                                  std::string("select ") + section.category_id + "," + section.category_name +
                                      " from [" + section.categories + "] where " + section.category_id + " in(" +
                                      ancestors + ") order by depth");
            for (; !rs->eof(); rs->MoveNext())
                path += link(long_field(*rs, section.category_id), text_field(*rs, section.category_name)) + "→";
        });
    }
    return path + link(category.id, category.name);
}

}  // namespace orvane::publish
