/*
 * Builds the HTML that the administrator's generator pages share and holds the two report pages a
 * run writes into. A run reports through RunReport. ProgressPage streams a bar, item lines and
 * refresh tags while the run works. OneRequestPage only counts the files that failed, and at end()
 * chooses between the success box and an error box. FileWrites sits between a generator and the
 * kernel's file writing and turns each failed write into a not_written call on the report it was
 * given. The refusal helpers tell the report first and then write the refusal; refuse_request also
 * ends the response.
 */
#include "publish/generator_page.h"

#include <optional>
#include <span>
#include <utility>

#include "host/file_io.h"
#include "host/server.h"
#include "host/text.h"
#include "kernel/check.h"
#include "kernel/download_cls.h"
#include "kernel/form_token.h"
#include "publish/page_frame.h"

namespace orvane::publish {

const char* const kNextGenerator = "Create_Sorting.Asp";
const char* const kDynamicModeRefusal =
    "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。";
const char* const kGenerateSubmit = " <input type=\"submit\" name=\"Submit\" value=\"生成HTML页\" class=button>";

namespace {

// The generators the start pages link to. Those marked `runs_when_opened`
// have no start page: opening them generates.
struct GeneratorLink {
    const char* label;
    // The generator's file name; it goes into the button's address and is compared, ignoring case,
    // with the last path segment of a referrer.
    const char* page;
    bool runs_when_opened;
};
// starts_a_generator also searches both tables, so a generator added here with runs_when_opened
// set is never offered as a back link.
constexpr GeneratorLink kGeneratorLinks[] = {
    {"生成下载首页", "Create_Index.Asp", true},   {"生成更新软件", "Create_LateNew.Asp", true},
    {"生成推荐软件", "Create_Commend.Asp", true}, {"生成热门软件", "Create_HotSoft.Asp", true},
    {"生成排行JS", "Create_HotTopJs.asp", false},
};

// The article section's generators the article start page links to.
constexpr GeneratorLink kArticleGeneratorLinks[] = {
    {"生成文章首页", "Create_ArticleIndex.Asp", true},
    {"生成热门文章", "Create_HotArticle.Asp", true},
    {"生成更新文章", "Create_NewArticle.Asp", true},
    {"生成排行JS", "Create_HotTopJs.asp", false},
};

// One button per link, in table order; each onclick moves to the address form_token::in_address
// builds from the session and the page.
std::string buttons_row(host::Session& session, std::span<const GeneratorLink> links) {
    std::string html = "<tr><td class=forumRow colspan=2 align=center>";
    for (const auto& g : links)
        html += std::string("<input type=\"button\" value=\"") + g.label + "\" onclick=\"location.href='" +
                form_token::in_address(session, g.page) + "'\" class=button> ";
    return html + "</td></tr>\r\n";
}

// Whether following `address` would generate: a generator without start
// page, or any page asked to act ("action=").
bool starts_a_generator(const std::string& address) {
    // Drops the query and keeps what follows the last '/'. With no '/', find_last_of gives npos,
    // npos + 1 wraps to 0, and the whole path is kept. Example: "/admin/create_index.asp?x=1"
    // gives "create_index.asp", which matches Create_Index.Asp.
    const std::string path = address.substr(0, address.find('?'));
    const std::string page = path.substr(path.find_last_of('/') + 1);
    for (std::span<const GeneratorLink> links : {std::span<const GeneratorLink>(kGeneratorLinks),
                                                 std::span<const GeneratorLink>(kArticleGeneratorLinks)})
        for (const auto& g : links)
            if (g.runs_when_opened && host::iequals(page, g.page)) return true;
    // The search covers the whole lowered address, path included, so "Action=" in any letter case
    // counts.
    return host::lower(address).find("action=") != std::string::npos;
}

// The referrer, unless following it would generate again.
std::string safe_back_address(const host::Request& request, const std::string& next) {
    const std::string referrer = request.ServerVariables("HTTP_REFERER");
    // An empty referrer also falls back to `next`.
    return referrer.empty() || starts_a_generator(referrer) ? next : referrer;
}

}  // namespace

std::string form_row(host::Session& session, const std::string& action, const std::string& label,
                     const std::string& fields) {
    // `action`, `label` and `fields` go in as given; only the token field is added, after the
    // caller's fields.
    return "<form method=\"post\" action=\"" + action + "\"><tr><td class=forumRow width=\"25%\" align=right><b>" +
           label + "</b></td><td class=forumRow>" + fields + form_token::hidden_field(session) +
           "</td></tr></form>\r\n";
}

std::string run_seconds(const host::Variant& D) {
    double start = 0;
    // A numeric Variant whose conversion still throws leaves start at 0.
    if (D.is_numeric()) host::ignore_errors([&] { start = D.to_double(); });
    return fixed_decimals(seconds_since(start), 2);
}

std::string generator_buttons_row(host::Session& session) { return buttons_row(session, kGeneratorLinks); }

std::string article_generator_buttons_row(host::Session& session) {
    return buttons_row(session, kArticleGeneratorLinks);
}

void write_progress_head(host::Response& response, const std::string& heading) {
    response.Write(heading +
                   "<table width=400 border=0 cellspacing=1 cellpadding=1><tr><td style=\"border:1px solid #999\">"
                   "<img src=\"images/bar9.gif\" width=0 height=16 id=img2 name=img2 align=absmiddle></td></tr>"
                   "<tr><td><span id=txt2 name=txt2>0</span>%<span id=txt3 name=txt3></span></td></tr></table>\r\n");
    response.Flush();
}

std::string progress_step(long k, long n, const std::string& label, int decimals, const std::string& noun) {
    if (n < k) n = k;  // a total that shrank under the run never shows more than all
    // Example: k = 3 and n = 12 give a share of 0.25, a bar 100 of 400 pixels wide and 25 percent
    // at `decimals` places. k = 5 over n = 3 shows 5 of 5 at 100. n = 0 with k = 0 shows a full
    // bar.
    const double share = n > 0 ? static_cast<double>(k) / static_cast<double>(n) : 1.0;
    return "<script>img2.width=" + std::to_string(static_cast<long>(share * 400)) + ";txt2.innerHTML=\"" + label +
           fixed_decimals(share * 100, decimals) + "\";txt3.innerHTML=\"　　共有" + noun + " <B><font color=RED>" +
           std::to_string(n) + "</font></B> 个 　正在生成第 " + std::to_string(k) + " 个\";img2.title=\"(" +
           std::to_string(k) + ")\";</script>\r\n";
}

std::string progress_end(long n) {
    return "<script>img2.width=400;txt2.innerHTML=\"100\";txt3.innerHTML=\"　　处理完毕，共 " + std::to_string(n) +
           " 个\";</script>\r\n";
}

std::string progress_row(const std::string& width, const std::string& cell) {
    return "<table cellpadding=0 cellspacing=0 border=0 width='" + width + "' align=center><tr><td class=forumrow>" +
           cell + "</td></tr></table>\r\n";
}

std::string unwritten_line(const std::string& file) {
    return progress_row("90%", "　  <font color=red>文件 [" + host::html_encode(file) +
                                   "] 没有写入，请检查网站目录的写入权限和磁盘空间。</font>");
}

std::string unwritten_note(const host::Variant& count) {
    const auto n = whole_value(count);
    if (!n || *n <= 0) return {};
    return ",<font color=\"#FF0000\">" + std::to_string(*n) + "</font>个没有写入";
}

// ---- the progress page -----------------------------------------------------

void ProgressPage::step(long k) {
    // Flushing after each step lets the browser move the bar while the run is still working.
    response_.Write(progress_step(k, total_, look_.label, look_.decimals, look_.noun));
    response_.Flush();
}

void ProgressPage::item(Outcome outcome, const std::string& name) {
    // An empty line from the look's callback means the item shows nothing and nothing is flushed.
    const std::string line = look_.line(outcome, name);
    if (line.empty()) return;
    response_.Write(line);
    response_.Flush();
}

// Not flushed here; the line reaches the browser with the next flush.
void ProgressPage::not_written(const std::string& file) { response_.Write(unwritten_line(file)); }

// Every value in the addresses is URL-encoded or a number, so they need no
// further escaping inside the attribute.
void ProgressPage::next_request(const std::string& address) {
    // The browser loads the next request after one second.
    response_.Write("<meta http-equiv=\"refresh\" content=\"1;url=" + address + "\">\r\n");
}

void ProgressPage::end(long items, const std::string& result_address) {
    // The bar is set to full whatever the last step showed; the result page follows after the
    // look's end_delay seconds.
    response_.Write(progress_end(items));
    response_.Write(std::string("<meta http-equiv=\"refresh\" content=\"") + look_.end_delay + ";url=" +
                    result_address + "\">\r\n");
}

void ProgressPage::nothing_to_do(const std::string& address) {
    // Unlike the other refreshes, this one HTML-encodes the address and moves at once.
    response_.Write("<meta http-equiv=\"refresh\" content=\"0;URL=" + host::html_encode(address) + "\">");
}

// ---- the one-request page --------------------------------------------------

void OneRequestPage::not_written(const std::string& file) {
    // This count alone decides which box end() shows.
    ++failed_;
    response_.Write(unwritten_line(file));
}

void OneRequestPage::end(long, const std::string& result_address) {
    // Both outcomes use this address: the success box's back link and the error box's link.
    const std::string back = safe_back_address(request_, result_address);
    if (failed_ == 0) {
        // The success box gets the back address, while the automatic move two seconds later goes
        // to result_address itself.
        check_.Succeed_Msg(message_, back);
        response_.Write("<meta http-equiv=\"refresh\" content=\"2;url=" + result_address + "\">\r\n");
        return;
    }
    // With failures there is no refresh, so the browser stays on the list of unwritten files
    // written above this box.
    response_.Write("<BR><table align=\"center\" border=\"0\" cellpadding=\"5\" cellspacing=\"1\" class=\"tableBorder1\">\r\n"
                    "    <tr><th>错误提示信息!</th></tr>\r\n"
                    "  <tr><td width=100% height=45 class=forumRow>生成没有完成：<font color=red>" +
                    std::to_string(failed_) +
                    "</font> 个文件没有写入，请检查网站目录的写入权限和磁盘空间。</td></tr>\r\n"
                    "  <tr><td align=center height=25 class=forumRowHighlight><a href='" + host::html_encode(back) +
                    "'>返回上一页...</a></td></tr>\r\n </table><BR>\r\n");
}

bool FileWrites::write(const std::string& path, const std::string& text) {
    // The failure is passed to the report before false is returned, so the caller need not report
    // it again.
    if (kernel_.write_text_file(path, text)) return true;
    report_.not_written(path);
    return false;
}

bool FileWrites::write_bytes(const std::string& path, const std::string& bytes) {
    // Only a zero result from ignore_errors counts as written; an error while opening, writing or
    // committing makes the file unwritten.
    const bool written = host::ignore_errors([&] {
                             // MapPath turns the site-relative path into the server's file path.
                             host::AtomicFileWriter out(kernel_.Server().MapPath(path), true);
                             out.write(bytes);
                             out.commit();
                         }) == 0;
    if (!written) report_.not_written(path);
    return written;
}

void remove_pages_from(DownLoad_Cls& kernel, long first, const std::function<std::string(long)>& path) {
    // The loop has no body: the condition removes page k and stops at the first one remove_file
    // cannot remove. Example: first = 4 with pages 4 to 6 on disk removes 4, 5 and 6 and stops at
    // 7.
    for (long k = first; kernel.remove_file(path(k)); ++k) {
    }
}

void refuse_dynamic_mode(Check& check, RunReport& report) {
    // The report hears of the refusal before the error box is written.
    report.refused(kDynamicModeRefusal);
    check.Error_Msg(kDynamicModeRefusal);
}

void refuse_request(RunReport& report, host::Response& response, const std::string& message) {
    report.refused(message);
    // history.go(-1) takes the browser back to the form; End stops the response, so this call
    // never returns.
    response.Write("<script>alert('" + message + "');history.go(-1)</script>");
    response.End();
}

std::pair<long, long> posted_id_range(RunReport& report, const host::Request& request, host::Response& response) {
    // An empty field counts as 0; otherwise whole_value yields nothing for a value that is not a
    // whole number.
    auto posted = [&](const char* name) {
        const host::Variant v = request.Form(name);
        if (v.is_empty()) return std::optional<long>(0);
        return whole_value(v);
    };
    const auto start_id = posted("StartID"), end_id = posted("EndID");
    // refuse_request does not return, so the dereferences below run only when both values are
    // present.
    if (!start_id || !end_id) refuse_request(report, response, "对不起!开始ID和结束ID必须是数字，请重新输入。");
    // Equal ids pass: StartID = EndID = 7 gives the range {7, 7}.
    if (*end_id < *start_id) refuse_request(report, response, "对不起!你输入的开始ID比结束ID大，请重新输入。");
    return {*start_id, *end_id};
}

}  // namespace orvane::publish
