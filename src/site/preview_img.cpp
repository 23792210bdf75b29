// PreviewImg.asp?SoftID=<softid>: the software's screenshot on a page of
// its own, opened from the detail page in a new window.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "site/notice_page.h"
#include "site/site_page.h"
#include "kernel/request_number.h"

namespace site {

namespace {

// Name and version are escaped as one value of SoftName's kind, since the title joins both.
constexpr auto kName = orvane::escape::kind_of("OV_SoftInfo", "SoftName");  // name and version alike

}  // namespace

class PreviewImg : public SitePage<PreviewImg> {
public:
    explicit PreviewImg(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "PreviewImg"; }

    void Run() {
        // A missing or non-numeric SoftID reads as 0 and gets the notice; only a positive whole
        // number reaches the query, which is built from its decimal text.
        const long id = orvane::whole_value(Request()("SoftID")).value_or(0);
        if (id <= 0) return notice("没有指定要查看的软件。");
        // The isLock = 0 condition keeps locked records out, so they answer the same way as a
        // deleted one.
        auto rs = kernel->Execute("select SoftName, SoftVer, PreviewImg from OV_SoftInfo where isLock = 0 and softid = " +
                                  std::to_string(id));
        if (!rs->is_open() || rs->eof()) return notice("找不到这个软件，它可能已被删除。");
        // Trimming the joined text drops the separating space when the version is empty.
        const std::string title = host::trim(rs->field(host::Variant("SoftName")).text() + " " +
                                             rs->field(host::Variant("SoftVer")).text());
        const std::string image = host::trim(rs->field(host::Variant("PreviewImg")).text());
        // Only an address that may be linked is shown (no "javascript:", "data:").
        const std::string src = orvane::escape::url(image);
        if (src.empty()) return notice("这个软件还没有预览图片。");
        // The title is escaped as text for the heading and as an attribute for alt, and the image
        // address has already gone through escape::url.
        write_notice(Response(), orvane::escape::text(kName, title) + " - 界面预览",
                     "<div align=center><img src=\"" + src + "\" border=0 alt=\"" +
                         orvane::escape::attr(kName, title) + "\"></div>",
                     "<a href=javascript:window.close()>关闭窗口</a>");
    }

private:
    // Each refusal shares the fixed heading and the close-window footer, with the message as a
    // single list item.
    void notice(const std::string& message) {
        write_notice(Response(), "界面预览", "<li>" + message + "</li>",
                     "<a href=javascript:window.close()>关闭窗口</a>");
    }
};

// Makes the page known to the registry under the name PreviewImg.
void add_preview_img(host::Registry& registry) { add_page<PreviewImg>(registry, "PreviewImg"); }

}  // namespace site
