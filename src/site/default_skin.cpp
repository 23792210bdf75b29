#include "site/default_skin.h"

#include <vector>

namespace site {

std::string template_text(const std::vector<std::vector<std::string>>& parts) {
    std::string text;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p) text += "@@@";
        for (std::size_t s = 0; s < parts[p].size(); ++s) {
            if (s) text += "|||";
            text += parts[p][s];
        }
    }
    return text;
}

namespace {

const char* kStyle =
    R"css(body{margin:0;padding:0;background:#f2f4f7;color:#222;font:12px/1.7 "Microsoft YaHei","SimSun",sans-serif}
a{color:#1f4e8c;text-decoration:none}a:hover{color:#c0392b;text-decoration:underline}
.page{margin:0 auto;background:#fff;box-shadow:0 0 6px rgba(0,0,0,.08)}
.top{height:72px;padding:0 16px;background:#1f4e8c;color:#fff;display:flex;align-items:center;justify-content:space-between}
.top .logo{font-size:24px;font-weight:bold;color:#fff}.top .logo small{font-size:12px;font-weight:normal;opacity:.8;margin-left:8px}
.topmenu{padding:6px 16px;background:#e8eef6;border-bottom:1px solid #d3dce8}.topmenu a{margin-right:6px}
.top-search input{font-size:12px;padding:3px 6px;border:0;vertical-align:middle}.top-search input[type=text]{width:180px}
.search-form{margin-bottom:10px}.search-row{padding:8px 0;border-bottom:1px dashed #e3e3e3}.search-title{font-size:14px}
.search-text{color:#444;margin:3px 0}.search-text em{font-style:normal;color:#c0392b}.search-meta{color:#999}
.nav{padding:6px 16px;border-bottom:1px solid #e3e3e3;background:#fafbfc}.nav a.ToolBarLink{display:inline-block;margin:2px 10px 2px 0}
.stats{padding:8px 16px;color:#666}.main{padding:8px 16px}
.box{border:1px solid #d3dce8;margin:0 0 12px 0}.box h3{margin:0;padding:6px 10px;background:#e8eef6;font-size:13px;color:#1f4e8c}
.box .body{padding:8px 10px}
table.list{width:100%;border-collapse:collapse}table.list th{background:#e8eef6;color:#1f4e8c;padding:5px;text-align:left}
table.list td{padding:5px;border-bottom:1px dashed #e3e3e3}.Border2{padding:8px}
.foot{padding:12px 16px;border-top:3px solid #1f4e8c;text-align:center;color:#666;background:#fafbfc}
.success{margin:40px auto;width:420px;border:1px solid #9bc39b;background:#f3fbf3;padding:18px;text-align:center}
.soft{display:flex;gap:12px;align-items:flex-start}.soft-main{flex:1;min-width:0}.soft-side{width:250px;flex:none}
.soft h1{margin:4px 0 10px;font-size:18px;color:#1f4e8c}.soft h1 font,.soft h1 .tag{font-size:12px;font-weight:normal;margin-left:6px}
.tag{padding:1px 6px;border-radius:3px;background:#fdf0d5;color:#a55c00}
table.soft-info{width:100%;border-collapse:collapse;font-size:12px}table.soft-info th{width:72px;padding:5px;text-align:right;font-weight:normal;color:#666;background:#fafbfc;white-space:nowrap}
table.soft-info td{padding:5px;border-bottom:1px dashed #e3e3e3}table.soft-info td.soft-pic{width:130px;text-align:center;vertical-align:top;border:0}
table.soft-info td.soft-pic:empty{display:none}
.soft-down{line-height:2.2}.soft-down a{font-weight:bold}.readme{line-height:1.9;word-wrap:break-word}.readme img,.shot img{max-width:100%}
.shot{text-align:center}.essay{line-height:1.9;color:#444}
.essay-count{color:#666;margin-bottom:4px}.comment-form{padding:8px 10px;border-top:1px dashed #e3e3e3}
.comment-form p{margin:0 0 6px}.comment-form textarea{width:100%;box-sizing:border-box;font-size:12px}
.comment-form img{vertical-align:middle;cursor:pointer}.comment-note{color:#999}
.box .body:empty:before{content:"\6682\65E0";color:#999}
.rel{padding:3px 0;border-bottom:1px dashed #eee;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}.rel span{color:#999;margin-left:6px}
.soft-side img,.soft-side object,.soft-side embed{max-width:100%;height:auto}
/* home page and lists */
.home{display:flex;gap:12px;align-items:flex-start}.home-main{flex:1;min-width:0}.home-side{width:250px;flex:none}
.home-cols{display:flex;gap:12px}.home-cols>.box{flex:1;min-width:0}
.box h3 .more{float:right;font-weight:normal;font-size:12px}
.row{padding:3px 0;border-bottom:1px dashed #eee;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}.row .d{float:right;margin-left:6px;color:#999}
.strip{display:flex;flex-wrap:wrap;gap:10px}.strip-item{width:128px;text-align:center;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.strip-item img,.cmd-pic img{display:block;margin:0 auto 4px;border:1px solid #d3dce8;padding:2px;object-fit:cover;background:#fff}
table.tablestyle{table-layout:fixed;margin:-3px;font-size:12px}td.tdstyle .box{margin:0}
.stat ul{margin:0;padding:0;list-style:none}.stat li{padding:2px 0;border-bottom:1px dashed #eee}.stat b{color:#c0392b;font-weight:normal}
.friend{border:1px solid #d3dce8;margin:0 0 12px;padding:6px 10px}.friend:empty{display:none}
.friend:before{content:"\53CB\60C5\94FE\63A5";display:block;font-weight:bold;color:#1f4e8c;margin-bottom:4px}.friend table{font-size:12px}.friend td{padding:3px 4px;white-space:nowrap}
.typebar{margin-bottom:8px}.typebar select,.pagebar select{font-size:12px;padding:1px}
.list-title{margin:0 0 8px;padding:6px 10px;background:#e8eef6;border:1px solid #d3dce8;font-size:13px;color:#1f4e8c}
.cmd{display:flex;gap:12px;padding:10px;border:1px solid #e3e3e3;margin-bottom:8px}.cmd-pic{flex:none;width:128px}
.cmd-main{flex:1;min-width:0}.cmd-name{font-size:14px;font-weight:bold}.cmd-name font{font-size:12px;font-weight:normal;margin-left:6px}
.cmd-facts{color:#666;margin:3px 0}.cmd-readme{color:#444;word-wrap:break-word}
.hot-row{display:flex;gap:8px;padding:5px;border-bottom:1px dashed #e3e3e3}.hot-row span{flex:none;width:90px;white-space:nowrap}
.hot-row span.n{flex:1;min-width:0;width:auto;overflow:hidden;text-overflow:ellipsis}.hot-head{background:#e8eef6;color:#1f4e8c;font-weight:bold;border:0}
.pagebar{margin:10px 0;color:#444}.pagebar td{text-align:center}
table.list,.pagebar table{font-size:12px}table.list td{line-height:20px}
/* category pages */
.sl-order{padding:5px 10px;border-bottom:1px solid #e3e3e3;background:#fafbfc;color:#666}.sl-order a{margin-right:10px}
.sl-row{display:flex;gap:12px;padding:10px;border-bottom:1px dashed #e3e3e3}
.sl-pic{width:122px;flex:none;text-align:center}.sl-pic img{max-width:120px;border:1px solid #e3e3e3}
.sl-body{flex:1;min-width:0}.sl-name{font-size:14px;font-weight:bold}.sl-name img{margin-right:2px}.sl-name font{font-size:12px;font-weight:normal}
.sl-meta{color:#999;margin:3px 0}.sl-meta span{margin-right:12px;white-space:nowrap}.sl-meta em{font-style:normal;color:#444}
.sl-text{color:#555;line-height:1.8;word-wrap:break-word}
.stars{position:relative;display:inline-block;color:#ddd;vertical-align:top;white-space:nowrap}.stars:before{content:"\2605\2605\2605\2605\2605"}
.stars i{position:absolute;left:0;top:0;overflow:hidden;color:#f5a623;font-style:normal}.stars i:before{content:"\2605\2605\2605\2605\2605"}
.pagebar{padding:6px 10px;background:#fafbfc;border-top:1px solid #e3e3e3}.pagebar select,.pagebar input{font-size:12px}
.sortbox .sort-item{padding:3px 0;border-bottom:1px dashed #eee}.sortbox .sort-item span{color:#999;margin-left:4px}
.art-title{margin:4px 0 8px;font-size:20px;color:#1f4e8c;text-align:center}.art-facts{text-align:center;color:#888;padding-bottom:6px;border-bottom:1px dashed #e3e3e3}
.art-text{padding:10px 4px;font-size:14px;line-height:2}.art-near{padding-top:8px;border-top:1px dashed #e3e3e3;color:#666}
.pic{text-align:center}.pic img{max-width:100%;height:auto}
.top-row{padding:3px 0;border-bottom:1px dashed #eee;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}.top-row span{float:right;color:#999;margin-left:6px}
.member-box{float:right;margin:0}.member-box input{font-size:12px;padding:1px 4px;width:72px;margin-right:3px}
.member-box input[type=submit]{width:auto}.member-form p{margin:0 0 8px}.member-note{color:#999}
.member-history th,.member-history td{padding:3px 6px;border-bottom:1px dashed #eee;text-align:left}
/* phones: one column as wide as the screen and larger text; a wide table scrolls inside its box */
@media (max-width:640px){
body{font-size:14px;overflow-wrap:anywhere}
.page{width:auto!important;max-width:100%;box-shadow:none}
.top{height:auto;padding:8px 10px;flex-wrap:wrap;gap:6px 10px}.top .logo{font-size:20px}.top>div{max-width:100%}
.top-search{display:flex;flex:1 1 100%}.top-search input[type=text]{flex:1;width:auto;min-width:0}
.top-search input,.search-form input,.search-form select,.comment-form input,.comment-form textarea{font-size:16px;max-width:100%;box-sizing:border-box}
.topmenu,.nav,.stats,.main,.foot{padding-left:10px;padding-right:10px}
.soft,.home,.home-cols{display:block}.soft-side,.home-side{width:auto}
.cmd,.sl-row,.hot-row{flex-wrap:wrap}.cmd-main,.sl-body,.hot-row span.n{flex:1 1 100%}.sl-meta>span{white-space:normal}
table.tablestyle,table.tablestyle>tbody,table.tablestyle>tbody>tr,td.tdstyle{display:block;width:auto;margin:0}td.tdstyle .box{margin:0 0 12px}
table.soft-info,table.soft-info>tbody{display:block}table.soft-info tr{display:flex;flex-wrap:wrap}
table.soft-info th,table.soft-info td{display:block;box-sizing:border-box;width:calc(100% - 86px)}
table.soft-info th{width:86px;text-align:left}table.soft-info td.soft-pic{width:100%}
table.list,table.soft-info,table.tablestyle,.pagebar table,.friend table{font-size:inherit}
.box,.friend{overflow-x:auto}table.list th,table.list td{white-space:nowrap}.readme table{overflow-wrap:normal}
img,object,embed,iframe,video{max-width:100%}img{height:auto}
.success{width:auto;margin:20px 0}
}
)css";

// The feeds, for readers and browsers that find them from any page.
constexpr const char* kFeedLinks =
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"{$WebName} - 最新软件和文章\" "
    "href=\"{$SetupDir}rss.xml\">\r\n"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"{$WebName} - 最新软件\" "
    "href=\"{$SetupDir}Software/rss.xml\">\r\n"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"{$WebName} - 最新文章\" "
    "href=\"{$SetupDir}Article/rss.xml\">\r\n";

// The lists' links carry their facts in the title, lines apart at "<BR>":
// the tooltip shows them on lines of their own.
constexpr const char* kTooltipScript =
    "<script type=\"text/javascript\">document.addEventListener(\"mouseover\",function(e){"
    "for(var n=e.target;n&&n.getAttribute;n=n.parentNode){var t=n.getAttribute(\"title\");"
    "if(t&&/<br>/i.test(t)){n.setAttribute(\"title\",t.replace(/<br>/gi,\"\\n\"));break;}}});</script>\r\n";

// The members' sign-in box at the right of the top menu.
constexpr const char* kMemberBox =
    "<form class=\"member-box\" action=\"{$SetupDir}user/login.asp\" method=\"post\">"
    "<input type=\"text\" name=\"username\" maxlength=\"20\" placeholder=\"会员名\">"
    "<input type=\"password\" name=\"password\" maxlength=\"64\" placeholder=\"密码\">"
    "<input type=\"submit\" value=\"登录\"> <a href=\"{$SetupDir}user/reg.asp\">注册</a>"
    "<a href=\"{$SetupDir}user/index.asp\">会员中心</a></form>";

const std::vector<std::string> kMainHtml = {
    // 0..3: page head, joined
    std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                "<title>{$Title} - {$WebName}</title>\r\n<meta name=\"keywords\" content=\"{$Keyword}\">\r\n"
                "<style type=\"text/css\">\r\n{$Style_CSS}\r\n</style>\r\n") +
        kFeedLinks + "</head>\r\n",
    "<body>\r\n<div class=\"page\" style=\"width:{$Width}px\">\r\n",
    "<div class=\"top\"><a class=\"logo\" href=\"{$SetupDir}\">{$WebName}<small>{$WebUrl}</small></a>"
    "<form class=\"top-search\" action=\"{$SetupDir}search.asp\" method=\"get\">"
    "<input type=\"text\" name=\"keyword\" maxlength=\"100\" placeholder=\"软件名称、文章标题\">"
    "<input type=\"submit\" value=\"搜索\"></form>"
    "<div>{$Adcolumn(1)}</div></div>\r\n<div class=\"topmenu\">" + std::string(kMemberBox) + "{$TopMeun}</div>\r\n",
    "<div class=\"nav\">{$NavMenu}</div>\r\n<div class=\"stats\">当前位置：{$NowStats}</div>\r\n<div "
    "class=\"main\">\r\n",
    // 4: page foot
    std::string("</div>\r\n<div class=\"foot\">{$FootMeun}<br>{$Copyright}</div>\r\n</div>\r\n{$Adcolumn(4)}{$Adcolumn(5)}\r\n") +
        kTooltipScript + "</body>\r\n</html>",
    "",
    // 6..10: the latest list: type menu head and item, list head, row, foot
    "<div class=\"box\"><h3>{$Title}</h3><div class=\"body\">\r\n<div class=\"typebar\">按类型查看："
    "<select onchange=\"location.href=this.value\"><option value=\"{$NewAllName}\">全部类型</option>",
    "<option value=\"{$NewFileName}\" {$Selected}>{$SoftTypeName}</option>",
    "</select></div>\r\n<table class=\"list\">\r\n<tr><th>软件名称</th><th width=\"90\">软件大小</th>"
    "<th width=\"60\">等级</th><th width=\"130\">分类</th><th width=\"90\">更新时间</th></tr>\r\n",
    "<tr><td>{$SoftName}</td><td>{$SoftSize}</td><td>{$Grades} "
    "星</td><td>{$SortName}</td><td>{$SoftTime}</td></tr>\r\n",
    "</table>\r\n</div></div>\r\n",
    // 11..13: the recommended list: head, row, foot with the page bar (each
    // part stands alone: a page without rows shows the foot only)
    "<h3 class=\"list-title\">推荐软件</h3>\r\n",
    "<div class=\"cmd\"><div class=\"cmd-pic\">{$SoftPic}</div><div class=\"cmd-main\">"
    "<div class=\"cmd-name\">{$SoftName}{$Commend}</div><div class=\"cmd-facts\">大小：{$SoftSize} &nbsp; "
    "等级：{$Grades} 星 &nbsp; 下载：{$Hits} 次 &nbsp; 授权：{$Impower} &nbsp; 环境：{$RunSystem} &nbsp; "
    "更新：{$SoftTime}</div><div class=\"cmd-readme\">{$SoftReadme}</div></div></div>\r\n",
    "<div class=\"pagebar\">{$ShowPage}</div>\r\n",
    // 14..16: the hot list: head, row, foot with the page bar
    "<h3 class=\"list-title\">热门软件</h3>\r\n<div class=\"hot-row hot-head\"><span class=\"n\">软件名称</span>"
    "<span>分类</span><span>软件大小</span><span>等级</span><span>下载次数</span><span>更新时间</span></div>\r\n",
    "<div class=\"hot-row\"><span class=\"n\">{$SoftName}</span><span>{$SortName}</span><span>{$SoftSize}</span>"
    "<span>{$Grades} 星</span><span>{$Hits}</span><span>{$SoftTime}</span></div>\r\n",
    "<div class=\"pagebar\">{$ShowPage}</div>\r\n",
};

std::vector<std::string> main_settings() {
    std::vector<std::string> s(45);
    s[0] = "960";
    s[1] = "10";
    s[2] = "10";
    s[3] = "<div class=\"menu\">";
    s[4] = "{$SoftMeun}";
    s[5] = "</div>";
    s[6] = "<div class=\"menu\">";
    s[7] = "{$InfoMeun}";
    s[8] = "</div>";
    s[9] = "<a href=\"{$SetupDir}{$IndexPage}\">软件首页</a> | <a href=\"{$SetupDir}Software/LateNew.html\">最近更新</a> | "
           "<a href=\"{$SetupDir}Software/Commend_1.html\">推荐软件</a> | <a href=\"{$SetupDir}Software/HotSoft_1.html\">热门软件</a> | "
           "<a href=\"{$SetupDir}Article/Index.html\">文章中心</a>";
    s[10] = "<a href=\"{$SetupDir}index.asp\">软件首页</a> | <a href=\"{$SetupDir}LateNew.asp\">最近更新</a> | "
            "<a href=\"{$SetupDir}Commend.asp\">推荐软件</a> | <a href=\"{$SetupDir}HotSoft.asp\">热门软件</a> | "
            "<a href=\"{$SetupDir}Article_Index.asp\">文章中心</a>";
    s[11] = "<a href=\"{$SetupDir}\">网站首页</a> | <a href=\"mailto:{$E-mail}\">联系我们</a> | "
            "<a href=\"{$SetupDir}admin/\">管理登录</a>";
    // 12: the counters block of the home page
    s[12] = "<div class=\"stat\"><ul><li>软件总数：<b>{$AllSoft}</b> 个</li><li>今日更新：<b>{$DayUpdateSoft}</b> 个</li>"
            "<li>下载总数：<b>{$AllDownNum}</b> 次</li><li>软件容量：<b>{$AllSoftSize}</b> GB</li>"
            "<li>文章总数：<b>{$AllArticle}</b> 篇</li><li>今日文章：<b>{$DayUpdateArt}</b> 篇</li>"
            "<li>文章浏览：<b>{$AllArticleHits}</b> 次</li><li>注册会员：<b>{$AllUserNum}</b> 人</li></ul></div>";
    // 13..18: the top-list scripts (rows go inside a script string: no double quotes)
    s[13] = "10";  // software per list
    s[14] = "24";  // width of a software name
    s[15] = "<div class=top-row><span>{$SoftHits}</span>{$SoftTopName}</div>";
    s[16] = "10";  // articles per list
    s[17] = "28";  // width of an article title
    s[18] = "<div class=top-row><span>{$ArticleHits}</span>{$ArticleTitle}</div>";
    // 19..28: the home page's article, software and announcement blocks
    s[19] = "10";  // articles a block
    s[20] = "36";  // width of an article title
    s[21] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>[{$ClassName}] {$ArticleTitle}</div>";
    s[22] = "10";  // software a block
    s[23] = "30";  // width of a software name
    s[24] = "<div class=\"row\"><span class=\"d\">{$SoftTime}</span>[{$SortName}] {$SoftName}</div>";
    s[25] = "6";   // announcements
    s[26] = "30";  // width of an announcement title
    s[27] = "<div class=\"row\"><span class=\"d\">{$PostTime}</span>· {$MsgTitle}</div>";
    // 29..34: the latest, recommended and hot lists
    s[29] = "50";   // latest: records a page
    s[30] = "100";  // recommended: records in all
    s[31] = "10";   // recommended: records a page
    s[32] = "120";  // recommended: length of the description
    s[33] = "100";  // hot: records in all
    s[34] = "20";   // hot: records a page
    s[41] = "120";
    s[42] = "90";
    s[43] = "此软件信息于 {$Now} 修改";
    s[44] = "文章首页";
    return s;
}

// The software detail page: the site-wide head and foot (slot 0 is kept
// short and slot 4 empty, so the page takes them from Main_Style), the record
// with its download links, and a side column of related items and ads.
std::string softinfo_page() {
    const std::vector<std::string> html = {
        "",
        // 1: title and facts
        "<div class=\"soft\">\r\n<div class=\"soft-main\">\r\n"
        "<h1>{$SoftName}{$Commend}{$MemberSoft}</h1>\r\n"
        "<div class=\"box\"><h3>软件信息</h3><div class=\"body\">\r\n"
        "<table class=\"soft-info\">\r\n"
        "<tr><td class=\"soft-pic\" rowspan=\"7\">{$SoftPic}</td><th>软件大小：</th><td>{$SoftSize}</td>"
        "<th>软件语言：</th><td>{$Language}</td></tr>\r\n"
        "<tr><th>软件类别：</th><td>{$SoftType}</td><th>授权方式：</th><td>{$Impower}</td></tr>\r\n"
        "<tr><th>运行环境：</th><td colspan=\"3\">{$RunSystem}</td></tr>\r\n"
        "<tr><th>软件等级：</th><td>{$Grades} 星</td><th>下载次数：</th><td>{$Hits}</td></tr>\r\n"
        "<tr><th>更新时间：</th><td>{$SoftTime}</td><th>所需点数：</th><td>{$MoneyNum}</td></tr>\r\n"
        "<tr><th>作者主页：</th><td>{$HomePage}</td><th>联系作者：</th><td>{$Contact}</td></tr>\r\n"
        "<tr><th>软件分类：</th><td>{$SortName}</td><th>添加者：</th><td>{$UserName}</td></tr>\r\n"
        "</table>\r\n</div></div>\r\n"
        "<div class=\"box\"><h3>下载地址</h3><div class=\"body soft-down\">{$DownLoadUrl}</div>"
        "<div class=\"body\">解压密码：{$Decode}</div></div>\r\n",
        // 2: description, screenshot, comments
        "<div class=\"box\"><h3>软件简介</h3><div class=\"body readme\">{$SoftReadme}</div></div>\r\n"
        "<div>{$Adcolumn(3)}</div>\r\n"
        "<div class=\"box\"><h3>软件截图</h3><div class=\"body shot\">{$PreviewPic}</div></div>\r\n"
        "<div class=\"box\"><h3>网友评论</h3><div class=\"body essay\">{$EssayInfo}</div>{$CommentForm}</div>\r\n"
        "</div>\r\n",
        // 3: side column
        "<div class=\"soft-side\">\r\n"
        "<div class=\"box\"><h3>相关软件</h3><div class=\"body\">{$KeySoft}</div></div>\r\n"
        "<div class=\"box\"><h3>相关文章</h3><div class=\"body\">{$KeyArticle}</div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n"
        "</div>\r\n</div>\r\n{$Adcolumn(0)}\r\n",
        "",
    };
    std::vector<std::string> set(18);
    set[3] = "<span class=\"tag\">会员软件</span>";
    set[4] = "暂无";
    set[5] = "8";   // comments shown
    set[6] = "2000";  // width of each comment (a whole comment)
    set[8] = "8";   // related software and articles
    set[9] = "30";  // width of a related title
    set[10] = "<div class=\"rel\">{$SoftName}<span>{$SoftTime}</span></div>";
    set[11] = "<div class=\"rel\">{$Topic}<span>{$InfoTime}</span></div>";
    set[13] = "120";
    set[14] = "90";
    set[15] = "<a href=\"{$PageUrl}\" target=\"_blank\">访问主页</a>";
    set[16] = "暂无";
    set[17] = "{$ContactSite}";
    return template_text({html, set, {""}});
}

// The software home page: the site-wide head and foot, a main column with
// the picture strip, the latest and recommended software, one block per
// software type and the article blocks, a side column with announcements,
// counters and ads, and the friend links below.
std::string index_page() {
    const std::vector<std::string> html = {
        "",
        // 1: announcement window, picture strip, software blocks
        "<script type=\"text/javascript\">function openScript(url,width,height){"
        "window.open(url,'','width='+width+',height='+height+',resizable=yes,scrollbars=yes');}</script>\r\n"
        "<div class=\"home\">\r\n<div class=\"home-main\">\r\n"
        "<div class=\"box\"><h3>最新软件图片</h3><div class=\"body\">{$SoftImage}</div></div>\r\n"
        "<div class=\"home-cols\">\r\n"
        "<div class=\"box\"><h3>最近更新</h3><div class=\"body\">{$DayNewSoft}</div></div>\r\n"
        "<div class=\"box\"><h3>推荐软件</h3><div class=\"body\">{$CommendSoft}</div></div>\r\n"
        "</div>\r\n<div>{$Adcolumn(3)}</div>\r\n",
        // 2: one block per software type
        "{$SoftType}\r\n",
        // 3: article blocks
        "<div class=\"home-cols\">\r\n"
        "<div class=\"box\"><h3>最新文章</h3><div class=\"body\">{$NewArticle}</div></div>\r\n"
        "<div class=\"box\"><h3>推荐文章</h3><div class=\"body\">{$BestArticle}</div></div>\r\n"
        "</div>\r\n</div>\r\n",
        // 4: side column and friend links
        "<div class=\"home-side\">\r\n"
        "<div class=\"box\"><h3>网站公告</h3><div class=\"body\">{$Message}</div></div>\r\n"
        "<div class=\"box\"><h3>网站统计</h3><div class=\"body\">{$Statistic}</div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n"
        "</div>\r\n</div>\r\n<div class=\"friend\">{$FriendLink}</div>\r\n{$Adcolumn(0)}\r\n",
        "",
    };
    std::vector<std::string> set(15);
    set[0] = "6";   // pictures in the strip
    set[1] = "18";  // width of a picture caption
    set[2] = "<div class=\"strip\">";
    set[3] = "<div class=\"strip-item\">{$SoftImage}{$SoftName}</div>";
    set[4] = "</div>";
    set[5] = "8";   // software in a type block
    set[6] = "30";  // width of a name in a type block
    set[7] = "<div class=\"box\"><h3><a class=\"more\" href=\"{$SoftTypeUrl}\">更多&gt;&gt;</a>{$TypeName}</h3>"
             "<div class=\"body\">";
    set[8] = "<div class=\"row\"><span class=\"d\">{$SoftTime}</span>{$SoftName}</div>";
    set[9] = "</div></div>";
    set[10] = "9";  // friend links: starting column (a new row at once)
    set[11] = "8";  // friend links a row
    set[12] = "2";  // type blocks a row
    set[13] = "120";
    set[14] = "90";
    return template_text({html, set, {""}});
}

// The software category pages: the site-wide head and foot, the paged list
// of the category's software, and a side column with the neighbouring
// categories, the category's top list and ads.
std::string sorting_page() {
    const std::vector<std::string> html = {
        "",
        // 1: the list
        "<div class=\"soft\">\r\n<div class=\"soft-main\">\r\n<h1>{$Title}</h1>\r\n<div>{$Adcolumn(3)}</div>\r\n"
        "{$SortingList}\r\n</div>\r\n",
        // 2: side column
        "<div class=\"soft-side\">\r\n{$Sorting}\r\n"
        "<div class=\"box\"><h3>下载排行</h3><div class=\"body\">"
        "<script src=\"{$SetupDir}JS/SoftTop/ThisTop{$SortID}.JS\"></script></div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n</div>\r\n</div>\r\n{$Adcolumn(0)}\r\n",
        "",
        "",
    };
    const std::string row =
        "<div class=\"sl-row\"><div class=\"sl-pic\">{$SoftImg}</div><div class=\"sl-body\">"
        "<div class=\"sl-name\">{$SoftName}</div>"
        "<div class=\"sl-meta\"><span>更新：<em>{$SoftTime}</em></span><span>大小：<em>{$SoftSize}</em></span>"
        "<span>下载：<em>{$Hits}</em></span><span>等级：<span class=\"stars\" title=\"{$Grades} 星\">"
        "<i style=\"width:calc({$Grades} * 20%)\"></i></span></span><span>环境：<em>{$RunSystem}</em></span>"
        "<span>授权：<em>{$Impower}</em></span></div>"
        "<div class=\"sl-text\">{$SoftReadme}</div></div></div>\r\n";
    std::vector<std::string> set(12);
    set[0] = "20";  // records per page
    set[1] = "<div class=\"box\"><h3>相关分类</h3><div class=\"body sortbox\">";
    set[2] = "<div class=\"sort-item\">{$SortName}<span>({$SoftNum})</span></div>";
    set[3] = "</div></div>";
    set[7] = "160";  // length of a description excerpt
    // The static pages link the first page of each order's set, beside them
    // in the category's folder (a full run writes all four).
    set[8] = "<div class=\"box\"><h3>软件列表</h3>\r\n<div class=\"sl-order\">排序："
             "<a href=\"Sorting_Indate_Desc_1.html\">更新时间</a><a href=\"Sorting_Name_Desc_1.html\">软件名称</a>"
             "<a href=\"Sorting_Size_Desc_1.html\">软件大小</a><a href=\"Sorting_Hits_Desc_1.html\">下载次数</a></div>\r\n";
    set[9] = "<div class=\"box\"><h3>软件列表</h3>\r\n<div class=\"sl-order\">排序："
             "<a href=\"?sortid={$SortID}&amp;order=Indate\">更新时间</a><a href=\"?sortid={$SortID}&amp;order=Name\">软件名称</a>"
             "<a href=\"?sortid={$SortID}&amp;order=Size\">软件大小</a><a href=\"?sortid={$SortID}&amp;order=Hits\">下载次数</a></div>\r\n";
    set[10] = row;
    set[11] = "<div class=\"pagebar\">{$ShowPage}</div></div>\r\n";
    return template_text({html, set, {""}});
}

// The article page and the article section's latest and hot lists (one
// template): the site-wide head and foot (slot 3 stays empty, so the page
// ends with Main_Style's foot), the article with its neighbours and reader
// comments, a side column of hot and related articles and ads.
std::string article_page() {
    const std::vector<std::string> html = {
        "",
        // 1: the article and its comments
        "<div class=\"soft\">\r\n<div class=\"soft-main\">\r\n"
        "<div class=\"box\"><div class=\"body\">\r\n<h1 class=\"art-title\">{$Title}</h1>\r\n"
        "<div class=\"art-facts\">作者：{$Writer} &nbsp; 来源：{$Source} &nbsp; 更新时间：{$InfoTime} &nbsp; "
        "浏览：{$AllHits} 次</div>\r\n<div>{$Adcolumn(3)}</div>\r\n"
        "<div class=\"readme art-text\">{$Content}</div>\r\n"
        "<div class=\"art-near\">上一篇：{$FormerArticle}<br>下一篇：{$NextArticle}</div>\r\n</div></div>\r\n"
        "<div class=\"box\"><h3>读者评论</h3><div class=\"body essay\">{$ArticleEssay}</div>{$CommentForm}</div>\r\n"
        "</div>\r\n",
        // 2: side column
        "<div class=\"soft-side\">\r\n"
        "<div class=\"box\"><h3>热门文章</h3><div class=\"body\">{$HotArticle}</div></div>\r\n"
        "<div class=\"box\"><h3>相关文章</h3><div class=\"body\">{$KeyArticle}</div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n"
        "</div>\r\n</div>\r\n{$Adcolumn(0)}\r\n",
        "",
        // 4..7: the latest list: type menu head and item, list head, row
        // (Main_Style's slot 10 closes it)
        "<div class=\"box\"><h3>{$Title}</h3><div class=\"body\">\r\n<div class=\"typebar\">按类型查看："
        "<select onchange=\"location.href=this.value\"><option value=\"{$NewAllName}\">全部类型</option>",
        "<option value=\"{$NewFileName}\" {$Selected}>{$ArticleTypeName}</option>",
        "</select></div>\r\n<table class=\"list\">\r\n<tr><th>文章标题</th><th width=\"130\">分类</th>"
        "<th width=\"70\">浏览次数</th><th width=\"90\">更新时间</th></tr>\r\n",
        "<tr><td>{$Topic}</td><td>{$ClassName}</td><td>{$Hits}</td><td>{$InfoTime}</td></tr>\r\n",
        "",
        // 9..11: the hot list: head, row, foot with the page bar
        "<h3 class=\"list-title\">热门文章</h3>\r\n<div class=\"hot-row hot-head\"><span class=\"n\">文章标题</span>"
        "<span>分类</span><span>浏览次数</span><span>更新时间</span></div>\r\n",
        "<div class=\"hot-row\"><span class=\"n\">{$Topic}</span><span>{$ClassName}</span><span>{$Hits}</span>"
        "<span>{$InfoTime}</span></div>\r\n",
        "<div class=\"pagebar\">{$ShowPage}</div>\r\n",
    };
    std::vector<std::string> set(15);
    set[0] = "8";   // related articles
    set[1] = "30";  // width of a related title
    set[2] = "<div class=\"rel\">{$Topic}<span>{$InfoTime}</span></div>";
    set[3] = "没有了";
    set[4] = "10";  // hot articles in the side box
    set[5] = "30";  // width of a hot title
    set[6] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>{$HotTopic}</div>";
    set[7] = "文章首页";
    set[8] = "8";   // reader comments shown
    set[9] = "2000";  // width of a comment (a whole comment)
    set[12] = "50";   // latest: rows a page
    set[13] = "100";  // hot: articles in all
    set[14] = "20";   // hot: rows a page
    return template_text({html, set, {""}});
}

// The article category pages: the site-wide head and foot, the paged list
// of the category's articles, and a side column with the neighbouring
// categories, recommended and picture articles, the newest and the most read
// picture, and ads.
std::string listing_page() {
    const std::vector<std::string> html = {
        "",
        // 1: the list
        "<div class=\"soft\">\r\n<div class=\"soft-main\">\r\n<h1>{$Title}</h1>\r\n<div>{$Adcolumn(3)}</div>\r\n"
        "{$ArticleList}\r\n</div>\r\n",
        // 2: side column
        "<div class=\"soft-side\">\r\n{$ArticleClass}\r\n"
        "<div class=\"box\"><h3>推荐文章</h3><div class=\"body\">{$BestArticle}</div></div>\r\n"
        "<div class=\"box\"><h3>图文信息</h3><div class=\"body\">{$PicNews}</div></div>\r\n"
        "<div class=\"box\"><h3>最新图片</h3><div class=\"body pic\">{$NewPic}</div></div>\r\n"
        "<div class=\"box\"><h3>热门图片</h3><div class=\"body pic\">{$HotPic}</div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n</div>\r\n</div>\r\n{$Adcolumn(0)}\r\n",
        "",
        "",
    };
    const std::string list_head = "<tr><th width=\"20\"></th><th>文章标题</th><th width=\"90\">更新时间</th>"
                                  "<th width=\"60\">浏览</th></tr>\r\n";
    std::vector<std::string> set(20);
    set[0] = "20";  // articles a page
    set[1] = "<div class=\"box\"><h3>文章分类</h3><div class=\"body sortbox\">";
    set[2] = "<div class=\"sort-item\">{$ClassName}<span>({$ArticleNum})</span></div>";
    set[3] = "</div></div>";
    set[4] = "8";   // recommended articles
    set[5] = "28";  // width of a recommended title
    set[6] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>{$BestTopic}</div>";
    set[7] = "6";   // picture articles
    set[8] = "28";  // width of a picture article's title
    set[9] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>{$Topic}</div>";
    set[10] = "文章首页";
    set[11] = "全部文章";
    // The static pages link the first page of each order's set (a full run
    // writes all three).
    set[12] = "<div class=\"box\"><h3>文章列表</h3>\r\n<div class=\"sl-order\">排序："
              "<a href=\"{$SetupDir}Listing/Catalog{$ClassID}/Listing_Indate_Desc_1.html\">更新时间</a>"
              "<a href=\"{$SetupDir}Listing/Catalog{$ClassID}/Listing_Title_Desc_1.html\">文章标题</a>"
              "<a href=\"{$SetupDir}Listing/Catalog{$ClassID}/Listing_Hits_Desc_1.html\">浏览次数</a></div>\r\n"
              "<table class=\"list\">\r\n" + list_head;
    set[13] = "<div class=\"box\"><h3>文章列表</h3>\r\n<div class=\"sl-order\">排序："
              "<a href=\"?classid={$ClassID}&amp;order=Indate\">更新时间</a>"
              "<a href=\"?classid={$ClassID}&amp;order=Title\">文章标题</a>"
              "<a href=\"?classid={$ClassID}&amp;order=Hits\">浏览次数</a></div>\r\n<table class=\"list\">\r\n" +
              list_head;
    set[14] = "<tr><td>{$Icon}</td><td>{$Title}{$Commend}</td><td>{$InfoTime}</td><td>{$Hits}</td></tr>\r\n";
    set[15] = "</table>\r\n<div class=\"pagebar\">{$ShowPage}</div></div>\r\n";
    set[16] = "<span class=\"tag\">荐</span>";
    set[18] = "120";  // newest and most read picture
    set[19] = "90";
    return template_text({html, set, {""}});
}

// The article home page: the site-wide head and foot, a main column with the
// latest and recommended articles, one block per article type and the
// picture links, a side column with announcements, counters, the newest and
// most read picture, picture articles and ads.
std::string infoindex_page() {
    const std::vector<std::string> html = {
        "",
        // 1: latest and recommended articles
        "<div class=\"home\">\r\n<div class=\"home-main\">\r\n<div class=\"home-cols\">\r\n"
        "<div class=\"box\"><h3>最新文章</h3><div class=\"body\">{$NewArticle}</div></div>\r\n"
        "<div class=\"box\"><h3>推荐文章</h3><div class=\"body\">{$BestArticle}</div></div>\r\n"
        "</div>\r\n<div>{$Adcolumn(3)}</div>\r\n",
        // 2: one block per article type, the picture links
        "{$ArticleType}\r\n<div class=\"box\"><h3>图片文章</h3><div class=\"body\">{$ArticleImage}</div></div>\r\n"
        "</div>\r\n",
        // 3: side column
        "<div class=\"home-side\">\r\n"
        "<div class=\"box\"><h3>网站公告</h3><div class=\"body\">{$Message}</div></div>\r\n"
        "<div class=\"box\"><h3>网站统计</h3><div class=\"body\">{$Statistic}</div></div>\r\n"
        "<div class=\"box\"><h3>最新图片</h3><div class=\"body pic\">{$NewPic}</div></div>\r\n"
        "<div class=\"box\"><h3>热门图片</h3><div class=\"body pic\">{$HotPic}</div></div>\r\n"
        "<div class=\"box\"><h3>图文信息</h3><div class=\"body\">{$PicNews}</div></div>\r\n"
        "<div>{$Adcolumn(2)}</div>\r\n<div>{$Adcolumn(6)}</div>\r\n"
        "</div>\r\n</div>\r\n{$Adcolumn(0)}\r\n",
        "",
    };
    std::vector<std::string> set(22);
    set[0] = "6";   // announcements
    set[1] = "30";  // width of an announcement title
    set[2] = "<div class=\"row\"><span class=\"d\">{$PostTime}</span>· {$MsgTitle}</div>";
    set[3] = "8";   // articles in a type block
    set[4] = "30";  // width of a title in a type block
    set[5] = "2";   // type blocks a row
    set[6] = "<div class=\"box\"><h3><a class=\"more\" href=\"{$ArticleTypeUrl}\">更多&gt;&gt;</a>{$TypeName}</h3>"
             "<div class=\"body\">";
    set[7] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>[{$ClassName}] {$Topic}</div>";
    set[8] = "</div></div>";
    set[9] = "6";   // picture links
    set[10] = "18";  // width of a picture link's caption
    set[11] = "<div class=\"strip\">";
    set[12] = "<div class=\"strip-item\">{$Images}{$Topic}</div>";
    set[13] = "</div>";
    set[14] = "10";  // recommended articles
    set[15] = "36";  // width of a recommended title
    set[16] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>[{$ClassName}] {$BestTopic}</div>";
    set[17] = "6";   // picture articles
    set[18] = "28";  // width of a picture article's title
    set[19] = "<div class=\"row\"><span class=\"d\">{$InfoTime}</span>{$Topic}</div>";
    set[20] = "120";  // pictures
    set[21] = "90";
    return template_text({html, set, {""}});
}

Skin build_default_skin() {
    Skin skin;
    skin.name = "默认风格";
    skin.temp_dir = "/skin/default/";
    skin.style_css = kStyle;
    skin.main_style = template_text({kMainHtml, main_settings(), {"logo.gif"}});
    skin.pages["temp_softinfo"] = softinfo_page();
    skin.pages["temp_index"] = index_page();
    skin.pages["temp_Sorting"] = sorting_page();
    skin.pages["temp_article"] = article_page();
    skin.pages["temp_listing"] = listing_page();
    skin.pages["temp_infoindex"] = infoindex_page();
    return skin;
}

}  // namespace

const Skin& default_skin() {
    static const Skin skin = build_default_skin();
    return skin;
}

}  // namespace site
