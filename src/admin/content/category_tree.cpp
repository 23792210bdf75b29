// The tree engine: dispatch, the statements of every change, folders and
// caches. The pages it writes are in category_tree_pages.cpp.
#include "admin/content/category_tree.h"

#include <algorithm>
#include <cstdint>

#include "admin/kit/changes.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;

namespace {

std::string num(long v) { return std::to_string(v); }

// Builds a comma-separated list for "in (...)" clauses, e.g. {3,7,12} gives "3,7,12". An empty
// vector gives an empty string, which is why add_to_child returns before using it.
std::string join_ids(const std::vector<long>& ids) {
    std::string out;
    for (long id : ids) out += (out.empty() ? "" : ",") + num(id);
    return out;
}

// The first key of the tree locks (the second names the table).
constexpr long kTreeLockClass = 720515;

// Linear search. Ancestor lists are short, at most max_depth entries.
bool holds(const std::vector<long>& ids, long id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The rows of `tree` (in orders) that are x or lie below it.
std::vector<TreeNode> subtree(const std::vector<TreeNode>& tree, const TreeNode& x) {
    // This relies on every row's ancestors listing all of its ancestors, not just its parent. The
    // result keeps the order of `tree`, so with rows in orders sequence, x comes first and its
    // descendants follow.
    std::vector<TreeNode> out;
    for (const auto& r : tree)
        if (r.id == x.id || holds(r.ancestors, x.id)) out.push_back(r);
    return out;
}

// A server address always uses "/" and ends with it.
std::string server_url(const std::string& posted) {
    std::string url = host::replace_all(posted, "\\", "/");
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

// A category name as stored: one line, its quotes (ChkFormStr) and angle
// brackets as character references, like the names of the other forms.
std::string stored_name(const DownLoad_Cls& kernel, const std::string& posted) {
    // ChkFormStr runs first and the angle brackets are replaced afterwards. Both sibling_named and
    // the insert or update compare and store this exact form.
    return host::replace_all(host::replace_all(kernel.ChkFormStr(Variant(posted)), "<", "&lt;"), ">", "&gt;");
}

// A lock number per tree, the same in every process that runs this code.
std::int64_t tree_lock_key(std::string_view table) {
    // The 32-bit hash is cast to a signed 32-bit value so that, together with kTreeLockClass, it
    // fits the two-integer form of pg_advisory_xact_lock.
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : table) hash = (hash ^ c) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

// Every statement of one change, or none of them. The transaction holds the
// tree from its first statement, so the reads and checks of a change never
// see another change half done: SQLite's transactions take the write lock
// when they begin; on PostgreSQL a lock per tree, held until the end.
class Transaction {
public:
    // The session transaction starts in the member initialiser, before the lock statement, so the
    // advisory lock belongs to this transaction and is released when it ends. Callers that return
    // early never reach commit().
    Transaction(host::Connection& connection, std::string_view tree) : transaction_(connection.session()) {
        auto& session = connection.session();
        if (session.engine() == host::DbEngine::Postgres) {
            session.execute("select pg_advisory_xact_lock(" + std::to_string(kTreeLockClass) + ", " +
                            std::to_string(tree_lock_key(tree)) + ")");
        }
    }
    void commit() { transaction_.commit(); }

private:
    // Owns the session transaction for the lifetime of one operation.
    host::SessionTransaction transaction_;
};

}  // namespace

// Parses a stored strParent value, e.g. "0,3,7" gives {3,7}. Zeros, negatives and non-numbers are
// dropped, so a top-level "0" gives an empty list.
std::vector<long> path_ids(const std::string& strparent) {
    std::vector<long> ids;
    for (const auto& item : host::split(strparent, ",")) {
        const auto id = whole_number(item);
        if (id && *id > 0) ids.push_back(*id);
    }
    return ids;
}

// Inverse of path_ids: an empty list is stored as "0", so a top-level row keeps a non-empty
// strParent.
std::string path_text(const std::vector<long>& ids) { return ids.empty() ? "0" : join_ids(ids); }

CategoryTree::CategoryTree(std::shared_ptr<host::Context> context, const TreeKind& kind)
    : PageBase(std::move(context), Resources::Database), kind_(kind) {}

// ---- entry and dispatch -------------------------------------------------------

void CategoryTree::run() {
    // The permission check on the kind's purview runs before any header or action.
    check->set_AdminChk(Variant(kind_.purview));
    check->Check_();
    kernel->admin_header();
    heading();
    // Every action string maps to a member; unknown ones fall back to the tree list.
    const Op op = action_of(Request()("action").text());
    // Only ComError is caught here; any other exception leaves run() before the footer is written.
    try {
        (this->*op)();
    } catch (const host::ComError& e) {
        // The transaction of the operation has been rolled back.
        fail("<li>数据库操作失败，本次修改没有保存：" + host::html_encode(e.description()) + "</li>");
    }
    // Messages gathered by fail and fail_check are shown once, after the operation has finished.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// The level-order actions come from the kind and are tested before the table. A table entry
// applies only when its Where is All or matches the kind. Example: "lock" on a category kind
// matches no entry and shows the tree list.
CategoryTree::Op CategoryTree::action_of(const std::string& action) const {
    enum Where { All, Categories, Servers };
    struct Entry {
        const char* action;
        Op op;
        Where where;
    };
    static const Entry table[] = {
        {"add", &CategoryTree::add_form, All},
        {"edit", &CategoryTree::edit_form, All},
        {"savenew", &CategoryTree::save_new, All},
        {"savedit", &CategoryTree::save_edit, All},
        {"del", &CategoryTree::remove, All},
        {"orders", &CategoryTree::top_order_form, Categories},
        {"updatorders", &CategoryTree::save_top_order, Categories},
        {"RestoreBoard", &CategoryTree::restore, Categories},
        {"move", &CategoryTree::move_form, Categories},
        {"savemove", &CategoryTree::save_move, Categories},
        {"lock", &CategoryTree::lock, Servers},
        {"free", &CategoryTree::unlock, Servers},
    };
    if (action == kind_.level_form_action) return &CategoryTree::level_order_form;
    if (action == kind_.level_save_action) return &CategoryTree::save_level_order;
    const Where here = kind_.categories ? Categories : Servers;
    for (const auto& e : table)
        if (action == e.action && (e.where == All || e.where == here)) return e.op;
    return &CategoryTree::tree_list;
}

// Replaces any earlier message, unlike fail_check.
void CategoryTree::fail(const std::string& message) {
    ErrMsg = message;
    Founderr = true;
}

// Form checks collect their message after a line break.
void CategoryTree::fail_check(const std::string& message) {
    ErrMsg += "<br>" + message;
    Founderr = true;
}

// ---- database -----------------------------------------------------------------

host::Connection& CategoryTree::db() {
    // Raises instead of returning null when Conn holds no Connection, so callers can use the
    // reference directly.
    auto connection = Conn.as<host::Connection>();
    if (!connection) host::err::raise(host::err::ObjectRequired, "no database connection");
    return *connection;
}

std::shared_ptr<host::Recordset> CategoryTree::query(const std::string& sql) {
    // Each statement increments the kernel's query counter, which is stored as a double inside a
    // Variant.
    auto rs = db().Execute(sql);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    return rs;
}

std::shared_ptr<host::Recordset> CategoryTree::query(const std::string& sql, std::span<const Variant> params) {
    auto rs = db().Execute(sql, params);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    return rs;
}

long CategoryTree::number(const std::string& sql) { return number(sql, {}); }

// Returns the first column of the first row. A closed or empty result, null or empty gives 0, so
// "max(rootid)" on an empty table plus 1 yields tree number 1.
long CategoryTree::number(const std::string& sql, std::span<const Variant> params) {
    auto rs = params.empty() ? query(sql) : query(sql, params);
    if (!rs->is_open() || rs->eof()) return 0;
    const Variant v = rs->field(Variant(0));
    return v.is_null() || v.is_empty() ? 0 : v.to_long();
}

std::vector<TreeNode> CategoryTree::rows(const std::string& where) {
    // `where` is pasted into the statement as given; callers build it from num() values or a fixed
    // "1=1". Ordering by rootid, then orders, puts each tree's rows together in display order.
    auto rs = query(std::string("select ") + kind_.id + "," + kind_.name +
                    ",rootid,ParentID,depth,orders,strParent,child from " + kind_.table + " where " + where +
                    " order by rootid,orders");
    std::vector<TreeNode> out;
    for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
        TreeNode n;
        // Column positions follow the select list: id, name, rootid, ParentID, depth, orders,
        // strParent, child.
        n.id = rs->field(Variant(0)).to_long();
        n.name = rs->field(Variant(1)).text();
        n.root = rs->field(Variant(2)).to_long();
        n.parent = rs->field(Variant(3)).to_long();
        n.depth = rs->field(Variant(4)).to_long();
        n.orders = rs->field(Variant(5)).to_long();
        n.ancestors = path_ids(rs->field(Variant(6)).text());
        n.child = rs->field(Variant(7)).to_long();
        out.push_back(std::move(n));
    }
    return out;
}

std::optional<TreeNode> CategoryTree::find(long id) {
    // At most one row is expected for an id; if several match, the first in tree order is
    // returned.
    auto found = rows(std::string(kind_.id) + "=" + num(id));
    if (found.empty()) return std::nullopt;
    return found.front();
}

void CategoryTree::write_node(const TreeNode& n) {
    // Writes every tree column but leaves the name and other columns untouched. That lets restore
    // pass a TreeNode with only id and root set.
    query(std::string("update ") + kind_.table + " set rootid=" + num(n.root) + ",ParentID=" + num(n.parent) +
          ",depth=" + num(n.depth) + ",orders=" + num(n.orders) + ",strParent='" + path_text(n.ancestors) +
          "',child=" + num(n.child) + " where " + kind_.id + "=" + num(n.id));
}

void CategoryTree::add_to_child(const std::vector<long>& ids, long delta) {
    if (ids.empty() || delta == 0) return;
    // Builds a relative update so concurrent counts are not overwritten, e.g. delta -3 gives
    // "child-3".
    const std::string change = delta > 0 ? "child+" + num(delta) : "child-" + num(-delta);
    query(std::string("update ") + kind_.table + " set child=" + change + " where " + kind_.id + " in (" +
          join_ids(ids) + ")");
}

// The records of moved categories take the new tree number and are due for
// generation again.
void CategoryTree::records_follow(const std::vector<TreeNode>& moved) {
    // All moved rows share one root, so the first row's root serves for all. A kind without a
    // records table skips this.
    if (!*kind_.records || moved.empty()) return;
    std::vector<long> ids;
    for (const auto& n : moved) ids.push_back(n.id);
    query(std::string("update ") + kind_.records + " set rootid=" + num(moved.front().root) + ",isUpdate=1 where " +
          kind_.record_category + " in (" + join_ids(ids) + ")");
}

void CategoryTree::clear_caches() {
    // Server kinds keep no caches. For categories, a list cache and a menu cache exist per
    // template id, plus two shared jump caches.
    if (!kind_.categories) return;
    auto rs = query("select ID from OV_Template");
    for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
        const std::string id = rs->field(Variant(0)).text();
        kernel->DelCahe(kind_.cache_list + id);
        kernel->DelCahe(kind_.cache_menu + id);
    }
    kernel->DelCahe(kind_.cache_jump_menu);
    kernel->DelCahe(kind_.cache_jump_list);
}

// ---- folders ------------------------------------------------------------------

bool CategoryTree::page_mode_static() {
    std::string mode;
    // A failed read leaves mode empty, which counts as static. Only the value "1" turns folder
    // work off.
    host::ignore_errors([&] { mode = kernel->Setting(5); });
    return mode != "1";
}

// Both folders sit below the site folder (MapPath refuses anything else);
// a missing "Sorting" or "Software" level is made first.
void CategoryTree::create_folders(long id, long parent) {
    // The category list folder is always made. The record folder is made only for rows with a
    // parent, so a top-level category gets no record folder.
    if (!page_mode_static()) return;
    if (!kernel->IsObjectFSO(kernel->Script_FSO)) {
        Response().Write("<b><font color=red>你的服务器不支持 FSO(Scripting.FileSystemObject)! 文件夹没有创建成功！</font></b>");
        return;
    }
    auto fso = Server().CreateObject(kernel->Script_FSO);
    auto make = [&](const std::string& folder) {
        std::string path;
        // Each path level is created in turn, e.g. "Sorting/Catalog12" makes "Sorting" and then
        // "Sorting/Catalog12". An error on one level is ignored and the next is still tried.
        for (const auto& level : host::split(folder, "/")) {
            path += (path.empty() ? "" : "/") + level;
            host::ignore_errors([&] {
                const Variant physical(Server().MapPath(kernel->SetupDir + path));
                if (!fso->call("FolderExists", {physical}).to_bool()) fso->call("CreateFolder", {physical});
            });
        }
    };
    make(kind_.list_folder + num(id));
    if (parent != 0) make(kind_.record_folder + num(id));
}

void CategoryTree::delete_folders(long id) {
    if (!page_mode_static()) return;
    // Passing true forces deletion of folders with read-only contents. Any error skips the
    // remaining folder, but the top script removal below still runs.
    host::ignore_errors([&] {
        auto fso = Server().CreateObject(kernel->Script_FSO);
        for (const char* folder : {kind_.list_folder, kind_.record_folder}) {
            const Variant physical(Server().MapPath(kernel->SetupDir + folder + num(id)));
            if (fso->call("FolderExists", {physical}).to_bool()) fso->call("DeleteFolder", {physical, Variant(true)});
        }
    });
    if (*kind_.top_script) kernel->remove_file(kernel->SetupDir + kind_.top_script + num(id) + ".JS");
}

// ---- request values -----------------------------------------------------------

std::string CategoryTree::form(const char* name) const { return Request()(name).text(); }

// An id from the request: a whole number above 0, or a message.
std::optional<long> CategoryTree::positive_id(const std::string& text) {
    // Rejects "0", "-2" and "abc" alike, recording the noun-specific message through fail.
    const auto id = whole_number(text);
    if (id && *id > 0) return id;
    fail(std::string("<li>参数错误：") + kind_.texts.noun + "编号必须是大于 0 的整数。</li>");
    return std::nullopt;
}

// A parent from the request: 0 for the top level, or an id.
std::optional<long> CategoryTree::parent_id(const std::string& text) {
    // Unlike positive_id, this accepts 0, meaning the top level.
    const auto id = whole_number(text);
    if (id && *id >= 0) return id;
    fail(std::string("<li>参数错误：所属") + kind_.texts.noun + "编号必须是整数。</li>");
    return std::nullopt;
}

// ---- add, edit, delete --------------------------------------------------------

void CategoryTree::save_new() {
    // Form checks run before the transaction: name, parent, detail, then the new id and parent
    // parsed as numbers. Only the first failure is reported.
    const TreeTexts& t = kind_.texts;
    const std::string name = form(kind_.name);
    const std::string parent_text = form(kind_.parent_field);
    const std::string detail = form(kind_.categories ? "readme" : "ServerUrl");
    if (name.empty()) return fail_check(t.empty_name);
    if (parent_text.empty()) return fail_check(t.empty_parent);
    if (detail.empty()) return fail_check(t.empty_detail);
    const auto new_id = positive_id(form(kind_.new_id_field));
    const auto parent = new_id ? parent_id(parent_text) : std::nullopt;
    if (!parent) return;

    // From here on, reads and writes happen under the tree lock, so the duplicate checks and the
    // orders gap cannot race another change.
    Transaction tx(db(), kind_.table);
    std::optional<TreeNode> p;
    if (*parent != 0) {
        p = find(*parent);
        if (!p) return fail(std::string("<li>所属") + t.noun + "不存在。</li>");
        if (p->depth + 1 > kind_.max_depth) return fail(t.too_deep);
    }
    if (find(*new_id)) return fail(t.duplicate_id);
    const std::string stored = kind_.categories ? stored_name(*kernel, name) : Server().HTMLEncode(name);
    if (sibling_named(*parent, stored, 0)) return fail(duplicate_name(name));

    TreeNode n;
    n.id = *new_id;
    if (p) {
        // After the whole subtree of the parent's last child.
        long last = p->orders;
        // last is the highest orders value in the parent's subtree. Example: the parent is at 4
        // and its subtree ends at 9, so rows above 9 shift up by one and the new row takes 10.
        for (const auto& r : subtree(tree_of(p->root), *p)) last = std::max(last, r.orders);
        query(std::string("update ") + kind_.table + " set orders=orders+1 where orders>" + num(last));
        n.root = p->root;
        n.parent = p->id;
        n.depth = p->depth + 1;
        n.orders = last + 1;
        n.ancestors = p->ancestors;
        n.ancestors.push_back(p->id);
    } else {
        // A new top-level row starts its own tree numbered one above the current maximum.
        n.root = number(std::string("select max(rootid) from ") + kind_.table) + 1;
    }
    const std::string into = std::string("insert into ") + kind_.table + " (" + kind_.id + "," + kind_.name;
    const std::string tree_columns = "rootid,ParentID,depth,orders,strParent,child";
    if (kind_.categories) {
        const Variant values[] = {Variant(n.id),
                                  Variant(stored),
                                  Variant(detail),
                                  Variant(whole_number(form("skinid")).value_or(0)),
                                  Variant(n.root),
                                  Variant(n.parent),
                                  Variant(n.depth),
                                  Variant(n.orders),
                                  Variant(path_text(n.ancestors))};
        // Nine placeholders, then literals: child 0, the count column 0 and isUpdate 1.
        query(into + ",Readme,skinid," + tree_columns + "," + kind_.count + ",isUpdate) values (?,?,?,?,?,?,?,?,?,0,0,1)",
              values);
    } else {
        const Variant values[] = {
            Variant(n.id),     Variant(stored),  Variant(server_url(detail)), Variant(n.root),
            Variant(n.parent), Variant(n.depth), Variant(n.orders),           Variant(path_text(n.ancestors))};
        query(into + ",ServerUrl," + tree_columns + ",isLock) values (?,?,?,?,?,?,?,?,0,0)", values);
    }
    // child counts every row below a node, not only direct children, so each ancestor gains one.
    add_to_child(n.ancestors, 1);
    tx.commit();
    // Folders and caches are handled after the commit, so a failure here does not undo the saved
    // row.
    if (kind_.categories) create_folders(n.id, n.parent);
    clear_caches();
    check->Succeed_Msg(t.added);
}

// Whether a row of `parent` other than `except` has the name `stored` (as
// the table stores it): two siblings of one name cannot be told apart in
// the menus and lists.
bool CategoryTree::sibling_named(long parent, const std::string& stored, long except) {
    // `except` excludes the row being edited; save_new passes 0, which matches no row because ids
    // are positive.
    const Variant values[] = {Variant(parent), Variant(stored), Variant(except)};
    return number(std::string("select count(*) from ") + kind_.table + " where ParentID=? and " + kind_.name +
                      "=? and " + kind_.id + "<>?",
                  values) > 0;
}

std::string CategoryTree::duplicate_name(const std::string& name) const {
    const std::string noun = kind_.texts.noun;
    // The name is HTML-encoded because it is echoed back into the error list.
    return "<li>同一级" + noun + "中已有名为“" + host::html_encode(name) + "”的" + noun + "，请换一个名称。</li>";
}

// Whether x may go below `target` (0 = the top level); `t` receives the target row.
bool CategoryTree::parent_ok(const TreeNode& x, long target, std::optional<TreeNode>& t) {
    const TreeTexts& texts = kind_.texts;
    // The has_children rule applies only when the kind supplies that text. Otherwise rows with
    // children may move too.
    if (x.child != 0 && *texts.has_children) {
        fail(texts.has_children);
        return false;
    }
    if (target == 0) return true;
    t = find(target);
    if (!t) {
        fail(std::string("<li>所属") + texts.noun + "不存在。</li>");
        return false;
    }
    if (holds(t->ancestors, x.id)) {
        fail(texts.below_self);
        return false;
    }
    // height is the depth of x's deepest descendant below x. Example: x at depth 2 with a
    // descendant at 5 gives a height of 3, so a target at depth 16 is accepted (16+1+3=20) and one
    // at 17 is refused.
    long height = 0;
    for (const auto& r : subtree(tree_of(x.root), x)) height = std::max(height, r.depth - x.depth);
    if (t->depth + 1 + height > kind_.max_depth) {
        fail(texts.too_deep);
        return false;
    }
    return true;
}

void CategoryTree::save_edit() {
    const TreeTexts& t = kind_.texts;
    // The parent is parsed only if the id is valid, so at most one parameter message is shown.
    const auto id = positive_id(form("editid"));
    const auto target = id ? parent_id(form(kind_.parent_field)) : std::nullopt;
    if (!target) return;
    if (*target == *id) return fail(t.self_parent);
    const std::string name = form(kind_.name);
    if (name.empty()) return fail_check(t.empty_name);
    Transaction tx(db(), kind_.table);
    const auto x = find(*id);
    if (!x) return fail(std::string("<li>该") + t.noun + "不存在。</li>");
    // The placement checks and the move run only when the parent changes. The sibling-name check
    // below runs either way, against the target level.
    const bool moves = *target != x->parent;
    std::optional<TreeNode> target_row;
    if (moves && !parent_ok(*x, *target, target_row)) return;
    const std::string stored = kind_.categories ? stored_name(*kernel, name) : Server().HTMLEncode(name);
    if (sibling_named(*target, stored, x->id)) return fail(duplicate_name(name));

    const std::string where = std::string(" where ") + kind_.id + "=" + num(x->id);
    if (kind_.categories) {
        const Variant values[] = {Variant(stored), Variant(form("readme")),
                                  Variant(whole_number(form("skinid")).value_or(0))};
        query(std::string("update ") + kind_.table + " set " + kind_.name + "=?,Readme=?,skinid=?,isUpdate=1" + where,
              values);
    } else {
        const Variant values[] = {Variant(stored), Variant(server_url(form("ServerUrl")))};
        // Saving a server also clears its lock.
        query(std::string("update ") + kind_.table + " set ServerName=?,ServerUrl=?,isLock=0" + where, values);
    }
    // The move happens inside the same transaction as the field update, so both are kept or
    // neither is.
    if (moves) move_subtree(*x, target_row);
    tx.commit();
    if (kind_.categories) create_folders(x->id, *target);
    clear_caches();
    check->Succeed_Msg(t.edited);
}

// Moves x and every row below it: to a new tree of its own (no target) or
// right after the target, as its first child.
void CategoryTree::move_subtree(const TreeNode& x, const std::optional<TreeNode>& target) {
    // Example: a target at depth 1, orders 4, ancestors {2}, and x at depth 3 with one child. Rows
    // in the target tree after 4 shift by 2, base becomes {2,target}, x goes to orders 5 at depth
    // 2, and its child goes to 6 at depth 3.
    const auto moved = subtree(tree_of(x.root), x);
    const long n = static_cast<long>(moved.size());
    std::vector<long> base;
    long root = 0, first = 0, depth = 0;
    if (target) {
        query(std::string("update ") + kind_.table + " set orders=orders+" + num(n) + " where rootid=" +
              num(target->root) + " and orders>" + num(target->orders));
        base = target->ancestors;
        base.push_back(target->id);
        root = target->root;
        first = target->orders + 1;
        depth = target->depth + 1;
    } else {
        root = number(std::string("select max(rootid) from ") + kind_.table) + 1;
    }
    std::vector<TreeNode> placed;
    for (long i = 0; i < n; ++i) {
        TreeNode m = moved[static_cast<std::size_t>(i)];
        // The ancestors below x stay; those above it are replaced.
        std::vector<long> path = base;
        if (m.id != x.id) {
            const auto at = std::find(m.ancestors.begin(), m.ancestors.end(), x.id);
            path.insert(path.end(), at, m.ancestors.end());
        }
        m.ancestors = path;
        m.depth = depth + m.depth - x.depth;
        m.root = root;
        m.orders = first + i;
        // Only x changes parent; its descendants keep their parents.
        if (m.id == x.id) m.parent = target ? target->id : 0;
        write_node(m);
        placed.push_back(m);
    }
    // Because child counts all descendants, the old ancestors lose n and the new ones gain n.
    add_to_child(x.ancestors, -n);
    add_to_child(base, n);
    records_follow(placed);
}

void CategoryTree::remove() {
    const TreeTexts& t = kind_.texts;
    const auto id = positive_id(form("editid"));
    if (!id) return;
    Transaction tx(db(), kind_.table);
    const auto x = find(*id);
    if (!x) return fail(std::string("<li>该") + t.noun + "不存在。</li>");
    // A row with children only writes the message, without setting Founderr. The transaction is
    // left uncommitted.
    if (x->child > 0) return Response().Write(t.delete_has_children);

    const std::string key = num(x->id);
    // Only a childless row reaches this point, so every ancestor loses exactly one.
    add_to_child(x->ancestors, -1);
    query(std::string("delete from ") + kind_.table + " where " + kind_.id + "=" + key);
    if (*kind_.records) {
        const std::string own = std::string(" where ") + kind_.record_category + "=" + key;
        // Comment rows go first, because their subselect needs the record rows that are deleted
        // next.
        for (const auto& [table, column] : kind_.comments)
            query(std::string("delete from ") + table + " where " + column + " in (select " + kind_.record_key +
                  " from " + kind_.records + own + ")");
        long gone = 0;
        // gone is tested below to decide whether the records' publishing input is marked changed.
        db().Execute(std::string("delete from ") + kind_.records + own, &gone);
        for (const char* table : kind_.record_tables) query(std::string("delete from ") + table + own);
        // Their rows may show on pages of the whole site (related boxes).
        if (gone > 0)
            if (const auto input = publish::input_of_table(kind_.records)) kit::mark_changed(db().session(), *input);
    }
    tx.commit();
    if (kind_.categories) delete_folders(x->id);
    clear_caches();
    check->Succeed_Msg(t.deleted);
}

// ---- ordering -----------------------------------------------------------------

void CategoryTree::save_top_order() {
    // Single quotes are stripped before parsing. cID names a top-level tree by its rootid, and
    // OrderID is the rootid it should take.
    const auto from = positive_id(host::replace_all(form("cID"), "'", ""));
    const auto to = from ? positive_id(host::replace_all(form("OrderID"), "'", "")) : std::nullopt;
    if (!to) return;
    const std::string table = kind_.table;
    Transaction tx(db(), kind_.table);
    if (number("select count(*) from " + table + " where ParentID=0 and rootid=" + num(*from)) == 0)
        return fail(std::string("<li>该") + kind_.texts.noun + "不存在。</li>");
    // A target number already in use stops the change; the caches are still cleared.
    if (number("select count(*) from " + table + " where rootid=" + num(*to)) > 0) {
        check->Error_Msg("请不要和其他分类设置相同的序号");
        return clear_caches();
    }
    query("update " + table + " set rootid=" + num(*to) + " where rootid=" + num(*from));
    // Records of the tree follow it to the new number.
    query(std::string("update ") + kind_.records + " set rootid=" + num(*to) + " where rootid=" + num(*from));
    tx.commit();
    clear_caches();
    check->Succeed_Msg("设置成功，请返回。");
}

void CategoryTree::save_level_order() {
    const auto id = whole_number(form("editID"));
    if (!id || *id == 0) return check->Error_Msg("非法的参数！");
    Transaction tx(db(), kind_.table);
    const auto x = find(*id);
    if (!x) return check->Error_Msg(std::string("<li>该") + kind_.texts.noun + "不存在。</li>");
    // A non-empty uporders other than 0 wins. Otherwise doorders is used. Example: up "2" gives
    // step -2; up empty and down "3" gives step +3; down "0" is refused; both empty leave the
    // order unchanged.
    const std::string up = form("uporders"), down = form("doorders");
    const auto up_steps = whole_number(up);
    long step = 0;  // below 0: up
    if (!up.empty() && (!up_steps || *up_steps != 0)) {
        if (!up_steps || *up_steps < 0) return check->Error_Msg("非法的参数！");
        step = -*up_steps;
    } else if (!down.empty()) {
        const auto down_steps = whole_number(down);
        if (!down_steps || *down_steps < 0) return check->Error_Msg("非法的参数！");
        if (*down_steps == 0) return check->Error_Msg("请选择要下降的数字！");
        step = *down_steps;
    }
    if (step != 0) {
        // The siblings, each with its subtree, in tree order.
        std::vector<std::vector<TreeNode>> blocks;
        // Top-level rows produce no blocks, so any nonzero step for them ends in the out-of-range
        // message. Their order is changed through save_top_order.
        if (x->parent != 0)
            for (const auto& r : tree_of(x->root)) {
                if (r.parent == x->parent)
                    blocks.push_back({r});
                else if (!blocks.empty() && holds(r.ancestors, blocks.back().front().id))
                    blocks.back().push_back(r);
            }
        const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.front().id == x->id; });
        const long from = at - blocks.begin();
        const long to = from + step;
        if (at == blocks.end() || to < 0 || to >= static_cast<long>(blocks.size()))
            return check->Error_Msg("<li>移动的位数超出了可以移动的范围！</li>");
        // The level is renumbered consecutively from its first row. Example: A at 3 with child at
        // 4, and B at 5; moving B up one gives B 3, A 4, and A's child 5. Only rows whose number
        // changes are updated.
        const long start = blocks.front().front().orders;
        auto moving = std::move(blocks[static_cast<std::size_t>(from)]);
        blocks.erase(blocks.begin() + from);
        blocks.insert(blocks.begin() + to, std::move(moving));
        // The level keeps its span: consecutive numbers from its first row.
        long next = start;
        for (const auto& block : blocks)
            for (const auto& r : block) {
                if (r.orders != next)
                    query(std::string("update ") + kind_.table + " set orders=" + num(next) + " where " + kind_.id +
                          "=" + num(r.id));
                ++next;
            }
    }
    tx.commit();
    clear_caches();
    Response().Redirect(std::string(kind_.page) + "?action=" + kind_.level_form_action);
}

void CategoryTree::restore() {
    Transaction tx(db(), kind_.table);
    // Each row becomes the top of its own tree, numbered 1 to N in current tree order. Fields
    // other than id and root take TreeNode's defaults.
    const auto all = rows("1=1");
    long i = 0;
    for (const auto& r : all) {
        TreeNode top;
        top.id = r.id;
        top.root = ++i;
        write_node(top);
        records_follow({top});
    }
    tx.commit();
    clear_caches();
    check->Succeed_Msg("复位成功，请返回做分类归属设置。");
}

// ---- records and locks --------------------------------------------------------

void CategoryTree::save_move() {
    // This moves records, not categories: every record of the source category goes to the target
    // category.
    const std::string source = form(kind_.move_source_field);
    const std::string target = host::trim(form(kind_.move_target_field));
    if (source.empty()) return fail("<li>请选择要移动的分类,不能选择一级分类！");
    if (target.empty()) return fail("<li>不能移动到一级分类,请选择下一级分类！");
    const auto items = host::split(target, ",");
    const auto from = positive_id(source);
    // The target value is a comma-separated list, and its second item is the target id. A missing
    // item fails as a bad id.
    const auto to = from ? positive_id(items.size() > 1 ? items[1] : std::string()) : std::nullopt;
    if (!to) return;
    Transaction tx(db(), kind_.table);
    if (!find(*from)) return fail(std::string("<li>要移动的") + kind_.texts.noun + "不存在。</li>");
    const auto dest = find(*to);
    if (!dest) return fail(std::string("<li>目标") + kind_.texts.noun + "不存在。</li>");
    // Records may only go to a category below the top level.
    if (dest->depth == 0) return fail("<li>不能移动到一级分类,请选择下一级分类！");

    // Tree number and name come from the target row itself.
    const Variant values[] = {Variant(dest->root), Variant(dest->id), Variant(dest->name)};
    const std::string own = std::string(" where ") + kind_.record_category + " = " + num(*from);
    query(std::string("update ") + kind_.records + " set rootid=?," + kind_.record_category + "=?," +
              kind_.record_category_name + "=?" + own,
          values);
    for (const char* table : kind_.record_tables)
        query(std::string("update ") + table + " set " + kind_.record_category + "=" + num(dest->id) + own);
    tx.commit();
    check->Succeed_Msg("<li>批量移动操作成功!");
}

void CategoryTree::set_lock(int value) {
    std::vector<long> ids;
    // Every id must be positive. The first bad one stops the update and leaves its message, with
    // nothing changed.
    for (const auto& item : host::split(form("editid"), ",")) {
        const auto id = positive_id(item);
        if (!id) return;
        ids.push_back(*id);
    }
    query(std::string("update ") + kind_.table + " set isLock = " + num(value) + " where " + kind_.id + " in (" +
          join_ids(ids) + ")");
    // Returns to the referring page rather than writing a result.
    Response().Redirect(Request().ServerVariables("HTTP_REFERER"));
}

}  // namespace orvane
