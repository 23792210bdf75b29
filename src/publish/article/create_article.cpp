// Create_Article: set-up and the member table. The article page is in
// create_article_page.cpp and create_article_boxes.cpp, its generator in
// create_article_batch.cpp, the list pages in create_article_lists.cpp.
#include "publish/article/create_article.h"

#include <utility>

#include "host/text.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

Create_Article::Create_Article(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    // An unbound object returns here with no templates loaded.
    if (!bound()) return;
    // A failure while loading the "article" templates is swallowed instead of being thrown from
    // the constructor.
    ignore_errors([&] { kernel->LoadTemplates("article"); });
}

const host::Members<Create_Article>& Create_Article::members() {
    using Self = Create_Article;
    using Args = std::span<Variant>;
    // The name table is built once, on the first call, and shared by every instance; later calls
    // return the same object.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        // Each entry maps a script-visible name to a member; methods with no result return an
        // Empty Variant, and CreateArticle passes on its first argument.
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("CreateArticle", [](Self& s, Args a) { return s.CreateArticle(host::arg(a, 0)); })
            .method("GetArticle", [](Self& s, Args) { s.GetArticle(); return Variant(); })
            .method("Init_CreateNewArticle", [](Self& s, Args) { s.Init_CreateNewArticle(); return Variant(); })
            .method("Init_CreateHotArticle", [](Self& s, Args) { s.Init_CreateHotArticle(); return Variant(); })
            .method("NewArticle", [](Self& s, Args) { s.NewArticle(); return Variant(); })
            .method("HotArticleList", [](Self& s, Args) { s.HotArticleList(); return Variant(); })
            .property("Written", [](Self& s, Args) { return Variant(s.Written()); })
            .property("Hidden", [](Self& s, Args) { return Variant(s.Hidden()); });
        return m;
    }();
    return table;
}

}  // namespace orvane
