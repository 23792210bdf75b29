// Create_ArticleIndex: set-up, the generator page, the public page and the
// page itself. The boxes are in create_article_index_boxes.cpp.
#include "publish/article/create_article_index.h"

#include <functional>
#include <utility>

#include "host/text.h"
#include "publish/content_cache.h"
#include "publish/file_generator.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {

// Where the article generators move on to: the category listings.
constexpr const char* kListingGenerator = "Create_Listing.Asp";

}  // namespace

Create_ArticleIndex::Create_ArticleIndex(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (!bound()) return;
    // A failure while loading the "infoindex" templates is swallowed instead of being thrown from
    // the constructor.
    ignore_errors([&] { kernel->LoadTemplates("infoindex"); });
}

const host::Members<Create_ArticleIndex>& Create_ArticleIndex::members() {
    using Self = Create_ArticleIndex;
    using Args = std::span<Variant>;
    // Built once, on the first call, and shared by every instance.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("ArticleIndex", [](Self& s, Args) { s.ArticleIndex(); return Variant(); });
        return m;
    }();
    return table;
}

// main_set and temp_set wrap the kernel's mainset and TempSet lookups in publish::slot, so the box
// code reads every slot as a string.
std::string Create_ArticleIndex::main_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->mainset(i); });
}
std::string Create_ArticleIndex::temp_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->TempSet(i); });
}

// ---- generator page and public page ----------------------------------------

void Create_ArticleIndex::Init_CreateHtml() {
    // A long script timeout lets the whole page be built and written in one request.
    Server().ScriptTimeout = 99999;
    // The options give the purview, the output folder, the finish message and the next generator;
    // the lambda writes the one file.
    publish::run_file_generator(
        *context(), *kernel, *check,
        {publish::kArticles.home_purview, kernel->SetupDir + "Article/", "生成文章首页的HTML页完成!", kListingGenerator},
        [&](publish::FileWrites& files) { files.write(kernel->SetupDir + "Article/Index.html", HomePageHtml()); });
}

void Create_ArticleIndex::ArticleIndex() {
    Response().Buffer = true;
    // In static mode visitors are redirected to the generated file instead of the page being
    // rendered per request.
    if (publish::static_mode(*kernel)) {
        Response().Redirect(kernel->SetupDir + "Article/Index.html");
        return;
    }
    Response().Write(HomePageHtml());
}

// ---- the page ------------------------------------------------------------------

std::string Create_ArticleIndex::HomePageHtml() {
    // Advertisements are filled in after kept_page returns, so they are not part of what kept_page
    // keeps.
    publish::AdColumn ads(*kernel, Server(), kAdColumn);
    return ads.fill(publish::kept_page(*kernel, "ArticleHome_", [&] { return home_page(); }));
}

// The page without its advertisements.
std::string Create_ArticleIndex::home_page() {
    // The caption slot falls back to 文章首页 when blank, and fills both {$NowStats} and {$Title}.
    std::string caption = main_set(44);
    if (caption.empty()) caption = "文章首页";
    // The article section's menu; the rest of the frame as on every page.
    std::string page = host::replace_all(publish::assemble_skeleton(*kernel, 3), "{$NavMenu}",
                                         publish::slot([&] { return kernel->ClassMenu.text(); }));
    // The frame is filled before the boxes, so box values inserted later are not scanned by
    // fill_frame.
    page = publish::fill_frame(std::move(page), *kernel);
    using Self = Create_ArticleIndex;
    // In the order they are replaced; each box is built only when the
    // template asks for it.
    const std::pair<const char*, std::function<std::string(Self&)>> boxes[] = {
        {"{$NowStats}", [&](Self&) { return caption; }},
        {"{$Title}", [&](Self&) { return caption; }},
        {"{$NewArticle}", [](Self& s) { return s.NewArticleBox(); }},
        {"{$BestArticle}", [](Self& s) { return s.HomeBestBox(); }},
        {"{$Message}", [](Self& s) { return s.MessageBox(kMessageSection); }},
        {"{$Statistic}", [](Self& s) { return s.StatisticBox(); }},
        {"{$ArticleType}", [](Self& s) { return s.ArticleTypeBox(); }},
        {"{$NewPic}", [](Self& s) { return s.HomePicture("InfoTime"); }},
        {"{$HotPic}", [](Self& s) { return s.HomePicture("Hits"); }},
        {"{$ArticleImage}", [](Self& s) { return s.ImageBox(); }},
        {"{$PicNews}", [](Self& s) { return s.HomePicBox(); }},
    };
    // Boxes are replaced in table order over the whole page, so a later marker that appears inside
    // an earlier box's output is replaced too.
    for (const auto& [name, build] : boxes) {
        // A marker absent from the page skips its build, and with it the box's query.
        if (page.find(name) == std::string::npos) continue;
        std::string value;
        // A box that throws leaves its value empty, so its marker is removed instead of breaking
        // the page.
        ignore_errors([&] { value = build(*this); });
        page = host::replace_all(page, name, value);
    }
    return page;
}

}  // namespace orvane
