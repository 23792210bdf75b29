// comment.asp: a visitor's comment on a published software record
// (softid) or article (articleid), posted from the form under its page
// (username, content, code). The comment is stored, shown at once or after
// an administrator's approval as the site says, and the visitor gets a short
// page saying which, with the way back to the record. A refused post shows
// why, with the form and what was typed in it.
#include <string>

#include "admin/kit/changes.h"
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "publish/comments.h"
#include "publish/page_frame.h"
#include "site/address_quota.h"
#include "site/forgery_guard.h"
#include "site/site_page.h"

namespace site {

namespace {

namespace publish = orvane::publish;
namespace escape = orvane::escape;
using host::Variant;

// One comment per address per 30 seconds, 30 a day.
struct CommentQuota : AddressQuota {
    CommentQuota() : AddressQuota({std::chrono::seconds(30), 30, 100000}) {}
};

// The record a post names: the section of its field, and its id.
struct Target {
    const publish::Section* section = nullptr;
    long id = 0;
};

// What the page found of the record.
struct Commented {
    long category = 0;
    std::string title;
    bool published = false;
};

// The typed text: line breaks kept as "\n", other control characters dropped.
std::string typed_text(const std::string& raw) {
    // For example, "\t hi\x01\n" becomes " hi" after the loop, then "hi" once the ends are
    // trimmed.
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw)
        if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) out += c == '\t' ? ' ' : c;
    // Only spaces and line breaks at the two ends are trimmed; those inside stay.
    const auto first = out.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \n") - first + 1);
}

}  // namespace

class Comment : public SitePage<Comment> {
public:
    explicit Comment(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {
        if (!bound()) return;
        // Template loading errors are ignored, so the page can still answer.
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "Comment"; }

    void Run() {
        target_ = target();
        if (!target_.section) return answer("没有指定要评论的软件或文章。", false);
        record_ = find_record();
        if (!record_) return answer(std::string("找不到这个") + noun() + "，它可能已被删除。", false);
        if (!record_->published) return answer(std::string("这个") + noun() + "已不再发布，不能发表评论。", false);
        draft_ = {host::replace_all(typed_text(Request().Form("username").text()), "\n", " "),
                  typed_text(Request().Form("content").text())};
        // A request that is not a POST only shows the form, prefilled with anything sent, and
        // stores nothing.
        if (!host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST")) return answer("", true);
        // The same-site check comes before refused(), so a post from another site uses neither the
        // quota nor the session's check code.
        if (!from_own_pages(Request())) return answer("此评论来自其他网站的页面，已被拒绝。", false);
        if (const std::string refusal = refused(); !refusal.empty()) return answer(refusal, true);
        store();
    }

private:
    Target target() {
        // The first section whose field is non-empty decides. For example, "softid=abc" gives id 0
        // and so an empty Target, even when an article id is also sent.
        for (const publish::Section* s : {&publish::kSoftware, &publish::kArticles}) {
            const std::string value = host::trim(Request()(s->comments.field).text());
            if (value.empty()) continue;
            const long id = orvane::whole_value(Variant(value)).value_or(0);
            return id > 0 ? Target{s, id} : Target{};
        }
        return {};
    }

    const char* noun() const { return target_.section->noun; }
    const publish::CommentMarks& marks() const { return target_.section->comments; }

    host::Connection& connection() {
        auto c = Conn.as<host::Connection>();
        // Raises ObjectRequired when Conn holds no connection.
        if (!c) host::err::raise(host::err::ObjectRequired, "no database connection");
        return *c;
    }

    std::optional<Commented> find_record() {
        const publish::Section& s = *target_.section;
        const Variant params[] = {Variant(target_.id)};
        // Selects category, title, version (or '' when the section has no version column) and
        // isLock. The record counts as published only when isLock is 0.
        auto rs = connection().Execute(std::string("select ") + s.record_category + ", " + s.record_title + ", " +
                                           (*s.record_version ? s.record_version : "''") + ", isLock from " +
                                           s.records + " where " + s.record_id + " = ?",
                                       params);
        if (!rs->is_open() || rs->eof()) return std::nullopt;
        Commented c;
        c.category = orvane::whole_value(rs->field(Variant(0L))).value_or(0);
        c.title =
            host::trim(host::trim(rs->field(Variant(1L)).text()) + " " + host::trim(rs->field(Variant(2L)).text()));
        c.published = rs->field(Variant(3L)).to_long() == 0;
        return c;
    }

    // Why the post is refused ("" when it may be stored).
    std::string refused() {
        auto& quota = Application().store().shared<CommentQuota>();
        const std::string address = kernel->GetUserip;
        if (const auto verdict = quota.check(address); verdict != AddressQuota::Verdict::Allowed)
            return too_often(verdict);
        if (draft_.text.empty()) return "请填写评论内容。";
        if (host::char_count(draft_.text) > publish::kCommentTextLength)
            return "评论内容不能超过 " + std::to_string(publish::kCommentTextLength) + " 个字，请删减后再提交。";
        if (host::char_count(draft_.name) > publish::kCommentNameLength)
            return "昵称不能超过 " + std::to_string(publish::kCommentNameLength) + " 个字。";
        if (publish::comment_code_on(*kernel) && !code_matches()) return "验证码错误，请重新输入。";
        // The duplicate test compares the filtered text, the same text that store() inserts.
        if (duplicate(address)) return std::string("您已经对这个") + noun() + "发表过相同的评论。";
        if (const auto verdict = quota.take(address); verdict != AddressQuota::Verdict::Allowed)
            return too_often(verdict);
        return {};
    }

    static std::string too_often(AddressQuota::Verdict verdict) {
        return verdict == AddressQuota::Verdict::TooSoon ? "发表评论太频繁了，请 30 秒后再试。"
                                                         : "您今天发表的评论已经很多了，请明天再来。";
    }

    // The form's check code against the one the picture showed; a code is good once.
    bool code_matches() {
        const std::string shown = Session()("GetCode").text();
        // The session code is cleared before comparing, so each picture's code gets one try. An
        // empty stored code never matches, because the typed code must be non-empty.
        Session().set("GetCode", Variant());
        const std::string typed = host::trim(Request().Form("code").text());
        return !typed.empty() && typed == shown;
    }

    // The text as it is stored: the site's filtered words replaced.
    std::string stored_text() const { return kernel->ChkBadWords(Variant(draft_.text)).text(); }

    bool duplicate(const std::string& address) {
        const Variant params[] = {Variant(target_.id), Variant(address), Variant(stored_text())};
        auto rs = connection().Execute(std::string("select count(*) from ") + marks().table + " where " +
                                           marks().record + " = ? and ip = ? and content = ?",
                                       params);
        return !rs->eof() && rs->field(Variant(0L)).to_long() > 0;
    }

    void store() {
        // A comment that waits for approval is stored with isPass 0. Otherwise it is stored with
        // isPass 1 and the record's page is marked to be written again.
        const bool waits = publish::comments_wait(*kernel);
        std::string name = kernel->ChkBadWords(Variant(draft_.name)).text();
        // A name that is empty after filtering is stored as "游客".
        if (name.empty()) name = "游客";
        const Variant params[] = {Variant(target_.id),    Variant(name),
                                  kernel->NowTime,        Variant(stored_text()),
                                  Variant(waits ? 0 : 1), Variant(std::string(kernel->GetUserip))};
        connection().Execute(std::string("insert into ") + marks().table + " (" + marks().record +
                                 ", username, postime, content, isPass, ip) values (?, ?, ?, ?, ?, ?)",
                             params);
        if (!waits) orvane::kit::mark_record_page(*kernel, *target_.section, target_.id);
        std::string message = "<p class=\"comment-done\">";
        if (waits)
            message += "谢谢！您的评论已经提交，经管理员审核后显示。";
        else if (publish::static_mode(*kernel))
            message += "谢谢！您的评论已经发表，页面更新后即可看到。";
        else
            message += "谢谢！您的评论已经发表。";
        write_page(message + "</p>" + back_link());
    }

    // The answer to a post that was not stored; with `form`, the form again
    // with what was typed.
    void answer(const std::string& refusal, bool form) {
        std::string body;
        if (!refusal.empty()) body = "<p class=\"comment-refused\"><font color=red>" + refusal + "</font></p>";
        // The form is shown only once the record was found, since back_link needs its category and
        // title; otherwise the visitor gets a link to the home page.
        if (form && record_) {
            body += publish::comment_form(*kernel, *target_.section, target_.id, draft_, true);
            body += back_link();
        } else {
            body += "<p><a href=\"" + host::html_encode(kernel->SetupDir) + "\">返回网站首页</a></p>";
        }
        write_page(body);
    }

    std::string back_link() {
        const publish::Section& s = *target_.section;
        return "<p>返回：<a href=\"" + publish::Links(*kernel).record(s, record_->category, target_.id) + "\">" +
               escape::text(s.title_kind, record_->title) + "</a></p>";
    }

    void write_page(const std::string& body) {
        // answer() can run before a target is known, so the heading falls back to a fixed title.
        const std::string heading = target_.section ? marks().heading : "发表评论";
        Response().Write(publish::framed_page(
            *kernel, Server(),
            "<div class=\"box comment-answer\"><h3>" + heading + "</h3><div class=\"body\">" + body + "</div></div>",
            "发表评论", "发表评论"));
    }

    Target target_;
    std::optional<Commented> record_;
    publish::CommentDraft draft_;
};

void add_comment(host::Registry& registry) { add_page<Comment>(registry, "Comment"); }

}  // namespace site
