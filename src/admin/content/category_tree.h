#pragma once
// The back end of the three trees (software categories, article categories,
// download servers): one engine, configured per table by a TreeKind. Every
// change, its reads and checks included, runs in one transaction on the
// page's connection that holds the tree, so two administrators' changes are
// serialised; each leaves the tree valid: inside a rootid, ascending orders walks the tree depth first,
// depth is the parent's + 1, strParent lists exactly the ancestors ("0" at
// the top, "5,9" below), child counts every row below.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/recordset.h"
#include "kernel/page_class.h"

namespace orvane {

struct TreeLink {
    const char* label;
    const char* href;
    const char* confirm;  // question asked before following, or ""
    bool changes = false;  // following it changes something (sent as a POST)
};

// The fixed texts of one tree's pages.
struct TreeTexts {
    const char* title;
    std::vector<const char*> notes;
    std::vector<TreeLink> links;
    const char* noun;  // "分类" / "服务器", for the messages built from it
    // Tree list.
    const char* list_head;
    const char* list_ops;
    const char* add_record;  // first link of a row ("" for none), to add_record_href + id
    const char* add_record_href;
    const char* add_child;
    const char* settings;
    const char* delete_question;
    const char* delete_blocked;
    // Forms.
    const char* add_heading;
    const char* add_button;
    const char* edit_heading;
    const char* name_label;
    const char* top_option;
    // Checks and answers.
    const char* empty_name;
    const char* empty_parent;
    const char* empty_detail;  // description (categories) or address (servers)
    const char* too_deep;
    const char* duplicate_id;
    const char* self_parent;
    const char* has_children;  // refusal of moving a row with rows below ("" = rows move with their subtree)
    const char* below_self;
    const char* added;
    const char* edited;
    const char* delete_has_children;
    const char* deleted;
    // Ordering pages.
    const char* top_order_heading;
    const char* level_order_heading;
    const char* no_rows;
};

struct TreeKind {
    const char* purview;
    const char* page;
    const char* table;
    const char* id;
    const char* name;
    const char* count;  // records added ("" for none)
    bool categories;    // description, template, isUpdate, folders and caches; otherwise address and lock
    int max_depth;
    const char* new_id_field;
    const char* parent_field;
    // The records of a category ("" for none) and what belongs to them.
    const char* records;
    const char* record_key;
    const char* record_category;
    const char* record_category_name;
    std::vector<const char*> record_tables;  // rows keyed by the category id (download addresses)
    std::vector<std::pair<const char*, const char*>> comments;  // table and its record column
    // Folders below SetupDir: list pages of every row, record pages of rows below the top.
    const char* list_folder;
    const char* record_folder;
    // The top-list script of a category: this & id & ".JS" below SetupDir ("" for none).
    const char* top_script = "";
    // Cache items dropped after a change: per template, then the two jump texts.
    const char* cache_list;
    const char* cache_menu;
    const char* cache_jump_menu;
    const char* cache_jump_list;
    // Actions of the ordering pages.
    const char* level_form_action;
    const char* level_save_action;
    // Moving all records of one category: form fields, the kernel's jump list marker.
    const char* move_source_field;
    const char* move_target_field;
    const char* jump_marker;
    const char* jump_marker_request;
    char jump_quote;
    std::string (DownLoad_Cls::*jump_list)();  // the kernel's cached jump list of this tree
    TreeTexts texts;
};

// One row's place in its tree.
struct TreeNode {
    long id = 0;
    long root = 0;
    long parent = 0;
    long depth = 0;
    long orders = 0;
    long child = 0;
    std::vector<long> ancestors;  // from the top down
    std::string name;
};

class CategoryTree : public PageBase {
public:
    CategoryTree(std::shared_ptr<host::Context> context, const TreeKind& kind);

protected:
    // The entry operation: right check, frame, heading, dispatch on action.
    void run();
    // The source choice of the move form (not cached).
    std::string jump_listing();

private:
    using Variant = host::Variant;
    using Op = void (CategoryTree::*)();

    Op action_of(const std::string& action) const;
    void fail(const std::string& message);
    void fail_check(const std::string& message);

    // ---- database ----
    host::Connection& db();
    std::shared_ptr<host::Recordset> query(const std::string& sql);
    std::shared_ptr<host::Recordset> query(const std::string& sql, std::span<const Variant> params);
    long number(const std::string& sql);  // first column of the first row; 0 for none or Null
    long number(const std::string& sql, std::span<const Variant> params);
    std::optional<TreeNode> find(long id);
    std::vector<TreeNode> rows(const std::string& where);
    std::vector<TreeNode> tree_of(long root) { return rows("rootid=" + std::to_string(root)); }
    void write_node(const TreeNode& n);
    void add_to_child(const std::vector<long>& ids, long delta);
    void records_follow(const std::vector<TreeNode>& moved);
    void clear_caches();
    void create_folders(long id, long parent);
    void delete_folders(long id);
    bool page_mode_static();

    // ---- request values ----
    std::string form(const char* name) const;
    std::optional<long> positive_id(const std::string& text);
    std::optional<long> parent_id(const std::string& text);

    // ---- operations ----
    void tree_list();
    void add_form();
    void edit_form();
    void save_new();
    void save_edit();
    void remove();
    void top_order_form();
    void save_top_order();
    void level_order_form();
    void save_level_order();
    void restore();
    void move_form();
    void save_move();
    void lock() { set_lock(1); }
    void unlock() { set_lock(0); }
    void set_lock(int value);

    void move_subtree(const TreeNode& x, const std::optional<TreeNode>& target);
    bool parent_ok(const TreeNode& x, long target, std::optional<TreeNode>& t);
    bool sibling_named(long parent, const std::string& stored, long except);
    std::string duplicate_name(const std::string& name) const;

    // ---- page pieces ----
    void heading();
    std::string parent_options(long selected);
    std::string template_options(long selected);
    std::string order_row(const TreeNode& n, const std::vector<TreeNode>& siblings);

    const TreeKind& kind_;
};

// Text forms of strParent.
std::vector<long> path_ids(const std::string& strparent);
std::string path_text(const std::vector<long>& ids);

}  // namespace orvane
