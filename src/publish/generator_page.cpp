#include "publish/generator_page.h"

#include <optional>
#include <utility>

#include "publish/page_frame.h"

namespace orvane::publish {

const char* const kGenerateSubmit = " <input type=\"submit\" name=\"Submit\" value=\"生成HTML页\" class=button>";

std::string form_row(const std::string& action, const std::string& label, const std::string& fields) {
    return "<form method=\"post\" action=\"" + action + "\"><tr><td class=forumRow width=\"25%\" align=right><b>" +
           label + "</b></td><td class=forumRow>" + fields + "</td></tr></form>\r\n";
}

std::string run_seconds(const host::Variant& D) {
    double start = 0;
    if (D.is_numeric()) host::ignore_errors([&] { start = D.to_double(); });
    return fixed_decimals(seconds_since(start), 2);
}

std::string generator_buttons_row() {
    static const std::pair<const char*, const char*> generators[] = {
        {"生成下载首页", "Create_Index.Asp"},   {"生成更新软件", "Create_LateNew.Asp"},
        {"生成推荐软件", "Create_Commend.Asp"}, {"生成热门软件", "Create_HotSoft.Asp"},
        {"生成排行JS", "Create_HotTopJs.asp"},
    };
    std::string html = "<tr><td class=forumRow colspan=2 align=center>";
    for (const auto& [label, page] : generators)
        html += std::string("<input type=\"button\" value=\"") + label + "\" onclick=\"location.href='" + page +
                "'\" class=button> ";
    return html + "</td></tr>\r\n";
}

void write_progress_head(host::Response& response, const std::string& heading) {
    response.Write(heading +
                   "<table width=400 border=0 cellspacing=1 cellpadding=1><tr><td style=\"border:1px solid #999\">"
                   "<img src=\"images/bar9.gif\" width=0 height=16 id=img2 name=img2 align=absmiddle></td></tr>"
                   "<tr><td><span id=txt2 name=txt2>0</span>%<span id=txt3 name=txt3>0</span></td></tr></table>\r\n");
    response.Flush();
}

void refuse_request(host::Response& response, const std::string& message) {
    response.Write("<script>alert('" + message + "');history.go(-1)</script>");
    response.End();
}

std::pair<long, long> posted_id_range(const host::Request& request, host::Response& response) {
    auto posted = [&](const char* name) {
        const host::Variant v = request.Form(name);
        if (v.is_empty()) return std::optional<long>(0);
        return whole_number(v);
    };
    const auto start_id = posted("StartID"), end_id = posted("EndID");
    if (!start_id || !end_id) refuse_request(response, "对不起!开始ID和结束ID必须是数字，请重新输入。");
    if (*end_id < *start_id) refuse_request(response, "对不起!你输入的开始ID比结束ID大，请重新输入。");
    return {*start_id, *end_id};
}

}  // namespace orvane::publish
