/*
 * Gives the template editor the text that explains a template record. One note describes the slot
 * format. A table has one entry per column, with its label, note, preview page, sample kind and a
 * label for each slot it uses. Two lookups find a column's help by name, ignoring case, and give a
 * slot's label, falling back to a fixed text for slots the table does not list. Slots are
 * addressed by part (page code, settings, pictures) and an index counted from 0, matching the
 * format the note describes. The table is built once, and callers get references or pointers into
 * it.
 */
#include "site/template_help.h"

#include "host/text.h"

namespace site::template_help {

namespace {

// These short aliases keep the slot rows compact. No table row uses Part::Pictures, so every
// pictures slot gets the fallback text from slot_label.
constexpr Part H = Part::Html;
constexpr Part S = Part::Settings;

// The page templates' frame: a head that stands in for the common one, the
// body, a foot that stands in for the common one.
constexpr const char* kOwnHead = "页头：写满 50 个字符以上时代替通用模板的页头（0～3 格），否则不用";
// The head text is slot 0 of each of the six page templates. This foot text is slot 4 of
// temp_softinfo, temp_Sorting, temp_listing and temp_infoindex. temp_index repeats the same words
// as a literal at slot 5. temp_article has no own-foot slot; its slot 3 text explains how its
// footer is chosen instead.
constexpr const char* kOwnFoot = "页脚：不为空时代替通用模板的页脚（4 格）";

}  // namespace

// The note contains <b> and <br> markup. It describes the split into cells by "|||" and of each
// cell into three parts by "@@@", which is the order the Part values follow.
const char* const kFormatNote =
    "每个页面模板由若干“格”组成：格与格之间用 <b>|||</b> 分隔，格又分成三段，段与段之间用 <b>@@@</b> 分隔——"
    "第一段是网页代码，第二段是设置（条数、长度、一行的样式等），第三段是图片。页面按格的序号（从 0 数起）取用，"
    "所以修改时请保留所有分隔符，不要增删格；不用的格留空即可。<br>"
    "代码中的 {$WebName}、{$SetupDir}、{$PicUrl}、{$Width} 等标记会在生成页面时换成网站设置中的内容，"
    "每一格的说明中列出了它可以用的标记。";

// Built once, on the first call, with designated initializers; fields an entry does not name keep
// ColumnHelp's defaults. Each preview ending in "=" (Software.asp?id=, Sorting.asp?sortid=,
// Article.asp?id=, Listing.asp?classid=) is paired with a sample kind. The full addresses have
// none, and the first three columns have an empty preview.
const std::vector<ColumnHelp>& columns() {
    // Within a column, rows run page-code first and then settings, each in rising index. Lookups
    // scan the rows, so this order does not affect results, though the first matching row would
    // win. Gaps such as Main_Style page code 5, or settings 28 and 35 to 40, get "未使用" from
    // slot_label.
    static const std::vector<ColumnHelp> table = {
        {.column = "TempName",
         .label = "模板名称",
         .note = "前台“选择风格”和后台模板列表中显示的名称",
         .preview = "",
         .slotted = false},
        {.column = "Forum_CSS",
         .label = "论坛样式（保留）",
         .note = "早期版本留下的字段，前台页面不使用，可以不填",
         .preview = "",
         .slotted = false},
        {.column = "TempDir",
         .label = "图片目录",
         .note = "本模板图片所在的网址目录，代码中的 {$PicUrl} 换成它，例如 /skin/default/",
         .preview = "",
         .slotted = false},
        {.column = "Style_CSS",
         .label = "样式表（CSS）",
         .note = "所有前台页面共用的样式，写在通用模板页头的 {$Style_CSS} 处",
         .preview = "index.asp",
         .slotted = false},
        {.column = "Main_Style",
         .label = "通用模板",
         .note = "所有前台页面共用的页头、页脚和菜单，以及最近更新、推荐软件、热门软件页的列表",
         .preview = "index.asp",
         .slots =
             {
                 {H, 0, "页头第 1 段：文档类型和 &lt;head&gt;（网页标题 {$Title}、关键字、样式表 {$Style_CSS}）"},
                 {H, 1, "页头第 2 段：&lt;body&gt; 开始和页面宽度 {$Width}"},
                 {H, 2, "页头第 3 段：网站名称、搜索框、顶部广告 {$Adcolumn(1)} 和顶部菜单 {$TopMeun}"},
                 {H, 3, "页头第 4 段：分类导航 {$NavMenu} 和当前位置 {$NowStats}"},
                 {H, 4, "页脚：底部菜单 {$FootMeun}、版权信息 {$Copyright}（页面模板的页脚为空时使用）"},
                 {H, 6, "最近更新页：“按类型查看”菜单的开头（{$NewAllName}）"},
                 {H, 7, "最近更新页：类型菜单的一项（{$SoftTypeName}、{$NewFileName}、{$Selected}）"},
                 {H, 8, "最近更新页：列表头"},
                 {H, 9, "最近更新页：列表的一行（{$SoftName}、{$SoftSize}、{$Grades}、{$SortName}、{$SoftTime}）"},
                 {H, 10, "最近更新页和最新文章页：列表尾"},
                 {H, 11, "推荐软件页：列表头"},
                 {H, 12, "推荐软件页：一个软件（{$SoftName}、{$SoftPic}、{$SoftReadme}、{$Hits} 等）"},
                 {H, 13, "推荐软件页：列表尾和分页 {$ShowPage}；操作成功的提示页也用这一格（{$Sucmsg}、{$Returnurl}）"},
                 {H, 14, "热门软件页：列表头"},
                 {H, 15, "热门软件页：列表的一行（{$SoftName}、{$SortName}、{$Hits} 等）"},
                 {H, 16, "热门软件页：列表尾和分页 {$ShowPage}"},
                 {S, 0, "页面宽度（像素），即 {$Width}"},
                 {S, 1, "软件分类菜单：每行几项"},
                 {S, 2, "文章分类菜单：每行几项"},
                 {S, 3, "软件分类菜单：开头"},
                 {S, 4, "软件分类菜单：一项（{$SoftMeun}）"},
                 {S, 5, "软件分类菜单：结尾"},
                 {S, 6, "文章分类菜单：开头"},
                 {S, 7, "文章分类菜单：一项（{$InfoMeun}）"},
                 {S, 8, "文章分类菜单：结尾"},
                 {S, 9, "顶部菜单 {$TopMeun}：生成静态页面时"},
                 {S, 10, "顶部菜单 {$TopMeun}：动态页面"},
                 {S, 11, "底部菜单 {$FootMeun}"},
                 {S, 12, "网站统计框，首页和文章首页的 {$Statistic}（{$AllSoft}、{$AllArticle}、{$AllUserNum} 等）"},
                 {S, 13, "排行 JS：软件条数"},
                 {S, 14, "排行 JS：软件名称长度"},
                 {S, 15, "排行 JS：软件的一行（{$SoftTopName}、{$SoftHits}、{$SoftTime}）"},
                 {S, 16, "排行 JS：文章条数"},
                 {S, 17, "排行 JS：文章标题长度"},
                 {S, 18, "排行 JS：文章的一行（{$ArticleTitle}、{$ArticleHits}、{$InfoTime}）"},
                 {S, 19, "首页和文章首页的文章框（最新、推荐）：条数"},
                 {S, 20, "首页和文章首页的文章框：标题长度"},
                 {S, 21, "首页和文章首页的文章框：一行（{$ArticleTitle}、{$ClassName}、{$InfoTime}）"},
                 {S, 22, "首页的软件框（最近更新、推荐软件）：条数"},
                 {S, 23, "首页的软件框：名称长度"},
                 {S, 24, "首页的软件框：一行（{$SoftName}、{$SortName}、{$SoftTime}）"},
                 {S, 25, "首页的网站公告：条数"},
                 {S, 26, "首页的网站公告：标题长度"},
                 {S, 27, "首页的网站公告：一行（{$MsgTitle}、{$PostTime}）"},
                 {S, 29, "最近更新页：显示条数"},
                 {S, 30, "推荐软件页：共取几个软件"},
                 {S, 31, "推荐软件页：每页几个"},
                 {S, 32, "推荐软件页：简介截取长度"},
                 {S, 33, "热门软件页：共取几个软件"},
                 {S, 34, "热门软件页：每页几个"},
                 {S, 41, "推荐软件页和软件分类列表的缩略图：宽度"},
                 {S, 42, "推荐软件页和软件分类列表的缩略图：高度"},
                 {S, 43, "修改软件时附在简介后面的说明（{$Now} 为修改时间）"},
                 {S, 44, "文章首页的标题"},
             }},
        {.column = "temp_index",
         .label = "软件首页模板",
         .note = "网站首页（软件首页）",
         .preview = "index.asp",
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：图片软件 {$SoftImage}、最近更新 {$DayNewSoft}、推荐软件 {$CommendSoft}"},
                 {H, 2, "主体第 2 段：各软件类型的软件框 {$SoftType}"},
                 {H, 3, "主体第 3 段：最新文章 {$NewArticle}、推荐文章 {$BestArticle}"},
                 {H, 4, "主体第 4 段：侧栏（网站公告 {$Message}、统计 {$Statistic}、广告）和友情链接 {$FriendLink}"},
                 {H, 5, "页脚：不为空时代替通用模板的页脚（4 格）"},
                 {S, 0, "图片软件：个数"},
                 {S, 1, "图片软件：名称长度"},
                 {S, 2, "图片软件：开头"},
                 {S, 3, "图片软件：一项（{$SoftImage}、{$SoftName}）"},
                 {S, 4, "图片软件：结尾"},
                 {S, 5, "软件类型框：每框几个软件"},
                 {S, 6, "软件类型框：名称长度"},
                 {S, 7, "软件类型框：框头（{$TypeName}、{$SoftTypeUrl}）"},
                 {S, 8, "软件类型框：一行（{$SoftName}、{$SoftTime}、{$SortName}）"},
                 {S, 9, "软件类型框：框尾"},
                 {S, 10, "友情链接：列计数的起始值"},
                 {S, 11, "友情链接：每行几个"},
                 {S, 12, "软件类型框：每行几框（空为 2）"},
                 {S, 13, "图片宽度"},
                 {S, 14, "图片高度"},
             }},
        {.column = "temp_softinfo",
         .label = "软件内容页模板",
         .note = "每个软件的介绍和下载页",
         .preview = "Software.asp?id=",
         .sample = Sample::Software,
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：软件名称、软件信息（{$SoftSize}、{$RunSystem} 等）、下载地址 {$DownLoadUrl}"},
                 {H, 2, "主体第 2 段：软件简介 {$SoftReadme}、软件截图 {$PreviewPic}、网友评论 {$EssayInfo}"},
                 {H, 3, "主体第 3 段：侧栏（相关软件 {$KeySoft}、相关文章 {$KeyArticle}、广告）"},
                 {H, 4, kOwnFoot},
                 {S, 3, "会员软件的标记 {$MemberSoft}"},
                 {S, 4, "没有作者主页时 {$HomePage} 显示的文字"},
                 {S, 5, "显示几条评论"},
                 {S, 6, "每条评论截取长度"},
                 {S, 8, "相关软件和相关文章：条数"},
                 {S, 9, "相关软件和相关文章：标题长度"},
                 {S, 10, "相关软件的一行（{$SoftName}、{$SoftTime}、{$SoftHits}）"},
                 {S, 11, "相关文章的一行（{$Topic}、{$InfoTime}、{$Hits}）"},
                 {S, 13, "缩略图宽度"},
                 {S, 14, "缩略图高度"},
                 {S, 15, "有作者主页时 {$HomePage} 的样式（{$PageUrl} 为主页地址）"},
                 {S, 16, "没有联系方式时 {$Contact} 显示的文字"},
                 {S, 17, "有联系方式时 {$Contact} 的样式（{$ContactSite} 为联系方式）"},
             }},
        {.column = "temp_Sorting",
         .label = "软件分类列表模板",
         .note = "软件分类的软件列表页",
         .preview = "Sorting.asp?sortid=",
         .sample = Sample::SoftCategory,
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：分类名称 {$Title} 和软件列表 {$SortingList}"},
                 {H, 2, "主体第 2 段：侧栏（相关分类 {$Sorting}、下载排行、广告）"},
                 {H, 3, "主体第 3 段"},
                 {H, 4, kOwnFoot},
                 {S, 0, "每页几个软件"},
                 {S, 1, "相关分类框：开头"},
                 {S, 2, "相关分类框：一项（{$SortName}、{$SoftNum}）"},
                 {S, 3, "相关分类框：结尾"},
                 {S, 7, "软件简介截取长度"},
                 {S, 8, "列表头：静态页面（{$SortID}）"},
                 {S, 9, "列表头：动态页面（{$SortID}）"},
                 {S, 10, "列表的一个软件（{$SoftName}、{$SoftImg}、{$SoftReadme}、{$Hits} 等）"},
                 {S, 11, "列表尾和分页 {$ShowPage}"},
             }},
        {.column = "temp_article",
         .label = "文章内容页模板",
         .note = "每篇文章的页面，以及最新文章页和热门文章页",
         .preview = "Article.asp?id=",
         .sample = Sample::Article,
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：文章标题 {$Title}、正文 {$Content}、上一篇/下一篇、读者评论 {$ArticleEssay}"},
                 {H, 2, "主体第 2 段：侧栏（热门文章 {$HotArticle}、相关文章 {$KeyArticle}、广告）"},
                 {H, 3, "主体第 3 段；不为空时同时作为文章页的页脚，为空时用通用模板的页脚"},
                 {H, 4, "最新文章页：“按类型查看”菜单的开头（{$NewAllName}）"},
                 {H, 5, "最新文章页：类型菜单的一项（{$ArticleTypeName}、{$NewFileName}、{$Selected}）"},
                 {H, 6, "最新文章页：列表头"},
                 {H, 7, "最新文章页：列表的一行（{$Topic}、{$ClassName}、{$Hits}、{$InfoTime}）"},
                 {H, 9, "热门文章页：列表头"},
                 {H, 10, "热门文章页：列表的一行"},
                 {H, 11, "热门文章页：列表尾和分页 {$ShowPage}"},
                 {S, 0, "相关文章：条数"},
                 {S, 1, "相关文章：标题长度"},
                 {S, 2, "相关文章的一行（{$Topic}、{$InfoTime}、{$Hits}）"},
                 {S, 3, "没有上一篇或下一篇时显示的文字"},
                 {S, 4, "热门文章框：条数"},
                 {S, 5, "热门文章框：标题长度"},
                 {S, 6, "热门文章框的一行（{$HotTopic}、{$InfoTime}、{$ArticleHits}）"},
                 {S, 7, "当前位置中文章首页的链接文字"},
                 {S, 8, "显示几条读者评论"},
                 {S, 9, "每条评论截取长度"},
                 {S, 12, "最新文章页：显示条数"},
                 {S, 13, "热门文章页：共取几篇"},
                 {S, 14, "热门文章页：每页几篇"},
             }},
        {.column = "temp_listing",
         .label = "文章分类列表模板",
         .note = "文章分类的文章列表页",
         .preview = "Listing.asp?classid=",
         .sample = Sample::ArticleCategory,
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：分类名称 {$Title} 和文章列表 {$ArticleList}"},
                 {H, 2, "主体第 2 段：侧栏（文章分类 {$ArticleClass}、推荐文章、图文信息、最新和热门图片、广告）"},
                 {H, 3, "主体第 3 段"},
                 {H, 4, kOwnFoot},
                 {S, 0, "每页几篇文章"},
                 {S, 1, "文章分类框：开头"},
                 {S, 2, "文章分类框：一项（{$ClassName}、{$ArticleNum}）"},
                 {S, 3, "文章分类框：结尾"},
                 {S, 4, "推荐文章框：条数"},
                 {S, 5, "推荐文章框：标题长度"},
                 {S, 6, "推荐文章框的一行（{$BestTopic}、{$InfoTime}）"},
                 {S, 7, "图文信息框：条数"},
                 {S, 8, "图文信息框：标题长度"},
                 {S, 9, "图文信息框的一行（{$Topic}、{$InfoTime}）"},
                 {S, 10, "当前位置中文章首页的链接文字"},
                 {S, 11, "不指定分类时列表的标题（全部文章）"},
                 {S, 12, "列表头：静态页面（{$ClassID}）"},
                 {S, 13, "列表头：动态页面（{$ClassID}）"},
                 {S, 14, "列表的一篇文章（{$Title}、{$Icon}、{$InfoTime}、{$Hits}、{$Commend}）"},
                 {S, 15, "列表尾和分页 {$ShowPage}"},
                 {S, 16, "推荐文章的标记 {$Commend}"},
                 {S, 18, "最新和热门图片：宽度"},
                 {S, 19, "最新和热门图片：高度"},
             }},
        {.column = "temp_infoindex",
         .label = "文章首页模板",
         .note = "文章中心的首页",
         .preview = "Article_Index.asp",
         .slots =
             {
                 {H, 0, kOwnHead},
                 {H, 1, "主体第 1 段：最新文章 {$NewArticle}、推荐文章 {$BestArticle}"},
                 {H, 2, "主体第 2 段：各文章类型的文章框 {$ArticleType} 和图片文章 {$ArticleImage}"},
                 {H, 3, "主体第 3 段：侧栏（公告 {$Message}、统计 {$Statistic}、最新和热门图片、图文信息、广告）"},
                 {H, 4, kOwnFoot},
                 {S, 0, "网站公告：条数"},
                 {S, 1, "网站公告：标题长度"},
                 {S, 2, "网站公告的一行（{$MsgTitle}、{$PostTime}）"},
                 {S, 3, "文章类型框：每框几篇"},
                 {S, 4, "文章类型框：标题长度"},
                 {S, 5, "文章类型框：每行几框"},
                 {S, 6, "文章类型框：框头（{$TypeName}、{$ArticleTypeUrl}）"},
                 {S, 7, "文章类型框：一行（{$Topic}、{$ClassName}、{$InfoTime}）"},
                 {S, 8, "文章类型框：框尾"},
                 {S, 9, "图片文章：个数"},
                 {S, 10, "图片文章：标题长度"},
                 {S, 11, "图片文章：开头"},
                 {S, 12, "图片文章：一项（{$Images}、{$Topic}）"},
                 {S, 13, "图片文章：结尾"},
                 {S, 14, "推荐文章框：条数"},
                 {S, 15, "推荐文章框：标题长度"},
                 {S, 16, "推荐文章框的一行（{$BestTopic}、{$ClassName}、{$InfoTime}）"},
                 {S, 17, "图文信息框：条数"},
                 {S, 18, "图文信息框：标题长度"},
                 {S, 19, "图文信息框的一行（{$Topic}、{$InfoTime}）"},
                 {S, 20, "图片宽度"},
                 {S, 21, "图片高度"},
             }},
    };
    return table;
}

// The name is matched without regard to case, so "temp_sorting" finds the temp_Sorting entry. An
// unknown name returns nullptr. A returned pointer stays valid because the table is static and
// never changes.
const ColumnHelp* find(std::string_view column) {
    for (const auto& help : columns())
        if (host::iequals(help.column, column)) return &help;
    return nullptr;
}

// The scan returns the first row with both the same part and the same index. For example,
// Main_Style with settings 28 has no row, so the result is "未使用". Columns with no slots, such as
// TempName, always get the fallback.
std::string slot_label(const ColumnHelp& help, Part part, int index) {
    for (const auto& slot : help.slots)
        if (slot.part == part && slot.index == index) return slot.label;
    // An unlisted pictures slot gets the reserved text. Any unlisted page-code or settings slot
    // gets "未使用".
    return part == Part::Pictures ? "图片（保留，页面目前不读取）" : "未使用";
}

// The switch has a case for each of the three parts. The empty string after it is reached only for
// a value outside them.
const char* part_name(Part part) {
    switch (part) {
        case Part::Html:
            return "网页代码";
        case Part::Settings:
            return "设置";
        case Part::Pictures:
            return "图片";
    }
    return "";
}

}  // namespace site::template_help
