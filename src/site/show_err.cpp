// showerr.asp (and admin/showerr.asp): the notices the library sends
// visitors to: blocked address, closed site, and error messages.
#include <array>
#include <cctype>

#include "host/text.h"
#include "site/notice_page.h"
#include "site/site_page.h"

namespace site {

namespace {

// The markup the library's messages are made of; everything else in a
// message is shown as text, so a crafted link cannot bring its own markup.
constexpr std::array<std::string_view, 9> kMessageTags = {
    "<li>", "</li>", "<br>", "<font color=red>", "</font>", "<a href=login.asp class=meun target=_top>",
    "</a>", "<b>", "</b>",
};

std::size_t known_tag_at(std::string_view text, std::size_t pos) {
    for (auto tag : kMessageTags)
        if (text.size() - pos >= tag.size() && host::iequals(text.substr(pos, tag.size()), tag)) return tag.size();
    return 0;
}

// "&name;" or "&#123;": an entity the message may carry as it is.
bool entity_at(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') ++i;
    const std::size_t start = i;
    while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
    return i > start && i < text.size() && text[i] == ';';
}

std::string keep_message_tags(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = text[i] == '<' ? known_tag_at(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        switch (text[i]) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '&': out += entity_at(text, i) ? "&" : "&amp;"; break;
            default: out += text[i];
        }
        ++i;
    }
    return out;
}

}  // namespace

class ShowErr : public SitePage<ShowErr> {
public:
    explicit ShowErr(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "ShowErr"; }

    void Run() {
        const std::string action = host::lower(host::trim(Request()("action").text()));
        const std::string message = Request()("Message").text();
        if (action == "iplock") {
            write_notice(Response(), "访问受限",
                         "<li>您的IP地址已被本站限制访问。</li><li>如有疑问，请与网站管理员联系。</li>", home_link());
        } else if (action == "stop") {
            // The notice is the administrator's own markup.
            write_notice(Response(), "网站暂停访问", kernel->StopReadme, home_link());
        } else if (!message.empty()) {
            check->Error_Msg(keep_message_tags(message));
        } else {
            write_notice(Response(), "提示信息", "<li>没有需要显示的提示信息。</li>", home_link());
        }
    }

private:
    std::string home_link() const {
        return "<a href=\"" + host::html_encode(kernel->SetupDir.empty() ? "/" : kernel->SetupDir) + "\">返回首页</a>";
    }
};

void add_show_err(host::Registry& registry) { add_page<ShowErr>(registry, "ShowErr"); }

}  // namespace site
