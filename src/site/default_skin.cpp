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

const char* kStyle = R"css(body{margin:0;padding:0;background:#f2f4f7;color:#222;font:12px/1.7 "Microsoft YaHei","SimSun",sans-serif}
a{color:#1f4e8c;text-decoration:none}a:hover{color:#c0392b;text-decoration:underline}
.page{margin:0 auto;background:#fff;box-shadow:0 0 6px rgba(0,0,0,.08)}
.top{height:72px;padding:0 16px;background:#1f4e8c;color:#fff;display:flex;align-items:center;justify-content:space-between}
.top .logo{font-size:24px;font-weight:bold;color:#fff}.top .logo small{font-size:12px;font-weight:normal;opacity:.8;margin-left:8px}
.topmenu{padding:6px 16px;background:#e8eef6;border-bottom:1px solid #d3dce8}.topmenu a{margin-right:6px}
.nav{padding:6px 16px;border-bottom:1px solid #e3e3e3;background:#fafbfc}.nav a.ToolBarLink{display:inline-block;margin:2px 10px 2px 0}
.stats{padding:8px 16px;color:#666}.main{padding:8px 16px}
.box{border:1px solid #d3dce8;margin:0 0 12px 0}.box h3{margin:0;padding:6px 10px;background:#e8eef6;font-size:13px;color:#1f4e8c}
.box .body{padding:8px 10px}
table.list{width:100%;border-collapse:collapse}table.list th{background:#e8eef6;color:#1f4e8c;padding:5px;text-align:left}
table.list td{padding:5px;border-bottom:1px dashed #e3e3e3}.Border2{padding:8px}
.foot{padding:12px 16px;border-top:3px solid #1f4e8c;text-align:center;color:#666;background:#fafbfc}
.success{margin:40px auto;width:420px;border:1px solid #9bc39b;background:#f3fbf3;padding:18px;text-align:center}
)css";

const std::vector<std::string> kMainHtml = {
    // 0..3: page head, joined
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
    "<title>{$Title} - {$WebName}</title>\r\n<meta name=\"keywords\" content=\"{$Keyword}\">\r\n"
    "<style type=\"text/css\">\r\n{$Style_CSS}\r\n</style>\r\n</head>\r\n",
    "<body>\r\n<div class=\"page\" style=\"width:{$Width}px\">\r\n",
    "<div class=\"top\"><a class=\"logo\" href=\"{$SetupDir}{$IndexPage}\">{$WebName}<small>{$WebUrl}</small></a>"
    "<div>{$Adcolumn(1)}</div></div>\r\n<div class=\"topmenu\">{$TopMeun}</div>\r\n",
    "<div class=\"nav\">{$NavMenu}</div>\r\n<div class=\"stats\">当前位置：{$NowStats}</div>\r\n<div class=\"main\">\r\n",
    // 4: page foot
    "</div>\r\n<div class=\"foot\">{$FootMeun}<br>{$Copyright}</div>\r\n</div>\r\n{$Adcolumn(4)}{$Adcolumn(5)}\r\n"
    "</body>\r\n</html>",
    "", "", "", "", "", "", "", "",
    // 13: the success page of the site's own pages
    "<div class=\"success\"><b>操作成功</b><p>{$Sucmsg}</p><a href=\"{$Returnurl}\">返回上一页</a></div>",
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
            "<a href=\"{$SetupDir}ArticleIndex.asp\">文章中心</a>";
    s[11] = "<a href=\"{$SetupDir}\">网站首页</a> | <a href=\"mailto:{$E-mail}\">联系我们</a> | "
            "<a href=\"{$SetupDir}admin/\">管理登录</a>";
    s[41] = "120";
    s[42] = "90";
    s[43] = "此软件信息于 {$Now} 修改";
    s[44] = "文章首页";
    return s;
}

Skin build_default_skin() {
    Skin skin;
    skin.name = "默认风格";
    skin.temp_dir = "/skin/default/";
    skin.style_css = kStyle;
    skin.main_style = template_text({kMainHtml, main_settings(), {"logo.gif"}});
    return skin;
}

}  // namespace

const Skin& default_skin() {
    static const Skin skin = build_default_skin();
    return skin;
}

}  // namespace site
