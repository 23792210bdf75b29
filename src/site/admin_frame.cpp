// admin/index.asp: the back end's frame set, the menu on the left (180
// pixels, folded by the header's switchBar through parent.frame.cols) and the
// working frame "main". Its page name is not an admin page's, so it reads no
// configuration: the back end stays reachable while the site is closed.
// Signed out, it sends the browser to the login form instead of refusing.
#include "kernel/check.h"
#include "site/site_page.h"

namespace site {

class AdminFrame : public BoundPage<AdminFrame> {
public:
    using BoundPage::BoundPage;
    std::string_view class_name() const override { return "AdminFrame"; }

    void Run() {
        orvane::Check check(context());
        // The back end's entry (also the public 管理登录 link): nobody signed
        // in yet is shown the login form, which leads back here.
        if (Session()(check.CacheName + "AdminName").text().empty()) Response().Redirect("login.asp");
        check.set_AdminChk(host::Variant(""));
        check.Check_();
        Response().Write(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\r\n"
            "<html><head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
            "<title>下载系统管理中心</title>\r\n"
            "</head>\r\n"
            "<frameset name=\"frame\" id=\"frame\" cols=\"180,*\" frameborder=\"0\" border=\"0\" framespacing=\"0\">\r\n"
            "<frame name=\"left\" src=\"admin_left.asp\" noresize scrolling=\"auto\">\r\n"
            "<frame name=\"main\" src=\"admin_main.asp\" scrolling=\"auto\">\r\n"
            "<noframes><body>您的浏览器不支持框架，请使用支持框架的浏览器进入管理页面。</body></noframes>\r\n"
            "</frameset>\r\n"
            "</html>\r\n");
    }
};

void add_admin_frame(host::Registry& registry) { add_page<AdminFrame>(registry, "AdminFrame"); }

}  // namespace site
