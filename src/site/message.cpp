// message.asp?id=<id>: one site announcement in a small window of its own,
// opened from the announcement blocks of the home pages. Title and text are
// stored encoded by the back end: their character references and line
// breaks are kept, anything else that looks like markup is escaped.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "site/notice_page.h"
#include "site/site_page.h"
#include "kernel/request_number.h"

namespace site {

class Message : public SitePage<Message> {
public:
    explicit Message(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "Message"; }

    void Run() {
        const long id = orvane::whole_value(Request()("id")).value_or(0);
        if (id <= 0) return notice("没有指定要查看的公告。");
        auto rs = kernel->Execute("select title, content, writer, postime from OV_Message where id = " +
                                  std::to_string(id));
        if (!rs->is_open() || rs->eof()) return notice("找不到这条公告，它可能已被删除。");
        using orvane::escape::kind_of;
        auto field = [&](const char* name) { return rs->field(host::Variant(name)).text(); };
        const std::string writer = orvane::escape::text(kind_of("OV_Message", "writer"), host::trim(field("writer")));
        write_notice(Response(), orvane::escape::text(kind_of("OV_Message", "title"), field("title")),
                     "<div>" + orvane::escape::text(kind_of("OV_Message", "content"), field("content")) +
                         "</div><div align=right style=\"color:#999\">" +
                         (writer.empty() ? "" : writer + " ") + field("postime") + "</div>",
                     kClose);
    }

private:
    static constexpr const char* kClose = "<a href=javascript:window.close()>关闭窗口</a>";
    void notice(const std::string& message) { write_notice(Response(), "网站公告", "<li>" + message + "</li>", kClose); }
};

void add_message(host::Registry& registry) { add_page<Message>(registry, "Message"); }

}  // namespace site
