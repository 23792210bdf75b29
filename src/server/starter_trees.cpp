/*
 * Seeds the two category tree tables of a new site with small fixed trees, and removes them again
 * when they are still untouched and nothing has been filed in their record tables. Each Tree names
 * its table, columns, record table and rows, so both operations run the same code over both trees
 * through kTrees.
 */
#include "server/starter_trees.h"

#include <span>
#include <string>

namespace server {

using host::Variant;

namespace {

// Laid out as the back end keeps trees.
struct Row {
    // id and parent link the nodes (parent 0 marks a top node), rootid numbers the top-level trees
    // 1, 2 and so on, and child counts direct children: node 1 has child 2 because nodes 2 and 3
    // name it as parent.
    long id, rootid, parent, depth, orders, child;
    const char* name;
    const char* str_parent;
};

// Rows are in ascending id, which unchanged_and_unused relies on when it matches them against the
// stored rows ordered by id.
constexpr Row kCategories[] = {
    {1, 1, 0, 0, 0, 2, "系统工具", "0"}, {2, 1, 1, 1, 1, 0, "系统优化", "1"}, {3, 1, 1, 1, 2, 0, "文件管理", "1"},
    {4, 2, 0, 0, 0, 1, "网络软件", "0"}, {5, 2, 4, 1, 1, 0, "浏览器", "4"},
};
constexpr Row kClasses[] = {{1, 1, 0, 0, 0, 1, "软件教程", "0"}, {2, 1, 1, 1, 1, 0, "入门指南", "1"},
                            {3, 2, 0, 0, 0, 0, "站内公告", "0"}};

// A tree table and the records filed in it.
struct Tree {
    const char* table;
    const char* id_column;
    const char* name_column;
    const char* records;
    std::span<const Row> rows;
};

const Tree kTrees[] = {
    {"OV_SoftSort", "sortid", "SortName", "OV_SoftInfo", kCategories},
    {"OV_Class", "classid", "ClassName", "OV_Article", kClasses},
};

// count(*) returns exactly one row, so row 0, column 0 holds the count.
long count(host::DbSession& db, const std::string& sql) { return db.execute(sql, {}).rows[0][0].to_long(); }

bool unchanged_and_unused(host::DbSession& db, const Tree& tree) {
    // Any record at all in the record table keeps the tree.
    if (count(db, std::string("select count(*) from ") + tree.records) != 0) return false;
    const auto stored = db.execute(std::string("select ") + tree.id_column + ", " + tree.name_column +
                                       ", ParentID, rootid from " + tree.table + " order by " + tree.id_column,
                                   {});
    // Only id, name, parent and rootid are compared; depth, orders, child and strParent may differ
    // and the tree still counts as unchanged.
    if (stored.rows.size() != tree.rows.size()) return false;
    for (std::size_t i = 0; i < stored.rows.size(); ++i) {
        const auto& s = stored.rows[i];
        const Row& r = tree.rows[i];
        if (s[0].to_long() != r.id || s[1].text() != r.name || s[2].to_long() != r.parent || s[3].to_long() != r.rootid)
            return false;
    }
    return true;
}

}  // namespace

void insert_starter_trees(host::DbSession& db) {
    for (const Tree& tree : kTrees) {
        // A table with any row keeps what it has, so running this again inserts nothing twice.
        if (count(db, std::string("select count(*) from ") + tree.table) != 0) continue;
        const std::string sql = std::string("insert into ") + tree.table + " (" + tree.id_column + ", " +
                                tree.name_column +
                                ", rootid, ParentID, depth, orders, strParent, child) values (?,?,?,?,?,?,?,?)";
        for (const Row& r : tree.rows) {
            const Variant values[] = {Variant(r.id),     Variant(r.name),   Variant(r.rootid),     Variant(r.parent),
                                      Variant(r.depth),  Variant(r.orders), Variant(r.str_parent), Variant(r.child)};
            db.execute(sql, values);
        }
    }
}

void remove_unused_starter_trees(host::DbSession& db) {
    for (const Tree& tree : kTrees)
        if (unchanged_and_unused(db, tree)) db.execute(std::string("delete from ") + tree.table, {});
}

}  // namespace server
