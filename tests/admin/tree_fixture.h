#pragma once
// The three tree pages run through the registry with a super administrator,
// and a check of every tree invariant.
#include <map>
#include <string>
#include <vector>

#include "admin/content/category_tree.h"
#include "support/page_test_fixture.h"

namespace testing_support {

struct TreePage {
    const char* prog;
    const char* entry;
    const char* page;
    const char* table;
    const char* id;
    const char* name;
    const char* parent_field;
    const char* new_id_field;
    const char* detail;  // the third field of the add form
    int max_depth;
    bool categories;
    const char* records;  // "" for servers
    const char* record_category;
    const char* jump_list;  // kernel cache item ("" for servers)
    const char* added;
    const char* edited;
    const char* deleted;
};

extern const TreePage kSortPage, kClassPage, kServerPage;

struct TreeRow {
    long id = 0, root = 0, parent = 0, depth = 0, orders = 0, child = 0;
    std::string path;
};

// The posted forms of the add and edit actions.
std::string add_form(const TreePage& p, long id, long parent, const std::string& name = {});
std::string edit_form(const TreePage& p, long id, long parent, const std::string& name = {});

class TreeTest : public SitePageTest {
protected:
    // Runs the page with a query and an optional posted form; returns its text.
    std::string open(const TreePage& p, const std::string& query, const std::string& form = {});
    // The same on a context and output of its own, so several threads can run pages at once.
    std::string open_alone(const TreePage& p, const std::string& query, const std::string& form,
                           std::shared_ptr<host::Session> session);
    std::string add(const TreePage& p, long id, long parent, const std::string& name = {});
    std::string edit(const TreePage& p, long id, long parent, const std::string& name = {});
    // Rows in tree order (rootid, orders).
    std::vector<TreeRow> rows(const TreePage& p);
    std::map<long, TreeRow> by_id(const TreePage& p);
    // The first broken invariant, or "" (tree columns, tree order, records'
    // tree numbers, the kernel's jump list).
    std::string violation(const TreePage& p);
    // Adds a record to a category, with the category's tree number.
    void add_record(const TreePage& p, long category);
};

}  // namespace testing_support
