// Create_Article: the boxes of an article page: the category path, the hot
// and the related articles, the previous and the next article, and the
// newest reader comments. The recycle bin shows in none of them.
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/create_article.h"
#include "publish/comments.h"
#include "publish/content_cache.h"
#include "publish/record_reader.h"
#include "publish/related_box.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::raw_field;
using publish::text_field;

namespace {

using escape::kind_of;
constexpr auto kTitle = kind_of("OV_Article", "title");

// Counts and lengths for a template slot that holds no positive whole number.
constexpr long kRelatedRows = 8, kRelatedLength = 30, kHotRows = 10, kHotLength = 30, kEssayRows = 8,
               kEssayLength = 80;

}  // namespace

// The article home, the category's ancestors and the category itself.
std::string Create_Article::ClassPathLinks(const publish::CategoryRow& category) {
    const publish::Links links(*kernel);
    return publish::category_path(Conn, *kernel, publish::kArticles, category,
                                  [&](long id) { return links.listing(id); });
}

// The most read articles; the same on every page, so a run builds it once
// (and the public page keeps it briefly: it shows hits and today marks).
std::string Create_Article::HotArticleBox() {
    if (!hot_box_)
        hot_box_ = *publish::kept<std::string>(*kernel, "HotArticles_" + kernel->skinid.text(),
                                              [&] { return make_hot_box(); }, publish::Keep::Briefly);
    return *hot_box_;
}

std::string Create_Article::make_hot_box() {
    const long count = positive_count(publish::slot([&] { return kernel->TempSet(4); }), kHotRows);
    const long length = positive_count(publish::slot([&] { return kernel->TempSet(5); }), kHotLength);
    const std::string row = publish::slot([&] { return kernel->TempSet(6); });
    const publish::Links links(*kernel);
    std::string html;
    bool any = false;
    ignore_errors([&] {
        auto rs = publish::open_keyset(Conn, *kernel,
                                       "select Top " + std::to_string(count) +
                                           " id,classid,Title, ClassName,InfoTime,Hits from OV_Article where isLock = "
                                           "0 order by Hits desc, InfoTime desc, id desc");
        for (; !rs->eof(); rs->MoveNext()) {
            any = true;
            const std::string title = text_field(*rs, "Title");
            const Variant time = raw_field(*rs, "InfoTime");
            const std::string link = "<A HREF='" + links.article(long_field(*rs, "classid"), long_field(*rs, "id")) +
                                     "' title='" + escape::attr(kTitle, title) + "' class='TableLink' target=_blank>" +
                                     escape::text(kTitle, kernel->gotTopic(Variant(title), length)) + "</A>";
            html += row;
            html = host::replace_all(html, "{$HotTopic}", link);
            html = host::replace_all(html, "{$InfoTime}", publish::date_mark(time, publish::month_day(time)));
            html = host::replace_all(html, "{$ArticleHits}", text_field(*rs, "Hits"));
        }
    });
    return any ? html : "还没有热门文章!";
}

// Published articles whose title holds the first four characters of this
// one's, leaving this one out.
std::string Create_Article::KeyArticleBox(const std::string& title, long id) {
    publish::RelatedQuery q;
    q.title = title;
    q.count = positive_count(publish::slot([&] { return kernel->TempSet(0); }), kRelatedRows);
    q.length = positive_count(publish::slot([&] { return kernel->TempSet(1); }), kRelatedLength);
    q.row = publish::slot([&] { return kernel->TempSet(2); });
    q.leave_out = id;
    q.link_class = "TableLink";
    return publish::related_box(Conn, *kernel, publish::kArticles, q);
}

std::string Create_Article::FormerArticleLink(long id) { return neighbour_link(id, true); }

std::string Create_Article::NextArticleLink(long id) { return neighbour_link(id, false); }

// The article just before or after in id order, of any category, when it
// is published; otherwise (a gap in the ids, an article in the recycle bin)
// the template's stand-in text, so the link never leads to a page that is
// not there.
std::string Create_Article::neighbour_link(long id, bool below) {
    if (!neighbours_ || neighbours_->id != id) neighbours_ = read_neighbours(id);
    const std::string& link = below ? neighbours_->below : neighbours_->above;
    return link.empty() ? publish::slot([&] { return kernel->TempSet(3); }) : link;
}

// Both neighbours in one statement.
host::Statement Create_Article::neighbours_statement(long id) {
    return {"select id,classid,title from OV_Article where isLock=0 and id in (?, ?)",
            {Variant(id - 1), Variant(id + 1)}};
}

// Both neighbours' links.
Create_Article::Neighbours Create_Article::read_neighbours(long id) {
    Neighbours found{id, {}, {}};
    ignore_errors([&] {
        const host::Statement statement = neighbours_statement(id);
        auto rs = publish::open_keyset(Conn, *kernel, statement.sql, statement.params);
        for (; !rs->eof(); rs->MoveNext()) {
            const long other = long_field(*rs, "id");
            (other < id ? found.below : found.above) =
                "<a href='" + publish::Links(*kernel).article(long_field(*rs, "classid"), other) + "'>" +
                escape::text(kTitle, text_field(*rs, "title")) + "</a>";
        }
    });
    return found;
}

std::optional<host::Statement> Create_Article::comments_statement(long id) {
    return publish::comments_statement(publish::kArticles, id, essay_rows());
}

long Create_Article::essay_rows() {
    return positive_count(publish::slot([&] { return kernel->TempSet(8); }), kEssayRows);
}

// The newest comments and their count; the visitors' names and texts are escaped.
std::string Create_Article::ArticleEssayList(long id) {
    const long length = positive_count(publish::slot([&] { return kernel->TempSet(9); }), kEssayLength);
    std::string html;
    ignore_errors([&] { html = publish::comment_list(Conn, *kernel, publish::kArticles, id, essay_rows(), length); });
    return html;
}

}  // namespace orvane
