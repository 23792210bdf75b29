/*
 * Test helpers that drive the sort, class and server admin pages through the host and then check
 * the stored tree against its invariants. open builds a request whose Referer is the page itself,
 * optionally posts a form, runs the page object's entry method under a root administrator session
 * and returns the output; add and edit post the forms from add_form and edit_form with action
 * savenew or savedit. rows reads the tree columns in rootid,orders order, and violation checks
 * them in stages: single-row columns, depth-first order, the records' tree numbers, then the
 * kernel's jump list. Each open call replaces the fixture's ctx, while open_alone keeps its
 * context and output to itself.
 */
#include "admin/tree_fixture.h"

#include <algorithm>

#include "host/text.h"

namespace testing_support {

// Fields follow TreePage order; max_depth 20 and categories true make violation also check the
// records in OV_SoftInfo and the SortingJumpList.
const TreePage kSortPage{"OrvaneAsp.Admin_Sort", "Init_Sorting", "admin_sorting.asp", "OV_SoftSort", "sortid",
                         "sortname", "class", "newsortid", "readme", 20, true, "OV_SoftInfo", "sortid",
                         "SortingJumpList", "分类添加成功", "分类修改成功", "分类删除成功"};
const TreePage kClassPage{"OrvaneAsp.Admin_Class", "Init_Class", "admin_class.asp", "OV_Class", "classid",
                          "classname", "class", "newclassid", "readme", 20, true, "OV_Article", "classid",
                          "ClassJumpList", "分类添加成功", "分类修改成功", "分类删除成功"};
// Servers allow depth 2 and have no records or jump list, so violation stops after the tree and
// order checks; their detail field is ServerUrl.
const TreePage kServerPage{"OrvaneAsp.Admin_Server", "Init_Server", "admin_server.asp", "OV_ServerSite", "serverid",
                           "ServerName", "servers", "newserverid", "ServerUrl", 2, false, "", "", "",
                           "服务器添加成功", "服务器修改成功", "服务器删除成功"};

// The fixture's ctx is replaced on every call, so a test that inspects ctx or redirect() sees only
// the latest page run.
std::string TreeTest::open(const TreePage& p, const std::string& query, const std::string& form) {
    RequestBuilder req(std::string("/admin/") + p.page);
    req.query(query).header("Referer", std::string("http://site/admin/") + p.page);
    // An empty form posts nothing, so only the query reaches the page.
    if (!form.empty()) req.form(form);
    ctx = host.context(req, admin_session("root", 1));
    host::run_page(*ctx, [&] { ctx->create_object(p.prog)->call(p.entry); });
    return host.output().text;
}

// Writes into a MemorySink of its own and never touches ctx, so several threads can each run a
// page and read back only their own text.
std::string TreeTest::open_alone(const TreePage& p, const std::string& query, const std::string& form,
                                 std::shared_ptr<host::Session> session) {
    RequestBuilder req(std::string("/admin/") + p.page);
    req.query(query).header("Referer", std::string("http://site/admin/") + p.page);
    if (!form.empty()) req.form(form);
    auto sink = std::make_shared<host::MemorySink>();
    auto context = host.host().context(req, std::move(session), sink);
    host::run_page(*context, [&] { context->create_object(p.prog)->call(p.entry); });
    return sink->text;
}

// An empty name becomes "c<id>", which is the text violation's jump-list check expects. For
// example, kSortPage with id 4 and parent 1 gives
// "sortname=c4&class=1&readme=d&skinid=0&newsortid=4".
std::string add_form(const TreePage& p, long id, long parent, const std::string& name) {
    const std::string shown = name.empty() ? "c" + std::to_string(id) : name;
    return std::string(p.name) + "=" + host::url_encode(shown) + "&" + p.parent_field + "=" + std::to_string(parent) +
           "&" + p.detail + "=d&skinid=0&" + p.new_id_field + "=" + std::to_string(id);
}

// Same fields as add_form, except that editid names the existing row instead of giving a new id.
std::string edit_form(const TreePage& p, long id, long parent, const std::string& name) {
    const std::string shown = name.empty() ? "c" + std::to_string(id) : name;
    return std::string(p.name) + "=" + host::url_encode(shown) + "&" + p.parent_field + "=" + std::to_string(parent) +
           "&" + p.detail + "=d&skinid=0&editid=" + std::to_string(id);
}

std::string TreeTest::add(const TreePage& p, long id, long parent, const std::string& name) {
    return open(p, "action=savenew", add_form(p, id, parent, name));
}

std::string TreeTest::edit(const TreePage& p, long id, long parent, const std::string& name) {
    return open(p, "action=savedit", edit_form(p, id, parent, name));
}

// Ordering by rootid then orders keeps each tree's rows together and in display order, which
// order_problem relies on.
std::vector<TreeRow> TreeTest::rows(const TreePage& p) {
    auto rs = connect()->Execute(std::string("select ") + p.id + ",rootid,ParentID,depth,orders,child,strParent from " +
                                 p.table + " order by rootid,orders");
    std::vector<TreeRow> out;
    for (; !rs->eof(); rs->MoveNext()) {
        TreeRow r;
        // The pointers follow the select list, so the first six columns land in id, root, parent,
        // depth, orders and child by index.
        long* columns[] = {&r.id, &r.root, &r.parent, &r.depth, &r.orders, &r.child};
        for (int i = 0; i < 6; ++i) *columns[i] = rs->field(host::Variant(i)).to_long();
        r.path = rs->field(host::Variant(6)).text();
        out.push_back(r);
    }
    return out;
}

// Keyed by id; when an id repeats, the row read last wins.
std::map<long, TreeRow> TreeTest::by_id(const TreePage& p) {
    std::map<long, TreeRow> out;
    for (const auto& r : rows(p)) out[r.id] = r;
    return out;
}

// The insert-select copies the category's own rootid, so a new record starts with a matching tree
// number; if the category does not exist, nothing is inserted.
void TreeTest::add_record(const TreePage& p, long category) {
    sql(std::string("insert into ") + p.records + " (rootid, " + p.record_category + ") select rootid, " + p.id +
        " from " + p.table + " where " + p.id + "=" + std::to_string(category));
}

namespace {

// A top row stores "0" as its path, so its children get just its id. Under top row 2 the path is
// "2", and under a row 2 whose path is "1" it becomes "1,2".
std::string expected_path(const TreeRow& parent) {
    return parent.path == "0" ? std::to_string(parent.id) : parent.path + "," + std::to_string(parent.id);
}

// Returns the first broken rule for one row, or an empty string. child must equal the number of
// all rows below (taken from paths), not just direct children.
std::string row_problem(const TreeRow& r, const std::map<long, TreeRow>& all, const std::map<long, long>& below,
                        int max_depth) {
    const std::string id = "row " + std::to_string(r.id) + ": ";
    if (r.depth > max_depth) return id + "too deep";
    if (r.parent == 0) {
        if (r.depth != 0 || r.orders != 0 || r.path != "0") return id + "top row with depth/orders/path set";
    } else {
        const auto p = all.find(r.parent);
        if (p == all.end()) return id + "parent missing";
        if (p->second.root != r.root) return id + "rootid differs from parent";
        if (r.depth != p->second.depth + 1) return id + "depth is not parent's + 1";
        if (r.path != expected_path(p->second)) return id + "strParent " + r.path + " is not " + expected_path(p->second);
    }
    // An id absent from below has nothing under it, so its expected child count is 0.
    const auto counted = below.find(r.id);
    const long n = counted == below.end() ? 0 : counted->second;
    if (r.child != n) return id + "child " + std::to_string(r.child) + " but " + std::to_string(n) + " below";
    return {};
}

// Ascending orders inside each tree must walk it depth first.
std::string order_problem(const std::vector<TreeRow>& rows) {
    // stack holds the ancestor chain of the previous row. Take tree 1 2 5 6 3: at row 3 (parent
    // 1), the chain [1,2,5,6] pops back to [1] and then 3 is pushed.
    std::vector<long> stack;
    long root = -1, last_orders = 0;
    for (const auto& r : rows) {
        const std::string id = "row " + std::to_string(r.id) + ": ";
        // Rows arrive grouped by rootid, so a new root starts the next tree, and its first row
        // must be the top row.
        if (r.root != root) {
            if (r.parent != 0) return id + "tree " + std::to_string(r.root) + " does not start with its top row";
            root = r.root;
            stack = {r.id};
            last_orders = r.orders;
            continue;
        }
        if (r.parent == 0) return id + "second top row in tree " + std::to_string(r.root);
        // Orders must rise strictly within a tree; a tie or a drop fails here.
        if (r.orders <= last_orders) return id + "orders not increasing";
        last_orders = r.orders;
        while (!stack.empty() && stack.back() != r.parent) stack.pop_back();
        // An empty stack means the parent is not an ancestor of the previous row, so the row has
        // been split off from its parent's subtree.
        if (stack.empty()) return id + "not directly after its parent's subtree";
        stack.push_back(r.id);
    }
    return {};
}

}  // namespace

// The first rule broken across all stages, or "" when the table, the records and the jump list
// agree.
std::string TreeTest::violation(const TreePage& p) {
    const auto ordered = rows(p);
    std::map<long, TreeRow> all;
    std::map<long, long> below;  // rows below each id
    for (const auto& r : ordered) {
        all[r.id] = r;
        // Each id listed in a row's strParent counts that row once as lying below it; row_problem
        // compares this count with child.
        for (long ancestor : orvane::path_ids(r.path)) ++below[ancestor];
    }
    for (const auto& r : ordered)
        if (auto problem = row_problem(r, all, below, p.max_depth); !problem.empty()) return problem;
    if (auto problem = order_problem(ordered); !problem.empty()) return problem;
    // Pages without categories (servers) have no records or jump list to check.
    if (!p.categories) return {};

    // Every record must name an existing category and carry that category's rootid.
    auto rs = connect()->Execute(std::string("select ") + p.record_category + ", rootid from " + p.records);
    for (; !rs->eof(); rs->MoveNext()) {
        const long category = rs->field(host::Variant(0)).to_long();
        const auto c = all.find(category);
        if (c == all.end()) return "record of missing category " + std::to_string(category);
        if (c->second.root != rs->field(host::Variant(1)).to_long())
            return "record of category " + std::to_string(category) + " has another tree number";
    }

    // The kernel's jump list, built again: one option per row, in tree order,
    // indented by depth.
    auto k = kernel(RequestBuilder("/admin/admin_main.asp"));
    // Deleting the cached item makes the next call rebuild the list from the current table instead
    // of returning stale text.
    k->DelCahe(p.jump_list);
    const std::string list = std::string(p.jump_list) == "SortingJumpList" ? k->SortingJumpList() : k->ClassJumpList();
    std::size_t at = 0;
    for (const auto& r : ordered) {
        std::string expected;
        for (long d = 0; d < r.depth; ++d) expected += "　";
        if (r.depth > 0) expected += "├ ";
        expected += "c" + std::to_string(r.id) + "</option>";
        const std::size_t next = list.find("</option>", at);
        if (next == std::string::npos) return "jump list ends before row " + std::to_string(r.id);
        // Backing up from "</option>" to the previous '>' skips the opening option tag, so shown
        // holds the label plus the 9-character closing tag.
        const std::size_t open = list.rfind('>', next - 1);
        const std::string shown = list.substr(open + 1, next + 9 - open - 1);
        if (shown != expected) return "jump list shows " + shown + " where row " + std::to_string(r.id) + " belongs";
        // Moves past this option's closing tag, so the next row is matched against the next
        // option.
        at = next + 9;
    }
    // Any option left after the last row is an extra entry.
    if (list.find("</option>", at) != std::string::npos) return "jump list has more options than rows";
    return {};
}

}  // namespace testing_support
