// admin_loadskin.asp and admin_template.asp: templates copied between the
// site and a skin file, renamed, deleted, and the column sets kept in step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "admin/site/skin_tables.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSkinAddress = "/skin/OV_Skin.db";

class Skins : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        add_template(1, "默认风格", "main-one@@@@@@");
        add_template(2, "蓝色<风格>", "main-two@@@@@@");
        fs::create_directories(host.www() / "skin");
    }
    fs::path skin_path() const { return host.www() / "skin" / "OV_Skin.db"; }
    void make_skin_file() { orvane::skins::create_skin_file(skin_path().string(), connect()->session()); }
    // A statement on the skin file; the first value of its first row.
    std::string skin(const std::string& statement) {
        auto db = orvane::skins::open_skin_file(skin_path().string());
        const auto result = db->execute(statement, {});
        return result.rows.empty() ? "<no row>" : result.rows[0][0].text();
    }

    static std::string body(const std::map<std::string, std::string>& fields) {
        std::string out;
        for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + k + "=" + host::url_encode(v);
        return out;
    }
    std::string page(const RequestBuilder& req, const std::string& purview = "03") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_LoadSkin")->call("Init_LoadSkin"); });
        return host.output().text;
    }
    std::string post(const std::string& action, const std::map<std::string, std::string>& fields) {
        return page(RequestBuilder("/admin/admin_loadskin.asp").query("action=" + action).form(body(fields)));
    }
    std::string get(const std::string& query) { return page(RequestBuilder("/admin/admin_loadskin.asp").query(query)); }
    std::string export_ids(const std::string& ids, const std::string& type = "导出") {
        return post("inputskin", {{"skid", ids}, {"type", type}, {"skinmdb", kSkinAddress}});
    }
    std::string import_ids(const std::string& ids, const std::string& type = "导入") {
        return post("loadskin", {{"skid", ids}, {"type", type}, {"skinmdb", kSkinAddress}});
    }
};

TEST_P(Skins, ExportChangeAndImportBack) {
    make_skin_file();
    std::string out = get("");
    EXPECT_TRUE(has(out, "导出模版列表")) << out;
    EXPECT_TRUE(has(out, "蓝色&lt;风格&gt;"));
    EXPECT_TRUE(has(out, "admin_template.asp?action=manage&mostyle=编 辑&StyleID=2"));

    out = export_ids("1, 2");
    EXPECT_TRUE(has(out, "<li>数据导出成功！")) << out;
    EXPECT_EQ(skin("select count(*) from OV_Template"), "2");
    EXPECT_EQ(skin("select Main_Style from OV_Template where TempName = '蓝色<风格>'"), "main-two@@@@@@");

    sql("update OV_Template set Main_Style = 'changed' where ID = 2");
    out = post("loadthis", {{"skinmdb", kSkinAddress}});
    EXPECT_TRUE(has(out, "导入模版列表")) << out;
    EXPECT_FALSE(has(out, "admin_template.asp"));  // templates of the file are not edited here
    const std::string skin_id = skin("select ID from OV_Template where TempName = '蓝色<风格>'");
    out = import_ids(skin_id);
    EXPECT_TRUE(has(out, "数据导入成功！")) << out;
    // The imported copy gets a new id and keeps its name and texts.
    EXPECT_EQ(value("select count(*) from OV_Template"), "3");
    EXPECT_EQ(value("select Main_Style from OV_Template where ID = 2"), "changed");
    EXPECT_EQ(value("select TempName || '|' || Main_Style from OV_Template where ID > 2"), "蓝色<风格>|main-two@@@@@@");
}

TEST_P(Skins, ColumnSetsAreComparedByWholeNames) {
    make_skin_file();
    // The skin table lacks temp_index but has temp_index_old, whose name contains it.
    {
        auto db = orvane::skins::open_skin_file(skin_path().string());
        db->execute("alter table OV_Template drop column temp_index", {});
        db->execute("alter table OV_Template add temp_index_old text default 'x'", {});
    }
    std::string out = export_ids("1");
    EXPECT_TRUE(has(out, "<li>数据导出成功！")) << out;
    EXPECT_EQ(skin("select temp_index from OV_Template"), value("select temp_index from OV_Template where ID = 1"));
    EXPECT_TRUE(has(out, "<li>备份表中多出以下字段： temp_index_old ，你可以点击下面链接删除多余的字段！")) << out;
    EXPECT_TRUE(has(out, "name=fields value=\"temp_index_old\""));

    // An import from a table with a column the site lacks is refused.
    out = import_ids(skin("select ID from OV_Template"));
    EXPECT_TRUE(has(out, "<li>备份表中多出以下字段： temp_index_old ，请更新数据库结构后再执行刚才的操作！")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "2");

    // Dropping keeps ID and TempName whatever the list says, and only on a post.
    out = get("action=DelFields&fields=temp_index_old&mdbname=" + std::string(kSkinAddress));
    EXPECT_TRUE(has(out, "错误参数")) << out;
    out = post("DelFields", {{"fields", "ID,TempName,temp_index_old,nothing"}, {"mdbname", kSkinAddress}});
    EXPECT_TRUE(has(out, "<li>temp_index_old删除成功！")) << out;
    auto db = orvane::skins::open_skin_file(skin_path().string());
    orvane::skins::TemplateTable table(*db);
    const auto columns = table.columns();
    EXPECT_EQ(columns.front(), "ID");
    EXPECT_EQ(columns[1], "TempName");
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "temp_index_old"), 0);
}

TEST_P(Skins, DeletingInEitherPlace) {
    make_skin_file();
    export_ids("1,2");
    // The default template is never deleted, nor anything selected with it.
    std::string out = export_ids("1,2", "删除");
    EXPECT_TRUE(has(out, "<BR><li>本模板是默认模版，不允许删除。")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "2");
    out = export_ids("2", "删除");
    EXPECT_TRUE(has(out, "成功删除模板。")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "1");

    out = import_ids(skin("select min(ID) from OV_Template") + ", 0, x", "删除");
    EXPECT_TRUE(has(out, "删除成功。")) << out;
    EXPECT_EQ(skin("select count(*) from OV_Template"), "1");

    // Changes come from posted forms only.
    out = get("action=inputskin&type=删除&skid=2&skinmdb=/skin/OV_Skin.db");
    EXPECT_TRUE(has(out, "<li>错误参数!</li>")) << out;
}

TEST_P(Skins, RenameInTheSiteAndInTheFile) {
    make_skin_file();
    export_ids("2");
    std::string out = get("action=rename&skid=2");
    EXPECT_TRUE(has(out, "更改模版名称 ID=2")) << out;
    EXPECT_TRUE(has(out, "value=\"蓝色&lt;风格&gt;\""));
    out = post("savenm", {{"skid", "2"}, {"skinname", " 绿色 "}, {"act", ""}});
    EXPECT_TRUE(has(out, "<li>数据更新成功！")) << out;
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "绿色");

    const std::string skin_id = skin("select ID from OV_Template");
    out = get("action=rename&act=loadskin&skid=" + skin_id + "&mdbname=" + kSkinAddress);
    EXPECT_TRUE(has(out, "name=mdbname value=\"/skin/OV_Skin.db\"")) << out;
    post("savenm", {{"skid", skin_id}, {"skinname", "它's"}, {"act", "loadskin"}, {"mdbname", kSkinAddress}});
    EXPECT_EQ(skin("select TempName from OV_Template"), "它's");
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "绿色");

    const struct {
        std::map<std::string, std::string> fields;
        const char* message;
    } refusals[] = {
        {{{"skid", "2"}, {"skinname", " "}}, "<li>新模板名称不能为空！"},
        {{{"skid", "2 or 1=1"}, {"skinname", "x"}}, "<BR><li>请选择正确的参数"},
        {{{"skid", "2"}, {"skinname", std::string(51, 'a')}}, "不能超过50个字符"},
    };
    for (const auto& r : refusals) EXPECT_TRUE(has(post("savenm", r.fields), r.message)) << r.message;
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "绿色");
}

TEST_P(Skins, TheSkinFileMustBeThere) {
    // Missing: nothing is created.
    std::string out = post("loadthis", {{"skinmdb", kSkinAddress}});
    EXPECT_TRUE(has(out, "<li>/skin/OV_Skin.db数据库不存在。")) << out;
    EXPECT_FALSE(fs::exists(skin_path()));
    // Only .db files in the web root are skin files.
    for (const char* address : {"/../data/site.db", "/skin/../../x.db", "/index.asp", "/skin/<b>.db"}) {
        out = post("loadthis", {{"skinmdb", address}});
        EXPECT_TRUE(has(out, "数据库不存在。")) << address;
        EXPECT_FALSE(has(out, "<b>.db"));
    }
    std::ofstream(host.www() / "skin" / "text.db") << "not a database, just some words";
    EXPECT_TRUE(has(post("loadthis", {{"skinmdb", "/skin/text.db"}}), "不是有效的模版数据库。"));
    EXPECT_TRUE(has(post("loadthis", {{"skinmdb", ""}}), "<li>请填写导出模版保存的表名"));

    // A file without the table: export asks for it, CreatMdb makes it.
    std::ofstream(skin_path()).close();
    out = export_ids("1");
    EXPECT_TRUE(has(out, "数据库中找不到指定的数据表，请新建风格数据表；<li><a href=?action=CreatMdb&mdbname=")) << out;
    out = get("action=CreatMdb&mdbname=" + std::string(kSkinAddress));
    EXPECT_TRUE(has(out, "<li>OV_Template数据表结构创建成功！")) << out;
    EXPECT_TRUE(has(export_ids("1"), "<li>数据导出成功！"));
    EXPECT_TRUE(has(get("action=CreatMdb&mdbname=" + std::string(kSkinAddress)), "已有OV_Template数据表"));
}

TEST_P(Skins, OnlyWithTheSkinRight) {
    page(RequestBuilder("/admin/admin_loadskin.asp"), "54");
    EXPECT_TRUE(redirect().starts_with("showerr.asp")) << redirect();
}

TEST_P(Skins, TemplateEditorStoresThePostedColumns) {
    std::string out = run_page("OrvaneSite.AdminTemplate",
                               RequestBuilder("/admin/admin_template.asp").query("action=manage&StyleID=2"),
                               admin_session("ed", 0, "03"));
    EXPECT_TRUE(has(host::lower(out), "<textarea name=main_style")) << out;
    EXPECT_TRUE(has(out, "main-two@@@@@@"));
    out = run_page("OrvaneSite.AdminTemplate",
                   RequestBuilder("/admin/admin_template.asp")
                       .query("action=save&StyleID=2")
                       .form(body({{"TempName", "新名"}, {"Main_Style", "<b>new</b>@@@@@@"}})),
                   admin_session("ed", 0, "03"));
    EXPECT_TRUE(has(out, "模板修改成功")) << out;
    EXPECT_EQ(value("select TempName || '|' || Main_Style || '|' || temp_softinfo from OV_Template where ID = 2"),
              "新名|<b>new</b>@@@@@@||||@@@|||@@@|||");
    run_page("OrvaneSite.AdminTemplate",
             RequestBuilder("/admin/admin_template.asp").query("action=save&StyleID=2").form(body({{"TempName", ""}})),
             admin_session("ed", 0, "03"));
    EXPECT_TRUE(has(error_message(), "模板名称不能为空")) << redirect();
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "新名");
}

ORVANE_ON_BOTH_ENGINES(Skins);

}  // namespace
