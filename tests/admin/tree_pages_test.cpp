/*
 * Parameterised tests of the three admin tree pages, registered by ORVANE_ON_BOTH_ENGINES at the
 * end. Each test builds trees through the page's own add action, then runs further page actions
 * and checks the pages' messages, the tree columns, the dependent records, folders and cache
 * items. Most tests finish by requiring violation to report nothing. Trees adds helpers that build
 * trees from (id, parent) pairs and print rows in tree order or in full for before-and-after
 * comparison.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/tree_fixture.h"
#include "host/text.h"

using testing_support::kClassPage;
using testing_support::kServerPage;
using testing_support::kSortPage;
using testing_support::RequestBuilder;
using testing_support::TreePage;

namespace {

class Trees : public testing_support::TreeTest {
protected:
    // Adds (id, parent) pairs in order through the page.
    void build(const TreePage& p, std::initializer_list<std::pair<long, long>> pairs) {
        for (const auto& [id, parent] : pairs) ASSERT_TRUE(has(add(p, id, parent), p.added)) << id;
    }
    // Ids in tree order.
    std::string order(const TreePage& p) {
        // Gives the ids in tree order, separated by spaces, such as "10 11 12 13 1 2 3 4".
        std::string out;
        for (const auto& r : rows(p)) out += (out.empty() ? "" : " ") + std::to_string(r.id);
        return out;
    }
    std::string tree_state(const TreePage& p) {
        // Writes each row as "id:root/orders/path/child " with a trailing space; equal strings
        // before and after an action mean the tree columns did not change.
        std::string out;
        for (const auto& r : rows(p))
            out += std::to_string(r.id) + ":" + std::to_string(r.root) + "/" + std::to_string(r.orders) + "/" + r.path +
                   "/" + std::to_string(r.child) + " ";
        return out;
    }
    bool folder(const std::string& name) { return std::filesystem::is_directory(host.www() / name); }
    static std::size_t count(const std::string& text, const std::string& piece) {
        std::size_t n = 0;
        // The search restarts one character after each hit, so overlapping occurrences are each
        // counted.
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    }
};

TEST_P(Trees, NewRowGoesAfterTheWholeSubtreeOfItsParentsLastChild) {
    // The two trees are 10→11→12→13 and 1→2→3. Tree 10 is added first and gets rootid 1; tree 1
    // gets rootid 2.
    build(kSortPage, {{10, 0}, {11, 10}, {12, 11}, {13, 12}, {1, 0}, {2, 1}, {3, 2}});
    const long before = by_id(kSortPage)[13].orders;
    // Parent 1's last child is 2, and 2's subtree ends at 3, so 4 is placed after 3 rather than
    // right after 2.
    build(kSortPage, {{4, 1}});
    EXPECT_EQ(order(kSortPage), "10 11 12 13 1 2 3 4");
    EXPECT_EQ(by_id(kSortPage)[4].path, "1");
    EXPECT_EQ(by_id(kSortPage)[13].orders, before + 1);  // every tree makes room past the position
    EXPECT_EQ(by_id(kSortPage)[1].root, 2);             // a new tree comes last
    EXPECT_EQ(violation(kSortPage), "");
}

TEST_P(Trees, DepthLimits) {
    struct Case {
        const TreePage& page;
        long depth;
        const char* refusal;
    } cases[] = {{kSortPage, 20, "<li>本系统限制最多只能有20级子分类</li>"},
                 {kServerPage, 2, "<li>本系统限制最多只能有2级子服务器</li>"}};
    for (const auto& c : cases) {
        // Builds a chain where id n sits under n-1; id depth+1 ends at the depth limit, so adding
        // row 100 below it must be refused.
        for (long id = 1; id <= c.depth + 1; ++id) build(c.page, {{id, id - 1}});
        EXPECT_EQ(by_id(c.page)[c.depth + 1].depth, c.depth);
        EXPECT_TRUE(has(add(c.page, 100, c.depth + 1), c.refusal)) << c.page.table;
        EXPECT_EQ(by_id(c.page).count(100), 0u);
    }
    // A server group with its paths cannot go below a path.
    build(kServerPage, {{20, 0}, {21, 20}});
    EXPECT_TRUE(has(edit(kServerPage, 20, 2), "<li>本系统限制最多只能有2级子服务器</li>"));
    EXPECT_EQ(violation(kServerPage), "");
}

TEST_P(Trees, AncestorTestsCompareWholeIds) {
    // 9's path "5,9" is a piece of "5,91" and of "15,90", yet neither row lies below 9.
    build(kServerPage, {{5, 0}, {9, 5}, {91, 5}, {15, 0}, {90, 15}});
    // 91 is a sibling of 9, not a descendant, so the move must be allowed.
    EXPECT_TRUE(has(edit(kServerPage, 9, 91), kServerPage.edited));
    EXPECT_EQ(by_id(kServerPage)[9].path, "5,91");
    // The second move also changes the tree, because 90 is in the tree of 15.
    EXPECT_TRUE(has(edit(kServerPage, 9, 90), kServerPage.edited));
    EXPECT_EQ(by_id(kServerPage)[9].path, "15,90");
    EXPECT_EQ(violation(kServerPage), "");
}

TEST_P(Trees, RefusedMovesChangeNothing) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 2}, {10, 0}});
    build(kServerPage, {{1, 0}, {2, 1}});
    struct Case {
        const TreePage& page;
        std::string form;
        const char* message;
    } cases[] = {
        {kSortPage, "class=3&editid=3", "<li>所属分类不能指定自己</li>"},
        {kSortPage, "class=10&editid=2", "<li>对不起！该分类中有下属分类不能移动，请先移动其下属分类。</li>"},
        {kSortPage, "class=999&editid=3", "<li>所属分类不存在。</li>"},
        {kSortPage, "class=0&editid=999", "<li>该分类不存在。</li>"},
        {kSortPage, "class=0&editid=0", "编号必须是大于 0 的整数"},
        {kSortPage, "class=0&editid=-3", "编号必须是大于 0 的整数"},
        {kSortPage, "class=0&editid=3%20or%201=1", "编号必须是大于 0 的整数"},
        {kSortPage, "class=1.5&editid=3", "编号必须是整数"},
        {kServerPage, "servers=2&editid=1", "<li>您不能指定该服务器的下属服务器作为所属服务器</li>"},
        {kServerPage, "servers=1&editid=1", "<li>所属服务器不能指定自己</li>"},
    };
    // Each case posts name, readme and ServerUrl values so that only the case's own field is the
    // reason for the refusal, and the tree must be unchanged afterwards.
    for (const auto& c : cases) {
        const std::string before = tree_state(c.page);
        const std::string out = open(c.page, "action=savedit", c.form + "&" + c.page.name + "=x&readme=d&ServerUrl=u");
        EXPECT_TRUE(has(out, c.message)) << c.form;
        EXPECT_FALSE(has(out, c.page.edited)) << c.form;
        EXPECT_EQ(tree_state(c.page), before) << c.form;
    }
}

TEST_P(Trees, MovedCategoriesTakeTheirRecordsAlong) {
    for (const TreePage* p : {&kSortPage, &kClassPage}) {
        build(*p, {{1, 0}, {2, 1}, {10, 0}});
        add_record(*p, 2);
        // isUpdate is cleared first so that the value 1 seen below must come from the move.
        sql(std::string("update ") + p->records + " set isUpdate=0");
        // Moving 2 under 10 must give its record 10's rootid; moving it back to the top must give
        // the record 2's own rootid.
        ASSERT_TRUE(has(edit(*p, 2, 10), p->edited));
        const std::string record = std::string("select rootid, isUpdate from ") + p->records;
        EXPECT_EQ(value(record), std::to_string(by_id(*p)[10].root));
        EXPECT_EQ(value(std::string("select isUpdate from ") + p->records), "1");
        ASSERT_TRUE(has(edit(*p, 2, 0), p->edited));
        EXPECT_EQ(value(record), std::to_string(by_id(*p)[2].root));
        EXPECT_EQ(violation(*p), "");
    }
}

TEST_P(Trees, DeleteTakesRecordsCommentsAddressesAndFolders) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 1}});
    build(kClassPage, {{1, 0}, {2, 1}, {3, 1}});
    for (const TreePage* p : {&kSortPage, &kClassPage}) {
        add_record(*p, 2);
        add_record(*p, 3);
    }
    // One dependent row is made for each record, so every category has exactly one row of each
    // kind.
    sql("insert into OV_SoftEssay (softid) select softid from OV_SoftInfo");
    sql("insert into OV_SoftSite (SoftID, sortid) select softid, sortid from OV_SoftInfo");
    sql("insert into OV_ArticleEssay (ArticleID) select ID from OV_Article");
    sql("insert into OV_InfoEssay (infoid) select ID from OV_Article");
    ASSERT_TRUE(folder("Software/Catalog2") && folder("Article/Catalog2"));

    // Deleting category 2 must remove its records, their dependent rows and its folders, while
    // category 3 keeps its own.
    EXPECT_TRUE(has(open(kSortPage, "action=del&editid=2"), "分类删除成功！"));
    EXPECT_TRUE(has(open(kClassPage, "action=del&editid=2"), "分类删除成功！"));
    const char* remaining[] = {"select count(*) from OV_SoftInfo", "select count(*) from OV_SoftEssay",
                               "select count(*) from OV_SoftSite", "select count(*) from OV_Article",
                               "select count(*) from OV_ArticleEssay", "select count(*) from OV_InfoEssay"};
    for (const char* q : remaining) EXPECT_EQ(value(q), "1") << q;  // those of category 3 stay
    for (const char* f : {"Sorting/Catalog2", "Software/Catalog2", "Listing/Catalog2", "Article/Catalog2"})
        EXPECT_FALSE(folder(f)) << f;
    EXPECT_TRUE(folder("Software/Catalog3"));
    EXPECT_EQ(violation(kSortPage), "");

    // A second delete of 2 finds nothing, and row 1 still has child 3, so both requests are
    // refused.
    const std::string unknown = open(kSortPage, "action=del&editid=2");
    EXPECT_TRUE(has(unknown, "<li>该分类不存在。</li>"));
    EXPECT_FALSE(has(unknown, "分类删除成功！"));
    const std::string parent = open(kSortPage, "action=del&editid=1");
    EXPECT_TRUE(has(parent, "该分类含有下属分类，请删除其下属分类后再进行删除本分类的操作"));
    EXPECT_EQ(by_id(kSortPage).count(1), 1u);
}

TEST_P(Trees, AFailingStatementUndoesTheWholeOperation) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 2}, {10, 0}});
    // All four actions write to the tree before touching records.
    sql("alter table OV_SoftInfo rename to OV_SoftInfo_gone");  // every operation below fails at its records step
    const std::string before = tree_state(kSortPage);
    struct Case {
        std::string query, form;
        const char* success;
    } cases[] = {{"action=del&editid=3", "", "分类删除成功！"},
                 {"action=savedit", "sortname=c3&readme=d&class=10&editid=3", "分类修改成功"},
                 {"action=updatorders", "cID=2&OrderID=7", "设置成功"},
                 {"action=RestoreBoard", "", "复位成功"}};
    // An unchanged tree_state shows that the tree writes made earlier in each operation were
    // undone as well.
    for (const auto& c : cases) {
        const std::string out = open(kSortPage, c.query, c.form);
        EXPECT_TRUE(has(out, "数据库操作失败")) << c.query;
        EXPECT_FALSE(has(out, c.success)) << c.query;
        EXPECT_EQ(tree_state(kSortPage), before) << c.query;
    }
}

TEST_P(Trees, TopLevelOrderRenumbersTreesAndRecords) {
    build(kSortPage, {{1, 0}, {2, 0}, {3, 2}});
    add_record(kSortPage, 3);
    // Top row 2 takes tree number 7, and its child 3 and 3's record move to rootid 7 with it.
    EXPECT_TRUE(has(open(kSortPage, "action=updatorders", "cID=2&OrderID=7"), "设置成功，请返回。"));
    EXPECT_EQ(tree_state(kSortPage), "1:1/0/0/0 2:7/0/0/1 3:7/1/2/0 ");
    EXPECT_EQ(value("select rootid from OV_SoftInfo"), "7");
    struct Case {
        const char* form;
        const char* message;
    } refusals[] = {{"cID=1&OrderID=7", "请不要和其他分类设置相同的序号"},
                    {"cID=1&OrderID=0", "编号必须是大于 0 的整数"},
                    {"cID=5&OrderID=9", "<li>该分类不存在。</li>"}};
    // 7 is now held by row 2, 0 is not a positive id and row 5 does not exist; none of these may
    // succeed.
    for (const auto& c : refusals) {
        const std::string out = open(kSortPage, "action=updatorders", c.form);
        EXPECT_TRUE(has(out, c.message)) << c.form;
        EXPECT_FALSE(has(out, "设置成功")) << c.form;
    }
    EXPECT_EQ(value("select rootid from OV_SoftSort where sortid=1"), "1");
}

TEST_P(Trees, LevelOrderMovesWholeSubtrees) {
    // Row 1 has children 2 (with 5 and then 6 below), 3 (with 7) and 4, in that order.
    build(kSortPage, {{1, 0}, {2, 1}, {5, 2}, {6, 5}, {3, 1}, {7, 3}, {4, 1}});
    struct Case {
        const char* form;
        const char* order;  // "" when refused
        const char* message;
    } cases[] = {
        {"editID=4&uporders=1", "1 2 5 6 4 3 7", ""},
        {"editID=2&doorders=2", "1 4 3 7 2 5 6", ""},
        {"editID=2&uporders=3", "", "<li>移动的位数超出了可以移动的范围！</li>"},
        {"editID=4&doorders=3", "", "<li>移动的位数超出了可以移动的范围！</li>"},
        {"editID=1&doorders=1", "", "<li>移动的位数超出了可以移动的范围！</li>"},
        {"editID=x&doorders=1", "", "非法的参数！"},
        {"editID=4&doorders=0", "", "请选择要下降的数字！"},
        {"editID=4&doorders=-1", "", "非法的参数！"},
    };
    // The cases run in sequence on one tree. 4 moves up one past 3 with its subtree, then 2 moves
    // down two past 4 and 3. After that, 2 has only two siblings above it, and 4 has only two
    // below, so the larger steps are refused.
    for (const auto& c : cases) {
        const std::string before = order(kSortPage);
        const std::string out = open(kSortPage, "action=updatboardorders", c.form);
        // An empty order marks a refusal; a success redirects to the ordering page instead of
        // showing a message.
        if (*c.order) {
            EXPECT_EQ(redirect(), "admin_sorting.asp?action=boardorders") << c.form;
            EXPECT_EQ(order(kSortPage), c.order) << c.form;
        } else {
            EXPECT_TRUE(has(out, c.message)) << c.form;
            EXPECT_EQ(order(kSortPage), before) << c.form;
        }
        EXPECT_EQ(violation(kSortPage), "") << c.form;
    }
    // The ordering page offers as many steps as there are siblings on each side.
    const std::string page = open(kSortPage, "action=boardorders");
    EXPECT_TRUE(has(page, "<option value=\"2\">↑2</option>"));
    EXPECT_FALSE(has(page, "↑3"));
}

TEST_P(Trees, ResetMakesEveryRowATreeOfItsOwn) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 4}});
    add_record(kSortPage, 5);
    EXPECT_TRUE(has(open(kSortPage, "action=RestoreBoard"), "复位成功，请返回做分类归属设置。"));
    // Every row becomes a top row whose rootid equals its own id, and the record of 5 follows to
    // rootid 5.
    EXPECT_EQ(tree_state(kSortPage), "1:1/0/0/0 2:2/0/0/0 3:3/0/0/0 4:4/0/0/0 5:5/0/0/0 ");
    EXPECT_EQ(value("select rootid from OV_SoftInfo"), "5");
}

TEST_P(Trees, MovingAllRecordsOfACategory) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 1}});
    add_record(kSortPage, 2);
    sql("insert into OV_SoftSite (SoftID, sortid) select softid, sortid from OV_SoftInfo");
    sql("update OV_SoftSort set SoftNum=4");
    // The target value carries three parts; afterwards the record holds sortid 3 and SortName c3,
    // and its site row follows to sortid 3.
    EXPECT_TRUE(has(open(kSortPage, "action=savemove", "SortingID=2&sortid=1,3,c3"), "<li>批量移动操作成功!"));
    EXPECT_EQ(value("select sortid from OV_SoftInfo") + value("select SortName from OV_SoftInfo"), "3c3");
    EXPECT_EQ(value("select sortid from OV_SoftSite"), "3");
    // All three counters were set to 4, so the total of 12 stays the same after the move.
    EXPECT_EQ(value("select sum(SoftNum) from OV_SoftSort"), "12");

    build(kClassPage, {{3, 0}, {15, 3}, {12, 3}});
    sql("update OV_Class set classname='" + std::string("新闻") + "' where classid=15");
    add_record(kClassPage, 12);
    // The target name contains non-ASCII text, so it is url-encoded; the record gets class 15 with
    // that name.
    EXPECT_TRUE(has(open(kClassPage, "action=savemove", "ArticleClassID=12&classid=" + host::url_encode("1,15,新闻")),
                    "批量移动操作成功"));
    EXPECT_EQ(value("select classid from OV_Article") + value("select ClassName from OV_Article"), "15新闻");

    struct Case {
        const char* form;
        const char* message;
    } refusals[] = {{"SortingID=&sortid=1,3,c3", "<li>请选择要移动的分类,不能选择一级分类！"},
                    {"SortingID=3&sortid=", "<li>不能移动到一级分类,请选择下一级分类！"},
                    {"SortingID=3&sortid=1,1,c1", "<li>不能移动到一级分类,请选择下一级分类！"},
                    {"SortingID=3&sortid=1,99,x", "<li>目标分类不存在。</li>"},
                    {"SortingID=3)&sortid=1,2,c2", "编号必须是大于 0 的整数"}};
    // Refused for an empty source, an empty or top-level target, a missing target and a source id
    // that is not an integer.
    for (const auto& c : refusals) EXPECT_TRUE(has(open(kSortPage, "action=savemove", c.form), c.message)) << c.form;
    EXPECT_EQ(value("select sortid from OV_SoftInfo"), "3");
}

TEST_P(Trees, ServerAddressesLocksAndGroupMoves) {
    EXPECT_TRUE(has(open(kServerPage, "action=savenew",
                         "ServerName=a%26b&servers=0&ServerUrl=C:%5Cfiles%5Csoft&newserverid=1"),
                    "服务器添加成功"));
    // Backslashes in the path become forward slashes and & in the name is stored as &amp;.
    EXPECT_EQ(value("select ServerUrl from OV_ServerSite") + value("select ServerName from OV_ServerSite"),
              "C:/files/soft/a&amp;b");
    build(kServerPage, {{2, 0}, {3, 2}, {4, 2}, {5, 2}});
    // The lock redirects back to the Referer that open sets.
    open(kServerPage, "action=lock&editid=3,4");
    EXPECT_EQ(redirect(), "http://site/admin/admin_server.asp");
    EXPECT_EQ(value("select sum(isLock) from OV_ServerSite"), "2");
    EXPECT_TRUE(has(open(kServerPage, ""), "<img src=\"images/locks.gif\" border=\"0\">"));
    EXPECT_TRUE(has(open(kServerPage, "action=lock&editid=3,x"), "编号必须是大于 0 的整数"));
    open(kServerPage, "action=free&editid=3");
    EXPECT_EQ(value("select sum(isLock) from OV_ServerSite"), "1");

    // The group with its three paths goes below group 1; an edit unlocks.
    EXPECT_TRUE(has(edit(kServerPage, 2, 1), kServerPage.edited));
    // Row 1 now counts all four rows below it, and 2's children carry the path "1,2".
    EXPECT_EQ(tree_state(kServerPage), "1:1/0/0/4 2:1/1/1/3 3:1/2/1,2/0 4:1/3/1,2/0 5:1/4/1,2/0 ");
    EXPECT_EQ(value("select isLock from OV_ServerSite where serverid=2"), "0");
    EXPECT_EQ(violation(kServerPage), "");
}

TEST_P(Trees, NamesAndDescriptionsAreEscapedWhereShown) {
    EXPECT_TRUE(has(open(kSortPage, "action=savenew",
                         "sortname=%3Cb%3Ex&class=0&readme=%3C%2Ftextarea%3E%3Cscript%3E&skinid=0&newsortid=1"),
                    kSortPage.added));
    build(kSortPage, {{2, 1}});
    // The name is stored and shown escaped; only the page's own <b> wrapper stays as markup.
    EXPECT_TRUE(has(open(kSortPage, ""), "<b>&lt;b&gt;x</b>"));
    const std::string form = open(kSortPage, "action=edit&editid=1");
    // An escaped closing tag in the description cannot end the textarea that holds it.
    EXPECT_TRUE(has(form, "&lt;/textarea&gt;&lt;script&gt;</textarea>"));
    EXPECT_TRUE(has(form, "编辑分类：&lt;b&gt;x"));
    EXPECT_FALSE(has(form, "<b>x"));
}

TEST_P(Trees, CategoryNamesAreStoredWithAngleBracketsEncoded) {
    for (const TreePage* p : {&kSortPage, &kClassPage}) {
        add(*p, 1, 0, "<b>a</b>'\"");
        // Angle brackets, single quotes and double quotes are all stored as entities.
        EXPECT_EQ(value(std::string("select ") + p->name + " from " + p->table + " where " + p->id + "=1"),
                  "&lt;b&gt;a&lt;/b&gt;&#39;&quot;")
            << p->table;
        edit(*p, 1, 0, "<i>b</i>");
        EXPECT_EQ(value(std::string("select ") + p->name + " from " + p->table + " where " + p->id + "=1"),
                  "&lt;i&gt;b&lt;/i&gt;")
            << p->table;
    }
}

TEST_P(Trees, SourceChoiceOfTheMoveForm) {
    build(kSortPage, {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    build(kClassPage, {{1, 0}, {2, 1}});
    ctx = host.context(RequestBuilder("/admin/admin_sorting.asp"), admin_session("root", 1));
    const auto sort = ctx->create_object("OrvaneAsp.Admin_Sort")->call("SortJumpList").text();
    // The top row's option has an empty value, so only rows below the top can be picked as a move
    // source.
    EXPECT_EQ(sort,
              "<br><select name='SortingID' size='1'>\r\n<option value=''>c1</option>\r\n"
              "<option value='2'>　├ c2</option>\r\n<option value='3'>　　├ c3</option>\r\n"
              "<option value='4'>　　　├ c4</option>\r\n</select>");
    const auto article = ctx->create_object("OrvaneAsp.Admin_Class")->call("ClassJumpListing").text();
    EXPECT_TRUE(has(article, "<select name=\"ArticleClassID\" size=\"1\">"));
    EXPECT_TRUE(has(article, "<option value=\"2\">　├ c2</option>"));
    // The target choice marks the category asked for.
    EXPECT_TRUE(has(open(kSortPage, "action=move&sortid=3"), "<option value=\"1,3,c3\" selected>"));
}

TEST_P(Trees, FoldersAndCachesFollowTheTree) {
    add_template(1, "默认", "|||@@@|||@@@|||");
    const std::string key = cache_name() + "_";
    for (const char* item : {"SortingJumpList", "SortingJumpMenu", "SortingList1", "SortingMenu1"})
        host.host().application().set(key + item, host::Variant("old"));
    build(kSortPage, {{1, 0}, {2, 1}});
    for (const char* item : {"SortingJumpList", "SortingJumpMenu", "SortingList1", "SortingMenu1"})
        EXPECT_TRUE(host.host().application().get(key + item).is_empty()) << item;
    // Every category gets a Sorting folder, but only rows below the top get a Software folder.
    EXPECT_TRUE(folder("Sorting/Catalog1") && folder("Sorting/Catalog2") && folder("Software/Catalog2"));
    EXPECT_FALSE(folder("Software/Catalog1"));

    set_settings({{5, "1"}});  // dynamic pages: no folders
    build(kSortPage, {{3, 1}});
    EXPECT_FALSE(folder("Sorting/Catalog3"));
}

TEST_P(Trees, EachPageAsksForItsRight) {
    struct Case {
        const TreePage& page;
        const char* purview;
        bool let_in;
    } cases[] = {{kSortPage, "22", true}, {kClassPage, "22", true}, {kServerPage, "22", false}, {kServerPage, "13", true}};
    for (const auto& c : cases) {
        ctx = host.context(RequestBuilder(std::string("/admin/") + c.page.page), admin_session("ed", 0, c.purview));
        host::run_page(*ctx, [&] { ctx->create_object(c.page.prog)->call(c.page.entry); });
        EXPECT_EQ(redirect().empty(), c.let_in) << c.page.page << " " << c.purview;
    }
}

// Two rows of one parent never share a name (they could not be told apart
// in the menus); rows of different parents may.
TEST_P(Trees, SiblingsHaveNamesOfTheirOwn) {
    for (const TreePage* p : {&kSortPage, &kClassPage, &kServerPage}) {
        // Row 2 sits under 1 and row 3 is a top row; the cases then run in order, so row 4 is
        // first added under 3 and later moved.
        build(*p, {{1, 0}, {2, 1}, {3, 0}});
        const std::string noun = p == &kServerPage ? "服务器" : "分类";
        struct Case {
            const char* what;
            bool adding;
            long id, parent;
            const char* name;
            bool stored;
        } cases[] = {
            {"a sibling's name", true, 4, 1, "c2", false},
            {"the name under another parent", true, 4, 3, "c2", true},
            {"a top-level row's name at the top", true, 5, 0, "c1", false},
            {"renamed to a sibling's name", false, 3, 0, "c1", false},
            {"keeping its own name", false, 2, 1, "c2", true},
            {"moved beside a row of its name", false, 4, 1, "c2", false},
            {"moved to a parent without that name", false, 4, 0, "c2", true},
        };
        for (const auto& c : cases) {
            const std::string before = tree_state(*p);
            const std::string out = c.adding ? add(*p, c.id, c.parent, c.name) : edit(*p, c.id, c.parent, c.name);
            // The expected refusal text is built from the case's name and the page's noun.
            const std::string refusal = "<li>同一级" + noun + "中已有名为“" + c.name + "”的" + noun;
            EXPECT_EQ(has(out, refusal), !c.stored) << p->table << ": " << c.what << "\n" << out;
            EXPECT_EQ(has(out, c.adding ? p->added : p->edited), c.stored) << p->table << ": " << c.what;
            if (!c.stored) EXPECT_EQ(tree_state(*p), before) << p->table << ": " << c.what;
        }
        // Every case ends with row 4 at the top level, after the last allowed move.
        EXPECT_EQ(value(std::string("select ParentID from ") + p->table + " where " + p->id + " = 4"), "0") << p->table;
    }
}

// The fields the add and edit steps refuse empty are marked and required in
// the forms; an edit without a name is refused and changes nothing.
TEST_P(Trees, RequiredFieldsAreMarkedAndChecked) {
    for (const TreePage* p : {&kSortPage, &kClassPage, &kServerPage}) {
        build(*p, {{1, 0}});
        const std::string add_page = open(*p, "action=add");
        EXPECT_TRUE(has(add_page, std::string("name=\"") + p->name + "\" size=\"35\" required>")) << add_page;
        EXPECT_TRUE(has(add_page, p->categories ? "<textarea name=\"Readme\" cols=\"50\" rows=\"3\" required>"
                                                : "<input type=\"text\" name=\"ServerUrl\" size=\"60\" required>"));
        // The add form marks two required fields and the edit form marks one, matching what each
        // action refuses when empty.
        EXPECT_EQ(count(add_page, "<font color=\"red\">*</font>"), 2u) << p->table;
        const std::string edit_page = open(*p, "action=edit&editid=1");
        EXPECT_TRUE(has(edit_page, std::string("name=\"") + p->name + "\" size=\"35\" required value=\"c1\">"))
            << edit_page;
        EXPECT_EQ(count(edit_page, "<font color=\"red\">*</font>"), 1u) << p->table;

        const std::string empty_name = p->categories ? "<li>请输入分类名称。" : "<li>请输入服务器名称。";
        const std::string out = open(*p, "action=savedit",
                                     std::string(p->name) + "=&" + p->parent_field + "=0&" + p->detail + "=d&editid=1");
        EXPECT_TRUE(has(out, empty_name)) << out;
        EXPECT_EQ(value(std::string("select ") + p->name + " from " + p->table + " where " + p->id + " = 1"), "c1");

        // What the add form marks is what adding refuses empty.
        const struct {
            std::string form;
            std::string refusal;
        } refused_adds[] = {
            {std::string(p->name) + "=&" + p->parent_field + "=0&" + p->detail + "=d", empty_name},
            {std::string(p->name) + "=x&" + p->parent_field + "=0&" + p->detail + "=",
             p->categories ? "<li>请输入分类说明。" : "<li>服务器路径不能为空。"},
        };
        // Each refused add must leave the table with only row 1.
        for (const auto& r : refused_adds) {
            EXPECT_TRUE(has(open(*p, "action=savenew", r.form + "&" + p->new_id_field + "=2"), r.refusal)) << r.form;
            EXPECT_EQ(value(std::string("select count(*) from ") + p->table), "1") << r.form;
        }
    }
}

// Runs every Trees test once for each configuration the macro defines.
ORVANE_ON_BOTH_ENGINES(Trees);

}  // namespace
