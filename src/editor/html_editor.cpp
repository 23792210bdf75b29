/*
 * Builds the fixed HTML of the browser's rich-text editor and writes it to the response. Toolbar
 * buttons and drop-downs are constexpr tables; add_toolbar turns a list of selects and buttons
 * into one toolbar table, and editor() wraps the toolbars in the shared frame: the container, the
 * editing iframe, the mode tabs and the script that starts the editor. full_markup and
 * compact_markup only choose which toolbars go in. members() exposes the two Init_ methods by name
 * to the host's dispatcher, and each writes one of the two markups. Every emitted line ends in
 * CRLF.
 */
#include "editor/html_editor.h"

#include <functional>
#include <span>
#include <string_view>

#include "host/response.h"

namespace orvane {

namespace {

// Every line the markup builders emit ends with this, through line().
constexpr std::string_view kEol = "\r\n";
// Relative prefix for every icon, so images resolve against the page's own URL.
constexpr std::string_view kImages = "Editor/images/";

// A toolbar button: tooltip, the script call of its click, icon and size.
struct Button {
    // The tip is written twice: as the cell's TITLE and as the image's alt text.
    std::string_view tip, call, icon;
    // Used as both the width and the height of the icon; only the link (18) and marquee (20)
    // buttons differ from 16.
    int size = 16;
    bool justify = false;  // the alignment buttons carry NAME "Justify"
};

// Buttons used in more than one row are named once here; kBold, for one, appears in both kExtRow
// and kCompactRow.
constexpr Button kForeColor{"字体颜色", "WBTB_foreColor()", "fgcolor.gif"};
constexpr Button kBackColor{"字体背景颜色", "WBTB_backColor()", "fbcolor.gif"};
constexpr Button kReplace{"替换", "WBTB_replace()", "replace.gif"};
constexpr Button kSmiley{"插入表情", "WBTB_foremot()", "smiley.gif"};
constexpr Button kBackPicture{"插入背景图片", "WBTB_forbgpic()", "bgpic.gif"};
constexpr Button kFile{"上传文件", "WBTB_forfile()", "file.gif"};
constexpr Button kLink{"插入超级链接", "WBTB_UserDialog('CreateLink')", "wlink.gif", 18};
constexpr Button kUnlink{"去掉超级链接", "WBTB_format1('Unlink')", "unlink.gif"};
constexpr Button kImage{"插入图片", "WBTB_forimg()", "img.gif"};
constexpr Button kBold{"加粗", "WBTB_format('bold')", "bold.gif"};
constexpr Button kItalic{"斜体", "WBTB_format('italic')", "italic.gif"};
constexpr Button kUnderline{"下划线", "WBTB_format('underline')", "underline.gif"};
constexpr Button kRemoveFormat{"取消格式", "WBTB_format1('RemoveFormat')", "removeformat.gif"};
constexpr Button kLeft{"左对齐", "WBTB_format('justifyleft')", "aleft.gif", 16, true};
constexpr Button kCenter{"居中", "WBTB_format('justifycenter')", "center.gif", 16, true};
constexpr Button kRight{"右对齐", "WBTB_format('justifyright')", "aright.gif", 16, true};
constexpr Button kQuote{"插入引用", "WBTB_specialtype('<div class=quote>','</div>')", "quote.gif"};
constexpr Button kMarquee{"插入滚动字幕", "WBTB_marquee()", "marquee.gif", 20};
constexpr Button kCleanCode{"清除htm代码", "WBTB_CleanAllHtm()", "cleancode.gif"};

// The full editor's first row after its selects, and its second row
// ("ExtToolbar"), with a separator after "恢复".
constexpr Button kFirstRow[] = {kForeColor, kBackColor, kReplace, kSmiley, kBackPicture, kFile};
// In the full editor's second row these come before the separator and kExtRow after it (see
// full_markup).
constexpr Button kEditRow[] = {
    {"全选", "WBTB_format1('selectAll')", "selectAll.gif"}, {"剪切", "WBTB_format1('cut')", "cut.gif"},
    {"复制", "WBTB_format1('copy')", "copy.gif"},           {"粘贴", "WBTB_format1('paste')", "paste.gif"},
    {"撤消", "WBTB_format1('undo')", "undo.gif"},           {"恢复", "WBTB_format1('redo')", "redo.gif"},
};
constexpr Button kExtRow[] = {
    {"插入表格", "WBTB_fortable()", "table.gif"},
    {"插入行", "WBTB_InsertRow()", "insertrow.gif"},
    {"删除行", "WBTB_DeleteRow()", "deleterow.gif"},
    {"插入列", "WBTB_InsertColumn()", "insertcolumn.gif"},
    {"删除列", "WBTB_DeleteColumn()", "deletecolumn.gif"},
    kLink,
    kUnlink,
    kImage,
    {"插入水平线", "WBTB_format('InsertHorizontalRule')", "hr.gif"},
    {"插入Flash", "WBTB_forswf()", "swf.gif"},
    {"插入Windows Media", "WBTB_forwmv()", "wmv.gif"},
    {"插入Real Media", "WBTB_forrm()", "rm.gif"},
    kBold,
    kItalic,
    kUnderline,
    {"上标", "WBTB_format('superscript')", "superscript.gif"},
    {"下标", "WBTB_format('subscript')", "subscript.gif"},
    {"删除线", "WBTB_format('strikethrough')", "strikethrough.gif"},
    kRemoveFormat,
    kLeft,
    kCenter,
    kRight,
    {"编号", "WBTB_format('insertorderedlist')", "numlist.gif"},
    {"项目符号", "WBTB_format('insertunorderedlist')", "bullist.gif"},
    {"减少缩进量", "WBTB_format('outdent')", "outdent.gif"},
    {"增加缩进量", "WBTB_format('indent')", "indent.gif"},
    kQuote,
    {"插入代码", "WBTB_code()", "code.gif"},
    kMarquee,
    kCleanCode,
};
// The compact editor's one row after its size select.
constexpr Button kCompactRow[] = {kBold,      kItalic, kUnderline, kRemoveFormat, kLeft,   kCenter,
                                  kRight,     kForeColor, kBackColor, kLink,      kUnlink, kSmiley,
                                  kMarquee,   kQuote,  kCleanCode, kFile,         kImage};

// A drop-down: its caption, options (value, label) and change handler.
struct Option {
    // The value goes into the option's value attribute and the label becomes its visible text.
    std::string_view value, label;
};
struct Select {
    std::string_view caption;
    // A span over the constexpr option arrays, which have static storage, so the Select constants
    // never outlive what they point at.
    std::span<const Option> options;
    std::string_view on_change;
};

// The values are entity-escaped so no raw angle brackets reach the markup; the browser decodes the
// attribute back to "<P>" and so on before the script reads it.
constexpr Option kBlocks[] = {{"&lt;P&gt;", "Normal"},          {"&lt;H1&gt;", "Heading 1"}, {"&lt;H2&gt;", "Heading 2"},
                              {"&lt;H3&gt;", "Heading 3"},      {"&lt;H4&gt;", "Heading 4"}, {"&lt;H5&gt;", "Heading 5"},
                              {"&lt;H6&gt;", "Heading 6"},      {"&lt;H7&gt;", "Heading 7"}, {"&lt;PRE&gt;", "Formatted"},
                              {"&lt;ADDRESS&gt;", "Address"}};
constexpr Option kFonts[] = {
    {"宋体", "宋体"},
    {"黑体", "黑体"},
    {"楷体_GB2312", "楷体"},
    {"仿宋_GB2312", "仿宋"},
    {"隶书", "隶书"},
    {"幼圆", "幼圆"},
    {"新宋体", "新宋体"},
    {"细明体", "细明体"},
    {"Arial", "Arial"},
    {"Arial Black", "Arial Black"},
    {"Arial Narrow", "Arial Narrow"},
    {"Bradley Hand ITC", "Bradley Hand ITC"},
    {"Brush Script MT", "Brush Script MT"},
    {"Century Gothic", "Century Gothic"},
    {"Comic Sans MS", "Comic Sans MS"},
    {"Courier", "Courier"},
    {"Courier New", "Courier New"},
    {"MS Sans Serif", "MS Sans Serif"},
    {"Script", "Script"},
    {"System", "System"},
    {"Times New Roman", "Times New Roman"},
    {"Viner Hand ITC", "Viner Hand ITC"},
    {"Verdana", "Verdana"},
    {"Wide Latin", "Wide Latin"},
    {"Wingdings", "Wingdings"},
};
// Sizes 1 to 7, passed to the fontsize command as they stand.
constexpr Option kSizes[] = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}};
// Each value decodes to the entity text, and each label decodes to the character itself. The
// symbol handler reads the option's text, which is the label, not its value.
constexpr Option kSymbols[] = {
    {"&amp;#162;", "&#162;"},   {"&amp;#163;", "&#163;"},   {"&amp;#165;", "&#165;"},   {"&amp;#166;", "&#166;"},
    {"&amp;#169;", "&#169;"},   {"&amp;#174;", "&#174;"},   {"&amp;#176;", "&#176;"},   {"&amp;#177;", "&#177;"},
    {"&amp;#183;", "&#183;"},   {"&amp;#171;", "&#171;"},   {"&amp;#187;", "&#187;"},   {"&amp;#188;", "&#188;"},
    {"&amp;#189;", "&#189;"},   {"&amp;#190;", "&#190;"},   {"&amp;#247;", "&#247;"},   {"&amp;#8224;", "&#8224;"},
    {"&amp;#8225;", "&#8225;"}, {"&amp;#8364;", "&#8364;"}, {"&amp;#8482;", "&#8482;"},
};

// Every handler runs with `this` bound to the select; the font and size handlers pass the chosen
// option's value on.
constexpr Select kBlockSelect{"段落格式", kBlocks, "WBTB_doSelectClick('FormatBlock',this)"};
constexpr Select kFontSelect{"字体", kFonts, "WBTB_format('fontname',this[this.selectedIndex].value)"};
constexpr Select kSizeSelect{"字号", kSizes, "WBTB_format('fontsize',this[this.selectedIndex].value)"};
// Resetting selectedIndex to 0 brings the caption back, so the same symbol can be inserted twice
// in a row.
constexpr Select kSymbolSelect{"符号", kSymbols,
                               "WBTB_InsertSymbol(this[this.selectedIndex].text);this.selectedIndex=0"};
// This order is the order the selects take on the full editor's first row.
constexpr Select kFullSelects[] = {kBlockSelect, kFontSelect, kSizeSelect, kSymbolSelect};

// Appends the text and a CRLF; all output goes through here so every line is ended the same way.
void line(std::string& html, std::string_view text) {
    html += text;
    html += kEol;
}

// The calls and labels above are fixed texts without a double quote, so
// they stand in the double-quoted attributes as they are.
void add_button(std::string& html, const Button& b) {
    // Computed once and used for both the width and height attributes.
    const std::string size = std::to_string(b.size);
    // For kLink this gives width="18" height="18" and src="Editor/images/wlink.gif". The alignment
    // buttons also get NAME="Justify".
    line(html, std::string("<td class=\"WBTB_Btn\"") + (b.justify ? " NAME=\"Justify\"" : "") + " TITLE=\"" +
                   std::string(b.tip) + "\" LANGUAGE=\"javascript\" onclick=\"" + std::string(b.call) +
                   "\"><img class=\"WBTB_Ico\" src=\"" + std::string(kImages) + std::string(b.icon) + "\" width=\"" +
                   size + "\" height=\"" + size + "\" alt=\"" + std::string(b.tip) + "\"></td>");
}

void add_select(std::string& html, const Select& s) {
    // The caption option comes first and is marked selected, so the select shows its caption until
    // a choice is made.
    line(html, "<td><select class=\"WBTB_TBGen\" onchange=\"" + std::string(s.on_change) + "\">");
    line(html, "<option selected>" + std::string(s.caption) + "</option>");
    for (const auto& o : s.options)
        line(html, "<option value=\"" + std::string(o.value) + "\">" + std::string(o.label) + "</option>");
    line(html, "</select></td>");
}

// One toolbar row: its selects, then its buttons.
void add_toolbar(std::string& html, std::string_view id, std::span<const Select> selects,
                 std::span<const Button> buttons, std::span<const Button> after_separator = {}) {
    // The id attribute is written only for a non-empty id; only the full editor's second row
    // passes one ("ExtToolbar").
    line(html, std::string("<table class=\"yToolbar\"") + (id.empty() ? "" : " id=\"" + std::string(id) + "\"") +
                   " cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>");
    for (const auto& s : selects) add_select(html, s);
    for (const auto& b : buttons) add_button(html, b);
    // The separator image is emitted only when there are buttons after it, so the rows that pass
    // no second list get none.
    if (!after_separator.empty()) {
        line(html, std::string("<td><img src=\"") + std::string(kImages) + "separator.gif\" alt=\"\"></td>");
        for (const auto& b : after_separator) add_button(html, b);
    }
    line(html, "</tr></table>");
}

// The layout both editors share around their toolbars.
std::string editor(const std::function<void(std::string&)>& toolbars) {
    // A fresh string on each call; nothing is kept between calls.
    std::string html;
    line(html, "<link rel=\"STYLESHEET\" type=\"text/css\" href=\"Editor/edit.css\">");
    line(html, "<script src=\"Editor/edit.js\" type=\"text/javascript\"></script>");
    line(html, "<table id=\"WBTB_Container\" class=\"WBTB_Body\" width=\"100%\" height=\"300\" cellpadding=\"3\" "
               "cellspacing=\"0\" border=\"0\">");
    line(html, "<tr><td id=\"WBTB_Toolbars\">");
    // The callback appends its toolbars into the same string, inside the WBTB_Toolbars cell opened
    // just above.
    toolbars(html);
    line(html, "</td></tr>");
    line(html, "<tr><td height=\"100%\">");
    // The hidden "richtext" field is what the form submits. The iframe below is the editing
    // surface, and its onblur calls WBTB_CopyData('Body').
    line(html, "<input type=\"hidden\" id=\"richtext\" name=\"richtext\">");
    line(html, "<iframe id=\"WBTB_Composition\" name=\"WBTB_Composition\" class=\"WBTB_Composition\" "
               "onblur=\"WBTB_CopyData('Body')\" marginwidth=\"5\" marginheight=\"5\" width=\"100%\" "
               "height=\"100%\" frameborder=\"0\"></iframe>");
    line(html, "</td></tr>");
    line(html, "<tr><td><table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>");
    // The design tab starts on (WBTB_TabOn) and the others off. The design and code tabs call
    // WBTB_setMode only when WBTB_bTextMode shows the other mode is active, so clicking the
    // current tab does nothing.
    line(html, std::string("<td id=\"WBTB_TabDesign\" class=\"WBTB_TabOn\" width=\"50\" "
                           "onclick=\"if (WBTB_bTextMode) WBTB_setMode();\"><img src=\"") +
                   std::string(kImages) + "modeedit.gif\" alt=\"设计\"></td>");
    line(html, std::string("<td id=\"WBTB_TabHtml\" class=\"WBTB_TabOff\" width=\"50\" "
                           "onclick=\"if (!WBTB_bTextMode) WBTB_setMode();\"><img src=\"") +
                   std::string(kImages) + "modecode.gif\" alt=\"代码\"></td>");
    line(html, std::string("<td id=\"WBTB_TabView\" class=\"WBTB_TabOff\" width=\"50\" onclick=\"WBTB_View();\">"
                           "<img src=\"") +
                   std::string(kImages) + "modepreview.gif\" alt=\"预览\"></td>");
    // The two links call WBTB_Size with -300 and 300.
    line(html, std::string("<td align=\"right\"><a href=\"javascript:WBTB_Size(-300)\"><img src=\"") +
                   std::string(kImages) + "minus.gif\" border=\"0\" alt=\"缩小\"></a> <a href=\"javascript:WBTB_Size(300)\">"
                   "<img src=\"" + std::string(kImages) + "plus.gif\" border=\"0\" alt=\"放大\"></a></td>");
    line(html, "</tr></table></td></tr>");
    line(html, "</table>");
    // The script comes after the table, so the WBTB_Composition iframe already exists when it
    // runs.
    line(html, "<script type=\"text/javascript\">");
    line(html, "<!--//");
    line(html, "var Vellox_bIsIE5=document.all;");
    // When document.all is set, the global `editor` is taken from frames by name. Otherwise it is
    // the iframe's contentWindow, and Vellox_bIsNC is set.
    line(html, "if (Vellox_bIsIE5) { editor = frames[\"WBTB_Composition\"]; } else { editor = "
               "document.getElementById(\"WBTB_Composition\").contentWindow; Vellox_bIsNC = true; }");
    // WBTB_InitDocument runs only while WBTB_bLoad is false, with "Body" and "GB2312" as its
    // arguments.
    line(html, "if (!WBTB_bLoad) WBTB_InitDocument(\"Body\",\"GB2312\");");
    line(html, "//-->");
    line(html, "</script>");
    return html;
}

}  // namespace

// The table is built once, on the first call, by a function-local static. Both entries ignore
// their arguments and return an empty Variant after writing the markup.
const host::Members<HtmlEditor>& HtmlEditor::members() {
    using Self = HtmlEditor;
    using Args = std::span<host::Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_HtmlEditor", [](Self& s, Args) { s.Init_HtmlEditor(); return host::Variant(); })
            .method("Init_HtmlEdit", [](Self& s, Args) { s.Init_HtmlEdit(); return host::Variant(); });
        return m;
    }();
    return table;
}

// Two toolbar tables: the four selects and kFirstRow, then "ExtToolbar" holding kEditRow, a
// separator and kExtRow.
std::string HtmlEditor::full_markup() {
    return editor([](std::string& html) {
        add_toolbar(html, "", kFullSelects, kFirstRow);
        add_toolbar(html, "ExtToolbar", {}, kEditRow, kExtRow);
    });
}

std::string HtmlEditor::compact_markup() {
    return editor([](std::string& html) {
        // A local array, since the span needs contiguous storage; it lives until the lambda
        // returns, which covers the add_toolbar call.
        const Select sizes[] = {kSizeSelect};
        add_toolbar(html, "", sizes, kCompactRow);
    });
}

void HtmlEditor::Init_HtmlEditor() { Response().Write(full_markup()); }

void HtmlEditor::Init_HtmlEdit() { Response().Write(compact_markup()); }

}  // namespace orvane
