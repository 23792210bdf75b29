/*
 * Builds the comment box and the comment form shown under a record page, reading shown comments
 * (isPass=1) from the table and record column named by the section's comment marks. comment_list
 * runs the statement made by comments_statement and asks shown_count for the full count only when
 * the page is full. comment_form reads both switches, comment_code_on and comments_wait, to decide
 * whether the check code field, its loading script and the approval note are added.
 */
#include "publish/comments.h"

#include "host/com_error.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/record_reader.h"

namespace orvane::publish {

namespace {

// Both sections escape a comment's name and text in the same way, so the static_asserts let one
// pair of constants serve the software and the article comment tables.
constexpr auto kName = escape::kind_of("OV_SoftEssay", "username");
constexpr auto kText = escape::kind_of("OV_SoftEssay", "content");
static_assert(kName == escape::kind_of("OV_ArticleEssay", "username"));
static_assert(kText == escape::kind_of("OV_ArticleEssay", "content"));

// Loads the check code picture of the form once, when the visitor starts
// to write: a static page read by many does not ask for a code each time.
constexpr const char* kCodeScript =
    "<script>function ovCommentCode(f,again){var i=f.querySelector('img[data-src]');"
    "if(i&&(again||!i.getAttribute('src')))i.setAttribute('src',i.getAttribute('data-src')+'?'+new Date().getTime());}"
    "</script>";

// Counts every shown comment of record `id` in the section's comment table, bound as a parameter;
// with no row returned the count is 0.
long shown_count(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section, long id) {
    const CommentMarks& c = section.comments;
    const host::Variant params[] = {host::Variant(id)};
    auto rs =
        open_keyset(connection, kernel,
                    std::string("select count(*) from ") + c.table + " where " + c.record + "=? and isPass=1", params);
    return rs->eof() ? 0 : rs->field(host::Variant(0L)).to_long();
}

}  // namespace

std::optional<host::Statement> comments_statement(const Section& section, long id, long rows) {
    // A zero or negative row count asks for no query at all, so comment_list then returns an empty
    // box.
    if (rows <= 0) return std::nullopt;
    const CommentMarks& c = section.comments;
    // Newest first by ID, so with `top rows` the list holds the latest comments only.
    return host::Statement{"select top " + std::to_string(rows) + " * from " + c.table + " where " + c.record +
                               "=? and isPass=1 order by ID desc",
                           {host::Variant(id)}};
}

std::string comment_list(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section, long id,
                         long rows, long length) {
    const auto statement = comments_statement(section, id, rows);
    if (!statement) return {};
    auto rs = open_keyset(connection, kernel, statement->sql, statement->params);
    std::string html;
    long listed = 0;
    // `listed` counts the rows written, which comment_list needs both to tell an empty record and
    // to decide whether a count query is needed.
    for (; !rs->eof(); rs->MoveNext(), ++listed)
        html += "用户名：" + escape::text(kName, text_field(*rs, "username")) + " 　参与时间：" +
                text_field(*rs, "postime") + "<BR>" + "　 · " +
                escape::text(kText, kernel.gotTopic(raw_field(*rs, "content"), length)) + "<BR>";
    // A record with no shown comment gets no box at all, not a count of zero.
    if (listed == 0) return {};
    // With rows 10 and 3 comments listed, fewer than asked came back, so 3 is the total and no
    // count query runs; with 10 listed there may be more, so the table is counted.
    const long total = listed < rows ? listed : shown_count(connection, kernel, section, id);
    return "<div class=\"essay-count\">共有 <b>" + std::to_string(total) + "</b> 条评论</div>" + html;
}

std::string comment_form(DownLoad_Cls& kernel, const Section& section, long id, const CommentDraft& draft,
                         bool code_now) {
    const std::string dir = host::html_encode(kernel.SetupDir);
    std::string html = "<form class=\"comment-form\" action=\"" + dir + "comment.asp\" method=\"post\">" +
                       "<input type=\"hidden\" name=\"" + section.comments.field + "\" value=\"" + std::to_string(id) +
                       "\">\r\n<p>昵称：<input type=\"text\" name=\"username\" size=\"20\" maxlength=\"" +
                       std::to_string(kCommentNameLength) + "\" value=\"" + host::html_encode(draft.name) +
                       "\"> <span class=\"comment-note\">可不填，最多 " + std::to_string(kCommentNameLength) +
                       " 个字</span></p>\r\n<p><textarea name=\"content\" rows=\"5\" maxlength=\"" +
                       std::to_string(kCommentTextLength) + "\" required placeholder=\"说说你的看法（最多 " +
                       std::to_string(kCommentTextLength) + " 个字）\"";
    const bool code = comment_code_on(kernel);
    // Without `code_now` the textarea's focus asks the script to load the check code picture, so a
    // page read but not answered never fetches one.
    if (code && !code_now) html += " onfocus=\"ovCommentCode(this.form)\"";
    html += ">" + host::html_encode(draft.text) + "</textarea></p>\r\n";
    if (code) {
        const std::string picture = dir + "Getcode.asp";
        html +=
            "<p>验证码：<input type=\"text\" name=\"code\" size=\"6\" maxlength=\"8\" autocomplete=\"off\" required";
        if (!code_now) html += " onfocus=\"ovCommentCode(this.form)\"";
        // The picture's address sits in data-src; src is set at once only for `code_now`, and a
        // click reloads it with the again flag, which the script's timestamp makes a new request.
        html +=
            "> <img data-src=\"" + picture + "\"" + (code_now ? " src=\"" + picture + "\"" : std::string()) +
            " alt=\"验证码\" title=\"看不清？点击换一张\" onclick=\"ovCommentCode(this.closest('form'),1)\"></p>\r\n";
    }
    html += std::string("<p><input type=\"submit\" value=\"发表评论\">") +
            (comments_wait(kernel) ? " <span class=\"comment-note\">评论经管理员审核后显示</span>" : "") +
            "</p>\r\n</form>";
    // The script is added only when a check code field uses it.
    if (code) html += kCodeScript;
    return html;
}

bool comments_wait(DownLoad_Cls& kernel) {
    std::string setting;
    // Reading the setting may fail; the string then stays empty, which is not "0", so comments
    // wait for approval.
    host::ignore_errors([&] { setting = host::trim(kernel.Setting(8)); });
    return setting != "0";
}

bool comment_code_on(DownLoad_Cls& kernel) {
    return kernel.Application()(kernel.app_name("OV_CommentCode")).text() != "0";
}

}  // namespace orvane::publish
