/*
 * Builds the error page the server sends for a status code: the title and message for that code,
 * optional escaped detail, and links home and back, laid out by the site's notice template and
 * encoded to GBK.
 */
#include "server/status_pages.h"

#include "host/text.h"
#include "site/notice_page.h"

namespace server {

namespace {
struct StatusText {
    unsigned status;
    const char* title;
    const char* message;
};

// Every status the server answers with by itself; the last two rows stand
// for any other client or server error.
constexpr StatusText kStatusTexts[] = {
    {301, "页面已移动", "您要访问的页面已经移到新的地址。"},
    {400, "请求有误", "服务器无法理解这个请求，请检查访问的地址。"},
    {403, "禁止访问", "您没有权限访问这个页面。"},
    {404, "页面不存在", "您要访问的页面不存在，可能已被删除或改名，请检查访问的地址。"},
    {405, "不能这样访问", "这个地址不接受这种请求方式，请直接打开页面。"},
    {408, "请求超时", "服务器等待请求的时间过长，请重新提交。"},
    {411, "请求缺少长度", "提交的内容没有注明长度，服务器无法接收。"},
    {413, "提交的内容过大", "提交的内容超过了本站允许的大小，请减小后再提交。"},
    {416, "请求的范围无效", "请求的文件范围超出了文件的大小。"},
    {431, "请求头过大", "请求附带的信息过多，请清除本站的 Cookie 后再试。"},
    {500, "服务器出错", "服务器处理这个页面时出错，请稍后再试。"},
    {501, "不支持的请求", "服务器不支持这种请求方式。"},
    {503, "服务器繁忙", "访问的人太多，服务器暂时无法处理您的请求，请稍后再试。"},
    {499, "请求有误", "服务器无法处理这个请求。"},
    {599, "服务器出错", "服务器暂时无法处理您的请求，请稍后再试。"},
};

// Searches linearly; unknown codes fall back by class, so 418 gets the 499 row and 502 the 599
// row.
const StatusText& text_for(unsigned status) {
    for (const auto& t : kStatusTexts)
        if (t.status == status) return t;
    return status >= 500 ? kStatusTexts[std::size(kStatusTexts) - 1] : kStatusTexts[std::size(kStatusTexts) - 2];
}
}  // namespace

std::string status_page(unsigned status, std::string_view detail) {
    const StatusText& text = text_for(status);
    std::string message = text.message;
    if (!detail.empty()) message += "<br>" + host::html_encode(detail);
    // The title carries the code actually asked for, so 418 shows the 499 row's text followed by
    // "(418)".
    const std::string title = std::string(text.title) + " (" + std::to_string(status) + ")";
    return host::gbk_encode(
        site::notice_html(title, message, "<a href=\"/\">返回首页</a> | <a href=\"javascript:history.go(-1)\">返回上一页</a>",
                          "/style.css"));
}

}  // namespace server
