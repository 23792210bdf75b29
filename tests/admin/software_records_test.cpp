// admin_software.asp: adding, editing, the list and its batch operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kernel/escape.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;
namespace fs = std::filesystem;

namespace {

// Runs admin_software.asp's Init_Software against a seeded site: one template, a Software folder,
// settings, a category tree, one user group and one server site.
class SoftwareRecords : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        add_template(1, "默认", "{$Style_CSS}");
        fs::create_directories(host.www() / "Software");
        // The settings supply the lists the form is checked against; the type list holds 国产软件 and
        // 国外软件 but not 木马. Besides the tree described next, category 5 棋牌 sits under root 3 and is
        // where the move and modify cases go.
        set_settings({{1, "http://home.example/"}, {2, "me@example"}, {5, "0"}, {19, "0"}, {34, "Win11,Linux"},
                      {35, "国产软件,国外软件"}, {44, "1"}, {45, "Win11"}, {46, "免费,共享"}, {47, "简体中文,英文"}});
        // Root 1 "工具" with 2 "压缩" (and 4 below 2), root 3 "游戏".
        for (const char* row : {"(1, '工具', 1, 0, 0, 0, '0', 2)", "(2, '压缩', 1, 1, 1, 1, '1', 1)",
                                "(4, '解压', 1, 2, 2, 2, '1,2', 0)", "(3, '游戏', 2, 0, 0, 0, '0', 0)",
                                "(5, '棋牌', 2, 1, 3, 1, '3', 0)"})
            sql(std::string("insert into OV_SoftSort (sortid, sortname, rootid, depth, ParentID, orders, strParent, child) "
                            "values ") + row);
        sql("insert into OV_UserGroup (groupid, GroupName, Grades) values (1, '游客', 0)");
        sql("insert into OV_ServerSite (serverid, ServerName, rootid, depth, ParentID, orders, strParent) values "
            "(1, '电信', 1, 0, 0, 0, '0')");
    }

    // Each call builds a fresh context with an admin session for ed and the given purview, runs
    // Init_Software and returns the page text. The default 11 opens the page, while 21 is refused,
    // as NeedsTheSoftwareRight shows.
    std::string run(const RequestBuilder& req, const std::string& purview = "11") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Software")->call("Init_Software"); });
        return host.output().text;
    }
    // Builds a form body in the map's key order, URL-encoding the values but not the names.
    static std::string encode(const std::map<std::string, std::string>& fields) {
        std::string out;
        for (const auto& [name, value] : fields) out += (out.empty() ? "" : "&") + name + "=" + host::url_encode(value);
        return out;
    }
    // The add form as posted, with `changes`.
    static std::map<std::string, std::string> record_form(const std::map<std::string, std::string>& changes = {}) {
        // sortid is a root, a category and a name; the stored category name comes from the tree,
        // so 假名 is never kept. A SoftSize of 2 with MB is stored as 2048. no=3 names three address
        // rows: the second has an empty address and is not stored, and the third points at server
        // 1.
        std::map<std::string, std::string> f = {
            {"action", "save"},      {"sortid", "1,2,假名"}, {"softname", "好压"},    {"softver", "6.1"},
            {"RunSystem", "Win11"}, {"SoftType", "国产软件"}, {"PreviewImg", ""},    {"Softimg", ""},
            {"SoftSize", "2"},      {"SizeUnit", "MB"},       {"Decode", ""},        {"impower", "免费"},
            {"Language", "简体中文"}, {"Grades", "4"},          {"Contact", "a@b"},   {"Homepage", "http://x/"},
            {"content1", "说明<b>"}, {"isCommend", "1"},        {"isTop", "0"},       {"isMember", "0"},
            {"MoneyNum", ""},       {"isCreateHtml", "yes"},  {"no", "3"},          {"SiteName1", "一"},
            {"DownSite1", "http://d/1.zip"}, {"serverid1", "0"}, {"SiteName2", "二"}, {"DownSite2", ""},
            {"SiteName3", "三"},    {"DownSite3", "a/3.zip"}, {"serverid3", "1"}};
        // Changes overwrite fields or add new ones, such as softid or totalPut.
        for (const auto& [k, v] : changes) f[k] = v;
        return f;
    }
    std::string post(const std::map<std::string, std::string>& fields, const std::string& purview = "11") {
        return run(RequestBuilder("/admin/admin_software.asp").form(encode(fields)).header("Referer",
                                                                                            "http://localhost/admin/x.asp"),
                   purview);
    }
    std::string one(const std::string& query) { return value(query); }
    // Inserts an unlocked record straight into OV_SoftInfo, with root 2 for category 5 and root 1
    // otherwise. The name goes into the SQL literal as is, so any quote in it must already be
    // doubled, as in O''Neil.
    void add_record(int id, int sortid, const std::string& name, const std::string& time = "2026-01-01 10:00:00",
                    int top = 0) {
        const std::string root = sortid == 5 ? "2" : "1";
        sql("insert into OV_SoftInfo (softid, SoftName, sortid, rootid, SortName, SoftType, SoftTime, isTop, isLock, "
            "content, username) values (" + std::to_string(id) + ", '" + name + "', " + std::to_string(sortid) + ", " +
            root + ", 'x', '国产软件', '" + time + "', " + std::to_string(top) + ", 0, '', 'ed')");
    }
};

TEST_P(SoftwareRecords, AddStoresTheRecordItsAddressesAndItsPage) {
    const std::string out = post(record_form());
    EXPECT_TRUE(has(out, "<li>添加好压成功!</li>")) << out;
    const std::string id = one("select softid from OV_SoftInfo");
    // The category name comes from the tree, the size in KB, the description encoded.
    EXPECT_EQ(one("select SortName || '|' || rootid || '|' || SoftSize || '|' || MoneyNum || '|' || isUpdate || '|' || "
                  "username from OV_SoftInfo"),
              "压缩|1|2048|0|1|ed");
    // In the row checked above, an empty MoneyNum became 0, isUpdate is 1 and username is the
    // session's ed.
    EXPECT_EQ(one("select content from OV_SoftInfo"), "说明&lt;b&gt;");
    EXPECT_EQ(one("select count(*) from OV_SoftSite where SoftID = " + id), "2");  // the empty second one is left out
    EXPECT_EQ(one("select serverid from OV_SoftSite where SiteName = '三'"), "1");
    // The category and its parent 1 each count one record and are flagged for rewriting.
    EXPECT_EQ(one("select SoftNum || '|' || isUpdate from OV_SoftSort where sortid = 2"), "1|1");
    EXPECT_EQ(one("select SoftNum || '|' || isUpdate from OV_SoftSort where sortid = 1"), "1|1");
    // isCreateHtml=yes writes the record's page at once, under Catalog followed by its category
    // id.
    EXPECT_TRUE(fs::exists(host.www() / ("Software/Catalog2/" + id + ".html")));

    // A name stored encoded comes back in the edit form as typed, so saving
    // the form again does not encode it twice.
    post(record_form({{"action", "modify"}, {"softid", id}, {"softname", "A<B>&C"}, {"no", "0"}}));
    const std::string stored = one("select SoftName from OV_SoftInfo");
    const std::string form = run(RequestBuilder("/admin/admin_software.asp").query("action=edit&softid=" + id));
    // shown is what escape::attr gives for the stored name with that column's kind. The form must
    // hold exactly that text, never a doubly escaped &amp;lt;.
    const std::string shown = orvane::escape::attr(orvane::escape::kind_of("OV_SoftInfo", "SoftName"), stored);
    EXPECT_TRUE(has(form, "name=\"softname\" size=40 value=\"" + shown + "\"")) << shown;
    EXPECT_FALSE(has(shown, "&amp;lt;"));
}

// Each case changes one or two fields, expects its message and leaves OV_SoftInfo empty. A blank
// isTop, Language 0, a non-numeric size, grade 9 and a MoneyNum of 1e3 are all refused. Both
// sortid forms pick category 1, a root, and are refused whatever comes first.
TEST_P(SoftwareRecords, FormChecksRefuseAndStoreNothing) {
    const struct {
        std::map<std::string, std::string> change;
        const char* message;
    } cases[] = {
        {{{"softname", ""}, {"sortid", ""}}, "<li>软件名称不能为空！</li>"},
        {{{"sortid", ""}}, "<li>软件分类不能为空！</li>"},
        {{{"content1", ""}}, "<li>软件简介不能为空！</li>"},
        {{{"isTop", " "}}, "<li>兄弟！软件是否置顶你总要选择吧。</li>"},
        {{{"Language", "0"}}, "<li>软件语言不能为空！</li>"},
        {{{"SoftSize", "大"}}, "软件大小必须是数字！"},
        {{{"Grades", "9"}}, "软件等级必须是 1 到 5 的整数！"},
        {{{"MoneyNum", "1e3"}}, "下载软件所需的点数必须是不小于 0 的整数！"},
        {{{"sortid", ",1,工具"}}, "请选择软件的分类，不能选择一级分类！"},
        {{{"sortid", "1,1,工具"}}, "请选择软件的分类，不能选择一级分类！"},
        {{{"SoftType", "木马"}}, "软件类型不在网站设置的类型中"},
    };
    for (const auto& c : cases) {
        const std::string out = post(record_form(c.change));
        EXPECT_TRUE(has(out, c.message)) << c.message << "\n" << out;
        EXPECT_EQ(one("select count(*) from OV_SoftInfo"), "0") << c.message;
    }
}

TEST_P(SoftwareRecords, ModifyKeepsOneNoteMovesPagesAndTouchesOnlyItsAddresses) {
    post(record_form());
    const std::string id = one("select softid from OV_SoftInfo");
    // An address owned by another record, used below to check that the form cannot change it.
    sql("insert into OV_SoftSite (SoftID, sortid, SiteName, DownSite) values (999, 2, '别人的', 'http://other/')");
    const std::string other = one("select ID from OV_SoftSite where SoftID = 999");
    sql("update OV_SoftSort set isUpdate = 0");
    // An old note appended to the description, so the edit form and the saved text can be checked
    // against it.
    sql("update OV_SoftInfo set content = content || '[br][align=right]旧的修改[/align]'");

    // The form shows the description without the old notes.
    const std::string form = run(RequestBuilder("/admin/admin_software.asp").query("action=edit&softid=" + id));
    // The textarea shows the stored, already encoded description escaped once more, so &lt;
    // appears as &amp;lt;, and the note is cut off.
    EXPECT_TRUE(has(form, "说明&amp;lt;b&amp;gt;</textarea>")) << form;
    EXPECT_FALSE(has(form, "旧的修改"));

    const std::string first = one("select min(ID) from OV_SoftSite where SoftID = " + id);
    // This modify moves the record to category 5, edits its own first address and names the other
    // record's address as ID2.
    post(record_form({{"action", "modify"}, {"softid", id}, {"sortid", "2,5,x"}, {"content1", "新说明"},
                      {"totalPut", "2"}, {"ID1", first}, {"StRsiteName1", "改过"}, {"StrDownSite1", "http://d/new.zip"},
                      {"server1", "0"}, {"ID2", other}, {"StRsiteName2", "偷改"}, {"StrDownSite2", "http://evil/"},
                      {"no", "0"}}));
    // The new description comes first, followed by the note block.
    EXPECT_TRUE(has(one("select content from OV_SoftInfo"), "新说明[br][align=right]"));
    EXPECT_EQ(one("select SortName || '|' || rootid from OV_SoftInfo"), "棋牌|2");
    // The edited address follows the record into category 5.
    EXPECT_EQ(one("select SiteName || '|' || sortid from OV_SoftSite where ID = " + first), "改过|5");
    EXPECT_EQ(one("select SiteName from OV_SoftSite where ID = " + other), "别人的");
    // The category it left and the one it joined are both marked.
    EXPECT_EQ(one("select count(*) from OV_SoftSort where isUpdate = 1 and sortid in (1, 2, 3, 5)"), "4");
    // The page moves from Catalog2 to Catalog5.
    EXPECT_FALSE(fs::exists(host.www() / ("Software/Catalog2/" + id + ".html")));
    EXPECT_TRUE(fs::exists(host.www() / ("Software/Catalog5/" + id + ".html")));
}

TEST_P(SoftwareRecords, ListFiltersSearchesAndPages) {
    // Worked: odd i go to category 2 (23 records) and even i to 5 (22 records), and 100 sits in 4,
    // below 2, so both root 1 and category 2 count 24. The 46 records make 3 pages at 20 per page:
    // page 9 clamps to 3, page 0 to 1, and page=x gives an error with no list. A search for 软件1
    // matches 软件1 and 软件10 to 软件19, 11 in all.
    for (int i = 1; i <= 45; ++i) add_record(i, i % 2 ? 2 : 5, "软件" + std::to_string(i));
    add_record(100, 4, "O''Neil", "2026-02-01 10:00:00");
    const struct {
        std::string query;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"clasid=1", {"共有软件 <font COLOR=#FF0000><strong>24</strong>"}, {}},  // root: 23 in 2, one in 4
        {"clasid=2", {"<strong>24</strong>"}, {}},                                // with the one below it
        {"clasid=5", {"<strong>22</strong>"}, {}},
        {"page=3", {"title=\"41\">41", "页次：<strong><font color=red>3</font>/3"}, {"title=\"40\""}},
        {"page=9", {"<font color=red>3</font>/3"}, {}},
        {"page=0", {"<font color=red>1</font>/3", "title=\"1\">1"}, {}},
        {"page=x", {"错误的系统参数!请输入整数"}, {"title=\"1\""}},
        {"clasid=77", {"Sorry！没有找到任何软件信息"}, {}},
        {"keyword=O%27Neil&key=topic", {"<strong>0</strong>"}, {}},  // "'" is searched as "‘"
        {"keyword=" + host::url_encode("软件1") + "&key=topic", {"<strong>11</strong>"}, {}},
    };
    for (const auto& c : cases) {
        const std::string out = run(RequestBuilder("/admin/admin_software.asp").query(c.query));
        for (const auto& p : c.present) EXPECT_TRUE(has(out, p)) << c.query << " lacks " << p;
        for (const auto& a : c.absent) EXPECT_FALSE(has(out, a)) << c.query << " has " << a;
    }
}

// An edit that moves the record on no list marks only its rows; one that
// changes an ordered column (or the category) marks whole lists. An edit
// of its text alone says so on the record (other pages' boxes and the top
// lists stay as they are); a new title leaves the one it had, for the pages
// whose related boxes showed it.
TEST_P(SoftwareRecords, AnEditMarksWhatItMakesStale) {
    post(record_form());
    const std::string id = one("select softid from OV_SoftInfo");
    // marks joins category 2's flag with category 1's. In the cases, a description or version edit
    // gives 2 on each, while a name, size or time change gives 1. The record's own flag is 4 for
    // the description and size changes and 1 otherwise.
    const auto marks = [&] { return one("select isUpdate from OV_SoftSort where sortid = 2") + one("select isUpdate from OV_SoftSort where sortid = 1"); };
    const struct {
        std::map<std::string, std::string> change;
        const char* marks;
        const char* record_flag;
        const char* former_title;
    } cases[] = {
        {{{"content1", "只改说明"}}, "22", "4", ""},
        {{{"softname", "改名"}}, "11", "1", "好压"},
        {{{"softver", "7.0"}}, "22", "1", ""},
        {{{"SoftSize", "3"}}, "11", "4", ""},
        {{{"updateTime", "yes"}}, "11", "1", ""},
    };
    for (const auto& c : cases) {
        // Each case starts from the same record with cleared flags, so any mark can only come from
        // that case's post.
        sql("update OV_SoftSort set isUpdate = 0");
        sql("update OV_SoftInfo set SoftTime = '2020-01-01 00:00:00', isUpdate = 0, SoftName = '好压', SoftVer = '6.1'");
        sql("delete from OV_StaleInput");
        auto form = record_form(c.change);
        form["action"] = "modify";
        form["softid"] = id;
        form["no"] = "0";
        post(form);
        EXPECT_EQ(marks(), c.marks) << c.change.begin()->first;
        EXPECT_EQ(one("select isUpdate from OV_SoftInfo"), c.record_flag) << c.change.begin()->first;
        // value gives <no row> when nothing matches. Only the rename records the former title, as
        // the id followed by the old name.
        EXPECT_EQ(value("select detail from OV_StaleInput where input = 'soft_was'"),
                  *c.former_title ? id + " " + c.former_title : "<no row>")
            << c.change.begin()->first;
    }
    // A change still to be written keeps its flag when only the text changes next.
    sql("update OV_SoftInfo set isUpdate = 1");
    post(record_form({{"action", "modify"}, {"softid", id}, {"no", "0"}, {"content1", "又改说明"}}));
    // The pending 1 is not lowered to the text-only 4.
    EXPECT_EQ(one("select isUpdate from OV_SoftInfo"), "1");
    // A whole-list mark is kept when only rows change later.
    sql("update OV_SoftSort set isUpdate = 1");
    auto form = record_form({{"action", "modify"}, {"softid", id}, {"no", "0"}, {"content1", "再改"}});
    post(form);
    // Both categories keep 1 rather than dropping to the row mark 2.
    EXPECT_EQ(marks(), "11");
}

TEST_P(SoftwareRecords, BatchOperationsOnTheSelection) {
    for (int i = 1; i <= 4; ++i) add_record(i, 2, "软件" + std::to_string(i));
    sql("insert into OV_SoftSite (SoftID, sortid, DownSite) values (1, 2, 'a'), (2, 2, 'b')");
    sql("insert into OV_SoftEssay (softid, content) values (1, 'c')");
    for (int i = 1; i <= 4; ++i) {
        fs::create_directories(host.www() / "Software/Catalog2");
        std::ofstream(host.www() / ("Software/Catalog2/" + std::to_string(i) + ".html")) << "page";
    }
    auto batch = [&](const std::string& op, const std::string& ids) { return post({{"action", op}, {"selSoftid", ids}}); };
    // Only whole numbers are taken; the rest is dropped.
    batch("del", "1, abc, 2 or 1=1");
    // Only record 1 is deleted: abc is dropped and "2 or 1=1" is not a whole number. Its address
    // and comment go with it, leaving one address, and its page file is removed.
    EXPECT_EQ(one("select count(*) from OV_SoftInfo"), "3");
    EXPECT_EQ(one("select count(*) from OV_SoftSite"), "1");
    EXPECT_EQ(one("select count(*) from OV_SoftEssay"), "0");
    EXPECT_FALSE(fs::exists(host.www() / "Software/Catalog2/1.html"));

    batch("dele", "3");
    // dele recycles the record: it is locked and flagged, and its page is removed.
    EXPECT_EQ(one("select isLock || '|' || isUpdate from OV_SoftInfo where softid = 3"), "1|1");
    EXPECT_FALSE(fs::exists(host.www() / "Software/Catalog2/3.html"));

    std::string out = post({{"action", "move"}, {"selSoftid", "2, 4"}, {"sortid", ""}});
    EXPECT_TRUE(has(out, "不能移动到一级分类，请选择正确的分类！"));
    // A move to category 5 takes the name 棋牌 and root 2 from the tree, not from the posted name.
    // Record 2's address follows it, and record 4's old page is removed.
    post({{"action", "move"}, {"selSoftid", "2, 4"}, {"sortid", "2,5,伪造的名字"}});
    EXPECT_EQ(one("select SortName || rootid || sortid from OV_SoftInfo where softid = 4"), "棋牌25");
    EXPECT_EQ(one("select sortid from OV_SoftSite where SoftID = 2"), "5");
    EXPECT_FALSE(fs::exists(host.www() / "Software/Catalog2/4.html"));

    // A batch type change is checked against the same type list as the form.
    out = post({{"action", "stype"}, {"selSoftid", "4"}, {"SoftType", "木马"}});
    EXPECT_TRUE(has(out, "软件类型不在网站设置的类型中"));
    post({{"action", "stype"}, {"selSoftid", "4"}, {"SoftType", "国外软件"}});
    EXPECT_EQ(one("select SoftType from OV_SoftInfo where softid = 4"), "国外软件");

    // An unknown action gives the invalid-parameter message.
    out = post({{"action", "bogus"}, {"selSoftid", "4"}});
    EXPECT_TRUE(has(out, "无效参数！"));
    // A link (GET) changes nothing.
    run(RequestBuilder("/admin/admin_software.asp").query("action=del&selSoftid=4"));
    EXPECT_EQ(one("select count(*) from OV_SoftInfo where softid = 4"), "1");
}

// The recycle bin lists only recycled records; its restore brings them back
// to the lists, flagged for publishing with their categories, and its
// delete removes them for good; neither touches a listed record.
TEST_P(SoftwareRecords, RecycleBinListsRestoresAndDeletesForGood) {
    for (int i = 1; i <= 4; ++i) add_record(i, 2, "软件" + std::to_string(i));
    sql("insert into OV_SoftSite (SoftID, sortid, DownSite) values (3, 2, 'a'), (4, 2, 'b')");
    sql("insert into OV_SoftEssay (softid, content) values (3, 'c')");
    sql("update OV_SoftSort set SoftNum = 4 where sortid in (1, 2)");
    // Records 2 and 3 are recycled; 3 and 4 each own an address, and 3 also has a comment, for the
    // delete below.
    post({{"action", "dele"}, {"selSoftid", "2, 3"}});
    const auto bin = [&](const std::string& query = "") {
        return run(RequestBuilder("/admin/admin_software.asp").query("action=recycle" + query));
    };
    const auto bin_post = [&](const std::map<std::string, std::string>& fields) {
        return run(RequestBuilder("/admin/admin_software.asp").query("action=recycle").form(encode(fields)));
    };
    // The title with its (empty) version.
    const auto listed = [&](const std::string& out, int id) {
        return has(out, ">软件" + std::to_string(id) + " </a>");
    };

    // The bin shows only 2 and 3, with a way back, a confirmed delete and forms that post back to
    // the recycle action, but no bin marker. A search in the bin finds 3, and a search for the
    // listed record 1 finds nothing.
    const std::string shown = bin();
    EXPECT_TRUE(has(shown, "<th colspan=6>软件回收站</th>")) << shown;
    EXPECT_TRUE(has(shown, "<strong>2</strong>"));
    EXPECT_TRUE(listed(shown, 2) && listed(shown, 3));
    EXPECT_FALSE(listed(shown, 1) || listed(shown, 4));
    EXPECT_TRUE(has(shown, "<a href=\"admin_software.asp\">返回软件管理</a>"));
    EXPECT_TRUE(has(shown, "value=del onclick=\"return confirm("));
    EXPECT_TRUE(has(shown, "action=\"admin_software.asp?action=recycle\""));  // its search and its batch form
    EXPECT_FALSE(has(shown, "[回收站]"));
    const std::string found = bin("&keyword=" + host::url_encode("软件3") + "&key=topic");
    EXPECT_TRUE(listed(found, 3) && !listed(found, 2)) << found;
    EXPECT_TRUE(has(bin("&keyword=" + host::url_encode("软件1") + "&key=topic"), "回收站中没有软件！"));

    // The list links the bin and the add form; its search marks what is recycled.
    const std::string list = run(RequestBuilder("/admin/admin_software.asp").query("clasid=2"));
    EXPECT_TRUE(has(list, "<a href=\"admin_software.asp?action=add&amp;sortid=2\">添加软件</a>")) << list;
    EXPECT_TRUE(has(list, "<a href=\"admin_software.asp?action=recycle\">回收站</a>"));
    // Record 2, recycled, is missing from its category's list.
    EXPECT_FALSE(listed(list, 2));
    const std::string search =
        run(RequestBuilder("/admin/admin_software.asp").query("keyword=" + host::url_encode("软件")));
    EXPECT_TRUE(has(search, ">软件2 </a> <font color=red>[回收站]</font>")) << search;
    EXPECT_FALSE(has(search, ">软件1 </a> <font color=red>"));

    // Restoring: only the ticked records in the bin (4 is listed).
    sql("update OV_SoftInfo set isUpdate = 0");
    sql("update OV_SoftSort set isUpdate = 0");
    // Ticking 2 and 4 restores only 2, which is unlocked and flagged along with categories 1 and
    // 2. Record 4 was never recycled, so it keeps isUpdate 0.
    const std::string restored = bin_post({{"action", "restore"}, {"selSoftid", "2, 4"}});
    EXPECT_TRUE(has(restored, "<li>你选择的软件已从回收站还原！</li>")) << restored;
    EXPECT_TRUE(has(restored, "<a href='admin_software.asp?action=recycle'>返回上一页"));
    EXPECT_EQ(one("select isLock || '|' || isUpdate from OV_SoftInfo where softid = 2"), "0|1");
    EXPECT_EQ(one("select isUpdate from OV_SoftInfo where softid = 4"), "0");
    EXPECT_EQ(one("select count(*) from OV_SoftSort where isUpdate = 1 and sortid in (1, 2)"), "2");
    EXPECT_EQ(one("select SoftNum from OV_SoftSort where sortid = 2"), "4");  // counts records added
    EXPECT_TRUE(listed(run(RequestBuilder("/admin/admin_software.asp")), 2));

    // Deleting for good: the record, its addresses and comments; a listed one stays.
    EXPECT_TRUE(has(bin_post({{"action", "dele"}, {"selSoftid", "3"}}), "无效参数！"));
    // dele is refused inside the bin. Deleting 3 and 4 removes only 3, with its address and
    // comment. Worked: one address (4's) and no comment are left, so the two counts join as "10".
    bin_post({{"action", "del"}, {"selSoftid", "3, 4"}});
    EXPECT_EQ(one("select count(*) from OV_SoftInfo where softid = 3"), "0");
    EXPECT_EQ(one("select count(*) from OV_SoftSite") + one("select count(*) from OV_SoftEssay"), "10");
    EXPECT_EQ(one("select count(*) from OV_SoftInfo where softid = 4"), "1");
    EXPECT_TRUE(has(bin(), "回收站中没有软件！"));

    // Its page bar stays in the bin.
    for (int i = 10; i < 31; ++i) add_record(i, 2, "软件" + std::to_string(i));
    sql("update OV_SoftInfo set isLock = 1 where softid >= 10");
    // Twenty-one more recycled records fill two bin pages at 20 per page. The page links keep
    // action=recycle and an empty keyword, and page 2 shows the entry titled 21.
    const std::string first_page = bin();
    EXPECT_TRUE(has(first_page, "<a href=?page=2&amp;action=recycle&amp;keyword=>下一页</a>")) << first_page;
    EXPECT_TRUE(has(bin("&page=2"), "title=\"21\">21"));
}

// An edit keeps a recycled record in the bin (its form says so and leads
// back to the bin); a listed one stays listed.
TEST_P(SoftwareRecords, EditingARecycledRecordKeepsItInTheBin) {
    post(record_form());
    const std::string id = one("select softid from OV_SoftInfo");
    const auto modify = [&] {
        return post(record_form({{"action", "modify"}, {"softid", id}, {"no", "0"}, {"softver", "7.0"}}));
    };
    const auto edit_form = [&] {
        return run(RequestBuilder("/admin/admin_software.asp").query("action=edit&softid=" + id));
    };
    // A listed record's form has no bin note, and saving it leaves isLock at 0.
    EXPECT_FALSE(has(edit_form(), "在回收站中"));
    modify();
    EXPECT_EQ(one("select isLock from OV_SoftInfo"), "0");

    post({{"action", "dele"}, {"selSoftid", id}});
    EXPECT_TRUE(has(edit_form(), "这个软件在回收站中"));
    // Saving a recycled record changes its version but keeps isLock at 1. The reply points back to
    // the bin, and no page is written even though isCreateHtml is yes.
    const std::string out = modify();
    EXPECT_TRUE(has(out, "<a href='admin_software.asp?action=recycle'>返回上一页")) << out;
    EXPECT_EQ(one("select isLock || '|' || SoftVer from OV_SoftInfo"), "1|7.0");
    EXPECT_FALSE(fs::exists(host.www() / ("Software/Catalog2/" + id + ".html")));  // no page for it
}

// delsite removes an address only when its SoftID matches the record named. Asking for record 2's
// address under SoftID 1 leaves that address in place.
TEST_P(SoftwareRecords, AnAddressIsDeletedOnlyWithItsRecord) {
    add_record(1, 2, "甲");
    sql("insert into OV_SoftSite (SoftID, sortid, DownSite) values (1, 2, 'a'), (2, 2, 'b')");
    const std::string mine = one("select ID from OV_SoftSite where SoftID = 1");
    const std::string theirs = one("select ID from OV_SoftSite where SoftID = 2");
    run(RequestBuilder("/admin/admin_software.asp").query("action=delsite&id=" + theirs + "&SoftID=1"));
    run(RequestBuilder("/admin/admin_software.asp").query("action=delsite&id=" + mine + "&SoftID=1"));
    EXPECT_EQ(one("select count(*) from OV_SoftSite where ID = " + mine), "0");
    EXPECT_EQ(one("select count(*) from OV_SoftSite where ID = " + theirs), "1");
}

// The back end's page of changed pages writes what an edit marked, and
// then has nothing left to do.
TEST_P(SoftwareRecords, TheChangedPagesPageWritesWhatAnEditMarked) {
    for (const char* folder : {"Sorting", "Article"}) fs::create_directories(host.www() / folder);
    // The record is added with isCreateHtml empty, so no page exists until the changed-pages run.
    post(record_form({{"isCreateHtml", ""}}));
    const std::string id = one("select softid from OV_SoftInfo");
    const auto page = [&](const RequestBuilder& req) {
        // This page runs under an admin session for admin rather than the fixture's ed.
        ctx = host.context(req, admin_session("admin", 1));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneSite.CreateChanged")->call("Run"); });
        return host.output().text;
    };
    EXPECT_TRUE(has(page(RequestBuilder("/admin/Create_Changed.asp")), "<li>softinfo</li>"));
    EXPECT_FALSE(fs::exists(host.www() / ("Software/Catalog2/" + id + ".html")));  // a GET only shows the steps

    // Posting go=1 writes the one software page and the sorted list of category 2, whose file name
    // is accepted in either case. A later GET finds nothing left to write.
    const std::string run = page(RequestBuilder("/admin/Create_Changed.asp").form("go=1"));
    EXPECT_TRUE(has(run, "softinfo：生成 1 个，完成。")) << run;
    EXPECT_TRUE(has(run, "全部完成")) << run;
    EXPECT_TRUE(fs::exists(host.www() / ("Software/Catalog2/" + id + ".html")));
    EXPECT_TRUE(fs::exists(host.www() / "Sorting/Catalog2/Sorting_Indate_Desc_1.html") ||
                fs::exists(host.www() / "Sorting/Catalog2/Sorting_indate_Desc_1.html"));
    const std::string after = page(RequestBuilder("/admin/Create_Changed.asp"));
    EXPECT_TRUE(has(after, "没有需要更新的页面")) << after.substr(after.find("<th>"));
}

TEST_P(SoftwareRecords, NeedsTheSoftwareRight) {
    // Purview 21 lacks the software right, so the page ends with the identity-check error.
    run(RequestBuilder("/admin/admin_software.asp"), "21");
    EXPECT_TRUE(has(error_message(), "确认身份失败"));
}

ORVANE_ON_BOTH_ENGINES(SoftwareRecords);

}  // namespace
