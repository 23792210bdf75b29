// The editor markup: the names the editor script relies on, every button of
// each variant in its order, and nothing of the request in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/html_editor.h"
#include "host/text.h"
#include "support/test_host.h"

namespace {

using orvane::HtmlEditor;

// The tooltips of the buttons, in the order they stand.
std::vector<std::string> tooltips(const std::string& html) {
    std::vector<std::string> out;
    // Matches are case-sensitive on the upper-case attribute; each value starts 7 characters past
    // the match (the length of TITLE=") and runs to the next double quote, and searching again
    // from one past the match finds the following button.
    for (std::size_t at = html.find("TITLE=\""); at != std::string::npos; at = html.find("TITLE=\"", at + 1)) {
        const std::size_t from = at + 7;
        out.push_back(html.substr(from, html.find('"', from) - from));
    }
    return out;
}

// Counts every occurrence, overlapping ones included, because each new search starts one character
// after the previous match.
std::size_t count(const std::string& html, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
}

TEST(HtmlEditor, BothVariantsCarryTheNamesTheScriptUses) {
    for (const std::string& html : {HtmlEditor::full_markup(), HtmlEditor::compact_markup()}) {
        for (const char* name :
             {"<link rel=\"STYLESHEET\" type=\"text/css\" href=\"Editor/edit.css\">\r\n",
              "<script src=\"Editor/edit.js\" type=\"text/javascript\"></script>\r\n", "id=\"WBTB_Container\"",
              "class=\"WBTB_Body\"", "id=\"WBTB_Toolbars\"", "id=\"richtext\" name=\"richtext\"",
              "id=\"WBTB_Composition\"", "onblur=\"WBTB_CopyData('Body')\"", "id=\"WBTB_TabDesign\" class=\"WBTB_TabOn\"",
              "id=\"WBTB_TabHtml\" class=\"WBTB_TabOff\"", "id=\"WBTB_TabView\" class=\"WBTB_TabOff\"",
              "WBTB_Size(-300)", "WBTB_Size(300)", "WBTB_InitDocument(\"Body\",\"GB2312\")",
              "Editor/images/modeedit.gif", "Editor/images/plus.gif"})
            EXPECT_NE(html.find(name), std::string::npos) << name;
        // Each variant must hold exactly three elements with this name, so a duplicated or dropped
        // one shows up even though find alone would still succeed.
        EXPECT_EQ(count(html, "NAME=\"Justify\""), 3u);
        // The markup must end with the closing script tag followed by CRLF, with nothing written
        // after it.
        EXPECT_TRUE(html.ends_with("</script>\r\n"));
    }
}

TEST(HtmlEditor, ButtonsStandInTheirOrder) {
    const std::vector<std::string> compact = {"加粗",     "斜体",       "下划线",     "取消格式",   "左对齐",   "居中",
                                              "右对齐",   "字体颜色",   "字体背景颜色", "插入超级链接", "去掉超级链接",
                                              "插入表情", "插入滚动字幕", "插入引用",   "清除htm代码", "上传文件", "插入图片"};
    // The compact variant is checked in full: all seventeen tooltips, in this exact order.
    EXPECT_EQ(tooltips(HtmlEditor::compact_markup()), compact);

    const std::string full = HtmlEditor::full_markup();
    const auto tips = tooltips(full);
    // The full variant is pinned by its count and a few positions; its seventh tooltip is the
    // first one after the ExtToolbar id, which the checks below also require.
    ASSERT_EQ(tips.size(), 42u);
    EXPECT_EQ(tips.front(), "字体颜色");
    EXPECT_EQ(tips[5], "上传文件");
    EXPECT_EQ(tips[6], "全选");
    EXPECT_EQ(tips.back(), "清除htm代码");
    // The second row has its id and a separator after "恢复".
    const std::size_t ext = full.find("id=\"ExtToolbar\"");
    ASSERT_NE(ext, std::string::npos);
    EXPECT_LT(full.find("TITLE=\"恢复\""), full.find("separator.gif"));
    EXPECT_LT(full.find("separator.gif"), full.find("TITLE=\"插入表格\""));
    EXPECT_LT(ext, full.find("TITLE=\"全选\""));
    EXPECT_NE(full.find("onclick=\"WBTB_specialtype('<div class=quote>','</div>')\""), std::string::npos);
    EXPECT_NE(full.find("src=\"Editor/images/wlink.gif\" width=\"18\" height=\"18\""), std::string::npos);
    EXPECT_NE(full.find("src=\"Editor/images/marquee.gif\" width=\"20\" height=\"20\""), std::string::npos);
}

TEST(HtmlEditor, FullEditorSelectsBeginWithTheirCaption) {
    const std::string full = HtmlEditor::full_markup();
    for (const char* caption : {"段落格式", "字体", "字号", "符号"})
        EXPECT_NE(full.find(std::string("<option selected>") + caption + "</option>"), std::string::npos) << caption;
    EXPECT_NE(full.find("<option value=\"&lt;H7&gt;\">Heading 7</option>"), std::string::npos);
    EXPECT_NE(full.find("<option value=\"楷体_GB2312\">楷体</option>"), std::string::npos);
    EXPECT_NE(full.find("<option value=\"&amp;#8482;\">&#8482;</option>"), std::string::npos);
    // The compact variant holds exactly one select, while the full one holds the four captioned
    // selects checked above.
    EXPECT_EQ(count(HtmlEditor::compact_markup(), "<select"), 1u);
}

// Both page entries are run with an empty query and with one carrying an encoded script tag and a
// richtext field; identical output shows no part of the request reaches the markup.
TEST(HtmlEditor, PagesWriteTheSameMarkupWhateverTheRequest) {
    testing_support::TestHost host;
    for (const char* entry : {"Init_HtmlEditor", "Init_HtmlEdit"}) {
        std::string first;
        for (const char* query : {"", "a=%3Cscript%3E&richtext=x"}) {
            auto ctx = host.context(testing_support::RequestBuilder("/admin/admin_article.asp").query(query));
            host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.HtmlEditor")->call(entry); });
            const std::string text = host.output().text;
            // The first query's output becomes the reference that the second query's output is
            // compared against.
            if (first.empty()) first = text;
            EXPECT_EQ(text, first) << entry;
        }
        // Init_HtmlEdit must write the compact markup and Init_HtmlEditor the full markup, byte
        // for byte.
        EXPECT_EQ(first, std::string(entry) == "Init_HtmlEdit" ? HtmlEditor::compact_markup() : HtmlEditor::full_markup());
    }
}

}  // namespace
