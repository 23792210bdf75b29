// Create_Article: rendering one article page, and "Article.asp", the page
// in dynamic mode. The boxes of the page are in create_article_boxes.cpp.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/create_article.h"
#include "publish/comments.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::raw_field;
using publish::text_field;

namespace {

using escape::kind_of;
constexpr auto kTitle = kind_of("OV_Article", "title");

// The page text ends with slot 3 twice when that slot is not empty: once as
// the last part of the body and once as the foot.
constexpr int kLastBodySlot = 3, kFootSlot = 3;

}  // namespace

// The placeholders in the order they are replaced; each value is built only
// when its placeholder is in the page. A placeholder inside an earlier value
// (say "{$Writer}" inside the content) is replaced by the later step too.
struct Create_Article::Placeholder {
    const char* name;
    std::string (*value)(Create_Article& self, const Record& rec);
    // The statement the value runs for an article, asked for ahead with the article's own.
    std::optional<host::Statement> (*reads)(Create_Article& self, long id) = nullptr;
};

std::span<const Create_Article::Placeholder> Create_Article::placeholders() {
    using Self = Create_Article;
    constexpr auto neighbours_read = [](Self&, long id) -> std::optional<host::Statement> {
        return neighbours_statement(id);
    };
    static const Placeholder table[] = {
        {"{$TopMeun}",
         [](Self& s, const Record&) { return s.kernel->mainset(publish::static_mode(*s.kernel) ? 9 : 10); }},
        {"{$Width}", [](Self& s, const Record&) { return s.kernel->mainset(0); }},
        {"{$FootMeun}", [](Self& s, const Record&) { return s.kernel->mainset(11); }},
        {"{$NavMenu}", [](Self& s, const Record&) { return s.kernel->ClassMenu.text(); }},
        {"{$Style_CSS}", [](Self& s, const Record&) { return publish::style_css(*s.kernel); }},
        {"{$NowStats}", [](Self&, const Record& r) { return r.breadcrumb; }},
        {"{$Title}", [](Self&, const Record& r) { return r.title_html; }},
        {"{$ClassID}", [](Self&, const Record& r) { return std::to_string(r.classid); }},
        {"{$ArticleID}", [](Self&, const Record& r) { return std::to_string(r.id); }},
        {"{$Topic}", [](Self&, const Record& r) { return r.title_html; }},
        {"{$Content}", [](Self&, const Record& r) { return r.content; }},
        {"{$InfoTime}", [](Self&, const Record& r) { return r.info_time; }},
        {"{$AllHits}", [](Self&, const Record& r) { return r.hits; }},
        {"{$Writer}", [](Self&, const Record& r) { return r.writer; }},
        {"{$Source}", [](Self&, const Record& r) { return r.source; }},
        {"{$HotArticle}", [](Self& s, const Record&) { return s.HotArticleBox(); }},
        {"{$KeyArticle}", [](Self& s, const Record& r) { return s.KeyArticleBox(r.title, r.id); }},
        {"{$FormerArticle}", [](Self& s, const Record& r) { return s.FormerArticleLink(r.id); }, neighbours_read},
        {"{$NextArticle}", [](Self& s, const Record& r) { return s.NextArticleLink(r.id); }, neighbours_read},
        {"{$ArticleEssay}", [](Self& s, const Record& r) { return s.ArticleEssayList(r.id); },
         [](Self& s, long id) { return s.comments_statement(id); }},
        {"{$CommentForm}",
         [](Self& s, const Record& r) { return publish::comment_form(*s.kernel, publish::kArticles, r.id); }},
    };
    return table;
}

Variant Create_Article::CreateArticle(const Variant& ArticleID) {
    outcome_ = Outcome::BadId;
    if (!host::trim(ArticleID.text()).empty() && !ArticleID.is_numeric()) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    const auto id = whole_value(ArticleID);
    if (!id) return {};  // empty or a fraction: there is no such article

    const long article = *id;
    const std::string skeleton = publish::assemble_skeleton(*kernel, kLastBodySlot, kFootSlot);
    const host::Statement record = {"select * from OV_Article where isLock=0 and id = ?", {Variant(article)}};
    publish::read_ahead(Conn, publish::reads_of(record, skeleton, placeholders(), *this, article));

    std::shared_ptr<host::Recordset> rs;
    ignore_errors([&] { rs = publish::open_keyset(Conn, *kernel, record.sql, record.params); });
    if (!rs || !rs->is_open() || rs->eof()) {
        if (rs && rs->is_open()) outcome_ = Outcome::Hidden;
        if (!in_batch_) Response().Write("<p align=center>还没有找到相关文章！</p>");
        return {};
    }

    Record rec;
    rec.id = *id;
    rec.title = text_field(*rs, "Title");
    rec.title_html = escape::text(kTitle, rec.title);
    rec.content = escape::text(kind_of("OV_Article", "content"), text_field(*rs, "Content"));
    rec.info_time = text_field(*rs, "InfoTime");
    rec.hits = text_field(*rs, "Hits");
    rec.writer = escape::text(kind_of("OV_Article", "Writer"), text_field(*rs, "Writer"));
    rec.source = escape::text(kind_of("OV_Article", "Source"), text_field(*rs, "Source"));
    const long record_classid = long_field(*rs, "classid");
    ignore_errors([&] { rs->Close(); });

    const auto category = publish::read_category(Conn, *kernel, publish::kArticles, record_classid);
    if (!category) {
        outcome_ = Outcome::NoCategory;
        if (!in_batch_) Response().Write("Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!");
        return {};
    }
    rec.classid = category->id;
    CreateCatalogFolder(category->id);
    const std::string home = publish::static_mode(*kernel) ? "Article/index.html" : "Article_Index.asp";
    rec.breadcrumb = "<A HREF='" + kernel->SetupDir + home + "'>" + publish::slot([&] { return kernel->TempSet(7); }) +
                     "</A>→" + ClassPathLinks(*category) + "→" + rec.title_html;

    if (!ads_) ads_.emplace(*kernel, Server(), kAdColumn);
    const std::string page = fill_placeholders(skeleton, rec);
    if (publish::static_mode(*kernel)) {
        outcome_ = WriteArticleFile(rec.classid, rec.id, page) ? Outcome::Written : Outcome::NotWritten;
        return {};
    }
    outcome_ = Outcome::Written;
    return Variant(page);
}

std::string Create_Article::fill_placeholders(std::string page, const Record& rec) {
    // The advertisement slots come last.
    return ads_->fill(publish::fill_in_order(std::move(page), placeholders(), *this, rec));
}

// Each category's folder is looked at once per run, and what an
// interrupted write left there is removed.
void Create_Article::CreateCatalogFolder(long classid) {
    if (!publish::static_mode(*kernel) || !folders_made_.insert(classid).second) return;
    const std::string folder = kernel->SetupDir + publish::record_folder(publish::kArticles, classid);
    kernel->CreateNewFolder(folder);
    kernel->remove_stale_temp_files(folder + "/");
}

// Whether the whole page reached its file.
bool Create_Article::WriteArticleFile(long classid, long id, const std::string& page) {
    const std::string file = kernel->SetupDir + publish::record_file(publish::kArticles, classid, id);
    if (kernel->write_text_file(file, page)) return true;
    unwritten_file_ = file;
    return false;
}

// ---- the dynamic page ------------------------------------------------------

void Create_Article::GetArticle() {
    if (publish::static_mode(*kernel)) {
        Response().Redirect(kernel->SetupDir + publish::slot([&] { return kernel->Setting(6); }));
        return;
    }
    const Variant id = Request()("id");
    const std::string text = host::trim(id.text());
    if (!text.empty() && !id.is_numeric()) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    const auto article_id = whole_value(id);
    if (text.empty() || !article_id || *article_id == 0) {
        Response().Write("<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。");
        Response().End();
    }
    Response().Write(CreateArticle(Variant(*article_id)).text());
}

}  // namespace orvane
