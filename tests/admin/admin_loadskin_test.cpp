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

// Tests the admin skin pages, which copy templates between the site's OV_Template table and a skin
// database file under the web root, and the template editor that edits those rows. The Skins
// fixture seeds two site templates, ID 1 as the default and ID 2 with a name full of markup, and
// makes the skin folder. Its helpers post forms to admin_loadskin.asp and read results from either
// database. SkinFiles adds browser downloads and multipart uploads of whole skin files. Pages that
// change data act only on posted forms. kSkinAddress is the address posted to the page;
// skin_path() is the same file on disk.
constexpr const char* kSkinAddress = "/skin/OV_Skin.db";

class Skins : public testing_support::SitePageTest {
protected:
    // The skin file itself is not made here; tests that need it call make_skin_file() first, and
    // TheSkinFileMustBeThere relies on its absence.
    void SetUp() override {
        SitePageTest::SetUp();
        // ID 1 is the default template, which the delete tests expect the page to refuse to
        // remove.
        add_template(1, "默认风格", "main-one@@@@@@");
        // The angle brackets check that every page escapes names, for example as 蓝色&lt;风格&gt;.
        add_template(2, "蓝色<风格>", "main-two@@@@@@");
        fs::create_directories(host.www() / "skin");
    }
    fs::path skin_path() const { return host.www() / "skin" / "OV_Skin.db"; }
    void make_skin_file() { orvane::skins::create_skin_file(skin_path().string(), connect()->session()); }
    // A statement on the skin file; the first value of its first row.
    std::string skin(const std::string& statement) {
        auto db = orvane::skins::open_skin_file(skin_path().string());
        const auto result = db->execute(statement, {});
        // "<no row>" marks an empty result, so a missing row fails an EXPECT_EQ instead of
        // indexing past the end.
        return result.rows.empty() ? "<no row>" : result.rows[0][0].text();
    }

    // Builds a url-encoded form body; std::map orders the pairs by key, and only values are
    // encoded, so keys must already be plain.
    static std::string body(const std::map<std::string, std::string>& fields) {
        std::string out;
        for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + k + "=" + host::url_encode(v);
        return out;
    }
    // Purview "03" is the right that opens the skin page; OnlyWithTheSkinRight passes "54" to be
    // refused. ctx is kept on the fixture so later checks can read the response headers.
    std::string page(const RequestBuilder& req, const std::string& purview = "03") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_LoadSkin")->call("Init_LoadSkin"); });
        return host.output().text;
    }
    // The action travels in the query while the fields go in the posted body, which is what
    // separates a post from the GET that get() sends.
    std::string post(const std::string& action, const std::map<std::string, std::string>& fields) {
        return page(RequestBuilder("/admin/admin_loadskin.asp").query("action=" + action).form(body(fields)));
    }
    std::string get(const std::string& query) { return page(RequestBuilder("/admin/admin_loadskin.asp").query(query)); }
    // The type field picks the operation: "导出" copies the site templates to the file, and "删除"
    // deletes the site templates instead.
    std::string export_ids(const std::string& ids, const std::string& type = "导出") {
        return post("inputskin", {{"skid", ids}, {"type", type}, {"skinmdb", kSkinAddress}});
    }
    // With "导入" the file's templates are copied into the site; with "删除" they are deleted from the
    // file.
    std::string import_ids(const std::string& ids, const std::string& type = "导入") {
        return post("loadskin", {{"skid", ids}, {"type", type}, {"skinmdb", kSkinAddress}});
    }
};

TEST_P(Skins, ExportChangeAndImportBack) {
    make_skin_file();
    std::string out = get("");
    EXPECT_TRUE(has(out, "导出模版列表")) << out;
    EXPECT_TRUE(has(out, "蓝色&lt;风格&gt;"));
    // The edit link for each site template goes to admin_template.asp, unlike the import list
    // checked further down.
    EXPECT_TRUE(has(out, "admin_template.asp?action=manage&mostyle=编 辑&StyleID=2"));

    out = export_ids("1, 2");
    EXPECT_TRUE(has(out, "<li>数据导出成功！")) << out;
    EXPECT_EQ(skin("select count(*) from OV_Template"), "2");
    // The name is matched with its raw markup, so the export stores names unescaped.
    EXPECT_EQ(skin("select Main_Style from OV_Template where TempName = '蓝色<风格>'"), "main-two@@@@@@");

    // Changing the site copy after export shows that the import below brings back the file's text
    // as a new row and leaves ID 2 alone.
    sql("update OV_Template set Main_Style = 'changed' where ID = 2");
    out = post("loadthis", {{"skinmdb", kSkinAddress}});
    EXPECT_TRUE(has(out, "导入模版列表")) << out;
    EXPECT_FALSE(has(out, "admin_template.asp"));  // templates of the file are not edited here
    // The file gives its rows IDs of its own, so the ID to import is looked up by name rather than
    // assumed to be 2.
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
    // The extra column is offered in a form, which is what the DelFields post below sends back.
    EXPECT_TRUE(has(out, "name=fields value=\"temp_index_old\""));

    // An import from a table with a column the site lacks is refused.
    out = import_ids(skin("select ID from OV_Template"));
    EXPECT_TRUE(has(out, "<li>备份表中多出以下字段： temp_index_old ，请更新数据库结构后再执行刚才的操作！")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "2");

    // Dropping keeps ID and TempName whatever the list says, and only on a post.
    out = get("action=DelFields&fields=temp_index_old&mdbname=" + std::string(kSkinAddress));
    EXPECT_TRUE(has(out, "错误参数")) << out;
    // The list names ID, TempName and a column that does not exist; only temp_index_old is
    // reported and dropped, and ID and TempName stay first in the table.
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
    // Both templates are copied first so the file holds two rows for the file-side delete below.
    export_ids("1,2");
    // The default template is never deleted, nor anything selected with it.
    std::string out = export_ids("1,2", "删除");
    EXPECT_TRUE(has(out, "<BR><li>本模板是默认模版，不允许删除。")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "2");
    out = export_ids("2", "删除");
    EXPECT_TRUE(has(out, "成功删除模板。")) << out;
    EXPECT_EQ(value("select count(*) from OV_Template"), "1");

    // The junk IDs "0" and "x" are ignored, so only the lowest file ID is deleted, leaving one of
    // the two exported rows.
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
    // The name is trimmed before it is stored, so " 绿色 " becomes 绿色. An empty act means the site's
    // table.
    out = post("savenm", {{"skid", "2"}, {"skinname", " 绿色 "}, {"act", ""}});
    EXPECT_TRUE(has(out, "<li>数据更新成功！")) << out;
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "绿色");

    const std::string skin_id = skin("select ID from OV_Template");
    // With act=loadskin the rename form works on the file and carries its address in a hidden
    // mdbname field.
    out = get("action=rename&act=loadskin&skid=" + skin_id + "&mdbname=" + kSkinAddress);
    EXPECT_TRUE(has(out, "name=mdbname value=\"/skin/OV_Skin.db\"")) << out;
    // The apostrophe is stored as typed, and the site's template of the same name stays as it was.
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
    // A .db file that is not a database is told apart from a missing one.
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
    // Lowercased because the form markup's case is not fixed; only the field name matters.
    EXPECT_TRUE(has(host::lower(out), "<textarea name=main_style")) << out;
    EXPECT_TRUE(has(out, "main-two@@@@@@"));
    out = run_page("OrvaneSite.AdminTemplate",
                   RequestBuilder("/admin/admin_template.asp")
                       .query("action=save&StyleID=2")
                       .form(body({{"TempName", "新名"}, {"Main_Style", "<b>new</b>@@@@@@"}})),
                   admin_session("ed", 0, "03"));
    // Only TempName and Main_Style are posted. The expected text after the last '|' is
    // temp_softinfo, which reads |||@@@|||@@@||| after the save.
    EXPECT_TRUE(has(out, "模板修改成功")) << out;
    EXPECT_EQ(value("select TempName || '|' || Main_Style || '|' || temp_softinfo from OV_Template where ID = 2"),
              "新名|<b>new</b>@@@@@@||||@@@|||@@@|||");
    // An empty TempName is refused with an error, and the earlier name stays.
    run_page("OrvaneSite.AdminTemplate",
             RequestBuilder("/admin/admin_template.asp").query("action=save&StyleID=2").form(body({{"TempName", ""}})),
             admin_session("ed", 0, "03"));
    EXPECT_TRUE(has(error_message(), "模板名称不能为空")) << redirect();
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "新名");
}

// ---- skin files through the browser ----

// A multipart body with one file in the skin upload's field.
std::string skin_upload_body(const std::string& filename, const std::string& bytes) {
    // The boundary b0undary must match the one named in upload()'s content type, or the page finds
    // no file.
    return "--b0undary\r\nContent-Disposition: form-data; name=\"skinfile\"; filename=\"" + filename +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--b0undary--\r\n";
}

class SkinFiles : public Skins {
protected:
    std::string upload(const std::string& filename, const std::string& bytes) {
        return page(RequestBuilder("/admin/admin_loadskin.asp")
                        .query("action=upload")
                        .post(skin_upload_body(filename, bytes), "multipart/form-data; boundary=b0undary"));
    }
    // Header names are matched without regard to case; an absent header gives an empty string.
    std::string header(const std::string& name) {
        for (const auto& [n, v] : ctx->response().headers)
            if (host::iequals(n, name)) return v;
        return {};
    }
    // Nothing the downloads and uploads made stays behind.
    bool work_folder_empty() const {
        // A folder that was never made counts as empty, because either way no temporary file is
        // left over.
        const fs::path work = host.www() / "skin" / "work";
        return !fs::exists(work) || fs::is_empty(work);
    }
    std::vector<std::string> template_columns() { return orvane::skins::TemplateTable(connect()->session()).columns(); }
};

TEST_P(SkinFiles, ADownloadedSkinUploadsBackAsTheSameTemplate) {
    // CRLF in Style_CSS, markup in temp_index and a TempDir check that the round trip keeps every
    // byte.
    sql("update OV_Template set TempDir = '/skin/blue/', Style_CSS = 'body{color:red}\r\n', "
        "temp_index = '<b>一</b>|||二@@@6|||18@@@logo.gif' where ID = 2");
    EXPECT_TRUE(has(get(""), "<a href=\"?action=download&skid=2\""));

    const std::string file = get("action=download&skid=2");
    EXPECT_EQ(ctx->response().content_type, "application/octet-stream");
    EXPECT_EQ(header("Content-Disposition"), "attachment; filename=\"skin_2.db\"");
    // A SQLite database starts with these 16 bytes, the last one a NUL, so the download is a whole
    // database file rather than a page.
    ASSERT_TRUE(file.starts_with(std::string("SQLite format 3\0", 16))) << file.substr(0, 200);
    EXPECT_TRUE(work_folder_empty());

    // The uploaded name blue.db plays no part; the template's name comes from inside the file.
    const std::string out = upload("blue.db", file);
    EXPECT_TRUE(has(out, "模版文件导入成功！")) << out;
    EXPECT_TRUE(has(out, "<li>蓝色&lt;风格&gt;"));
    EXPECT_TRUE(work_folder_empty());
    ASSERT_EQ(value("select count(*) from OV_Template"), "3");
    const std::string copy = value("select max(ID) from OV_Template");
    // Every column but ID must match, so a column that the download or upload leaves out fails
    // here by name.
    for (const auto& column : template_columns()) {
        if (host::iequals(column, "ID")) continue;
        EXPECT_EQ(value("select " + column + " from OV_Template where ID = " + copy),
                  value("select " + column + " from OV_Template where ID = 2"))
            << column;
    }
}

TEST_P(SkinFiles, OnlySkinFilesAreImported) {
    // A valid database with only an unrelated table, whose bytes are read back to be uploaded as
    // other.db.
    const fs::path other = host.www() / "other.db";
    {
        std::ofstream(other).close();
        auto db = orvane::skins::open_skin_file(other.string());
        db->execute("create table notes (x text)", {});
    }
    std::ifstream in(other, std::ios::binary);
    const std::string no_table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const struct {
        const char* filename;
        std::string bytes;
        const char* message;
    } refusals[] = {
        {"skin.txt", "some words", "<li>只能上传模版文件（.db），skin.txt 不是模版文件。"},
        {"page.db.asp", "<% x %>", "只能上传模版文件（.db）"},
        {"broken.db", "not a database, just some words", "<li>broken.db 不是有效的模版文件，没有导入任何模版。"},
        {"cut.db", get("action=download&skid=1").substr(0, 100), "<li>cut.db 不是有效的模版文件"},
        {"other.db", no_table, "<li>other.db 中没有模版数据（OV_Template 表）。"},
        {"empty.db", "", "<li>请选择要上传的模版文件。"},
        {"big.db", std::string((4u << 20) + 1, 'x'), "<li>模版文件太大，不能超过 4 MB。"},
        {"<b>.txt", "x", "&lt;b&gt;.txt 不是模版文件"},
    };
    // After each refusal nothing is imported, the site still has its two templates, and no
    // temporary file is left behind.
    for (const auto& r : refusals) {
        const std::string out = upload(r.filename, r.bytes);
        EXPECT_TRUE(has(out, r.message)) << r.filename << "\n" << out;
        EXPECT_FALSE(has(out, "导入成功")) << r.filename;
        EXPECT_EQ(value("select count(*) from OV_Template"), "2") << r.filename;
        EXPECT_TRUE(work_folder_empty()) << r.filename;
    }
    // A url-encoded form with no file part counts as no file chosen.
    EXPECT_TRUE(has(page(RequestBuilder("/admin/admin_loadskin.asp").query("action=upload").form("skinfile=x.db")),
                    "<li>请选择要上传的模版文件。"));
    // A body over the site's upload limit never reached the page.
    EXPECT_TRUE(has(page(RequestBuilder("/admin/admin_loadskin.asp").query("action=upload").refused_body()),
                    "<li>模版文件太大，超过了本站允许上传的大小。"));
    EXPECT_EQ(value("select count(*) from OV_Template"), "2");
}

TEST_P(SkinFiles, DownloadsNeedTheSkinRightAndATemplate) {
    // With purview "54" the download is redirected and no database bytes are sent.
    const std::string refused = page(RequestBuilder("/admin/admin_loadskin.asp").query("action=download&skid=1"), "54");
    EXPECT_TRUE(redirect().starts_with("showerr.asp")) << redirect();
    EXPECT_FALSE(has(refused, "SQLite format 3"));
    // A missing ID, a non-number and an injected condition all get the same answer and no file.
    for (const char* id : {"9", "x", "1%20or%201=1"}) {
        const std::string out = get(std::string("action=download&skid=") + id);
        EXPECT_TRUE(has(out, "<li>没有这个模版。")) << id << "\n" << out;
        EXPECT_NE(ctx->response().content_type, "application/octet-stream") << id;
    }
}

// The upload form posts its file with the form token in its address.
TEST_P(SkinFiles, TheSkinPagesOfferTheUpload) {
    for (const char* query : {"", "action=load"}) {
        const std::string out = get(query);
        // The & in the action is written as &amp; inside the attribute.
        EXPECT_TRUE(has(out, "<form action=\"admin_loadskin.asp?action=upload&amp;ov_token=")) << query << "\n" << out;
        EXPECT_TRUE(has(out, "enctype=\"multipart/form-data\"")) << query;
        EXPECT_TRUE(has(out, "<input type=file name=skinfile accept=\".db\" required>")) << query;
    }
}

// ---- the template editor ----

TEST_P(Skins, TemplateEditorLabelsEveryColumnAndSlot) {
    // Segments split on @@@ and cells on |||: the first segment holds head, <b>一</b> and two, the
    // second 6 and 18, and the third is empty. That is why 设置 14 is shown as missing.
    sql("update OV_Template set temp_index = 'head|||<b>一</b>|||two@@@6|||18@@@' where ID = 2");
    const std::string out = run_page("OrvaneSite.AdminTemplate",
                                     RequestBuilder("/admin/admin_template.asp").query("action=manage&StyleID=2"),
                                     admin_session("ed", 0, "03"));
    // Every column has a label of its own and says where it shows.
    for (const auto& column : orvane::skins::TemplateTable(connect()->session()).columns()) {
        if (host::iequals(column, "ID")) continue;
        EXPECT_TRUE(has(out, "<small>字段名：" + column + "</small>")) << column;
    }
    for (const char* piece : {
             "<b>通用模板</b><br>所有前台页面共用的页头、页脚和菜单",
             "<b>样式表（CSS）</b>",
             "<b>软件首页模板</b><br>网站首页（软件首页）",
             "<b>软件内容页模板</b>",
             "<b>软件分类列表模板</b>",
             "<b>文章内容页模板</b>",
             "<b>文章分类列表模板</b>",
             "<b>文章首页模板</b>",
             // the separators explained
             "格与格之间用 <b>|||</b> 分隔",
             "段与段之间用 <b>@@@</b> 分隔",
             // previews open the public pages in a new window; pages of a record need one
             "<a href=\"/index.asp\" target=\"_blank\">预览页面</a>",
             "<a href=\"/Article_Index.asp\" target=\"_blank\">预览页面</a>",
             "（还没有可以预览的内容）",
             // the slots of temp_index: label and what each holds now, missing ones too
             "<td class=forumRow nowrap>网页代码 1</td><td class=forumRow>主体第 1 段：图片软件 {$SoftImage}",
             "<code>&lt;b&gt;一&lt;/b&gt;</code>",
             "<td class=forumRow nowrap>设置 0</td><td class=forumRow>图片软件：个数</td><td "
             "class=forumRow><code>6</code>",
             "<td class=forumRow nowrap>设置 14</td><td class=forumRow>图片高度</td><td "
             "class=forumRow><i>（缺少这一格）</i>",
             "<td class=forumRow nowrap>图片 0</td>",
         })
        EXPECT_TRUE(has(out, piece)) << piece << "\n" << out;
    EXPECT_TRUE(has(host::lower(out), "<textarea name=temp_index"));
}

TEST_P(Skins, TemplateEditorPreviewsAPageOfEachKind) {
    // One sort and one class row give the editor records to link, so the Sorting and Listing
    // previews use sortid=4 and classid=6.
    sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, orders, strParent, child) "
        "values (4, 's', 1, 0, 0, 0, '0', 0)");
    sql("insert into OV_Class (classid, classname, rootid, ParentID, depth, orders, strParent, child) "
        "values (6, 'c', 1, 0, 0, 0, '0', 0)");
    const std::string out = run_page("OrvaneSite.AdminTemplate",
                                     RequestBuilder("/admin/admin_template.asp").query("action=manage&StyleID=1"),
                                     admin_session("ed", 0, "03"));
    EXPECT_TRUE(has(out, "<a href=\"/Sorting.asp?sortid=4\" target=\"_blank\">预览页面</a>")) << out;
    EXPECT_TRUE(has(out, "<a href=\"/Listing.asp?classid=6\" target=\"_blank\">预览页面</a>"));
}

// What the editor posts back unchanged is stored unchanged, separators,
// empty slots and line breaks included.
TEST_P(Skins, TemplateEditorStoresTextsAsPosted) {
    // Runs of empty cells and a CRLF must come back byte for byte, so the editor must not trim or
    // rejoin the slots.
    const std::string text = "<div>\r\n{$Title}</div>|||||||||@@@20|||@@@|||";
    run_page("OrvaneSite.AdminTemplate",
             RequestBuilder("/admin/admin_template.asp")
                 .query("action=save&StyleID=2")
                 .form(body({{"temp_Sorting", text}, {"Style_CSS", "a{}\r\n"}})),
             admin_session("ed", 0, "03"));
    EXPECT_EQ(value("select temp_Sorting from OV_Template where ID = 2"), text);
    EXPECT_EQ(value("select Style_CSS from OV_Template where ID = 2"), "a{}\r\n");
    // A column that is not posted, TempName here, keeps its value.
    EXPECT_EQ(value("select TempName from OV_Template where ID = 2"), "蓝色<风格>");
}

ORVANE_ON_BOTH_ENGINES(Skins);
ORVANE_ON_BOTH_ENGINES(SkinFiles);

}  // namespace
