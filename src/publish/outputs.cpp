#include "publish/outputs.h"

#include <algorithm>

#include "host/text.h"

namespace orvane::publish {

namespace {

struct InputName {
    Input input;
    const char* name;
};
constexpr InputName kInputNames[] = {
    {Input::Settings, "settings"},          {Input::Skin, "skin"},
    {Input::Ads, "ads"},                    {Input::Announcements, "announcements"},
    {Input::Links, "links"},                {Input::Servers, "servers"},
    {Input::SoftTree, "soft_tree"},         {Input::ArticleTree, "article_tree"},
    {Input::SoftRecords, "soft_records"},   {Input::ArticleRecords, "article_records"},
    {Input::Members, "members"},
};
constexpr Input kAllInputs[] = {Input::Settings, Input::Skin,     Input::Ads,         Input::Announcements,
                                Input::Links,    Input::Servers,  Input::SoftTree,    Input::ArticleTree,
                                Input::SoftRecords, Input::ArticleRecords, Input::Members};

// What every page shows: the settings, the skin and, on pages, the ads.
constexpr Inputs kFrame = bit(Input::Settings) | bit(Input::Skin);
constexpr Inputs kPage = kFrame | bit(Input::Ads);
constexpr Inputs kSoftData = bit(Input::SoftTree) | bit(Input::SoftRecords);
constexpr Inputs kArticleData = bit(Input::ArticleTree) | bit(Input::ArticleRecords);
// The home pages show both sections, the announcements, the links and the
// count of members.
constexpr Inputs kHome = kPage | kSoftData | kArticleData | bit(Input::Announcements) | bit(Input::Links) |
                         bit(Input::Members);

// In the order the changed-pages run writes them: the lists first (while
// the changed records are still flagged, a list that only shows their rows
// is written alone), then the record pages, then the rest.
const Output kOutputs[] = {
    {"sorting", "sorting", -1, &kSoftware, kPage | kSoftData, Reach::Lists, Reach::None, ""},
    {"listing", "listing", -1, &kArticles, kPage | kArticleData, Reach::None, Reach::Lists, ""},
    // A software page shows related articles, an article page only articles.
    {"softinfo", "softinfo", -1, &kSoftware, kPage | kSoftData | bit(Input::Servers) | bit(Input::ArticleRecords),
     Reach::Pages, Reach::Pages, ""},
    {"article", "article", -1, &kArticles, kPage | kArticleData, Reach::None, Reach::Pages, ""},
    {"latest", "latest", -1, nullptr, kPage | kSoftData, Reach::Whole, Reach::None, "Software/Latenew.html"},
    {"commend", "commend", -1, nullptr, kPage | kSoftData, Reach::Whole, Reach::None, "Software/Commend_1.html",
     "select 1 from OV_SoftInfo where isLock=0 and (isCommend=1 or softimg<>'') limit 1"},
    {"hot", "hot", -1, nullptr, kPage | kSoftData, Reach::Whole, Reach::None, "Software/Hotsoft_1.html",
     "select 1 from OV_SoftInfo where isLock=0 limit 1"},
    {"index", "index", -1, nullptr, kHome, Reach::Whole, Reach::Whole, "{home}"},
    {"newarticle", "newarticle", -1, nullptr, kPage | kArticleData, Reach::None, Reach::Whole,
     "Article/NewArticle.html"},
    {"hotarticle", "hotarticle", -1, nullptr, kPage | kArticleData, Reach::None, Reach::Whole,
     "Article/HotArticle_1.html"},
    {"articleindex", "articleindex", -1, nullptr, kHome, Reach::Whole, Reach::Whole, "Article/Index.html"},
    // The top lists show names, hits and times only.
    {"topjs software", "topjs", 0, nullptr, kFrame | kSoftData, Reach::Whole, Reach::None, "JS/SoftTop/ThisTop.JS", "",
     false},
    {"topjs articles", "topjs", 1, nullptr, kFrame | kArticleData, Reach::None, Reach::Whole,
     "JS/ArticleTop/ThisTop.JS", "", false},
    // The feeds show the newest records with an excerpt of their text; the
    // sitemap and robots.txt name the site, its lists and every record, not
    // what a record says.
    {"feeds rss", "feeds", 0, nullptr, bit(Input::Settings) | kSoftData | kArticleData, Reach::Whole, Reach::Whole,
     "rss.xml"},
    {"feeds sitemap", "feeds", 1, nullptr, bit(Input::Settings) | kSoftData | kArticleData, Reach::Whole,
     Reach::Whole, "sitemap.xml", "", false},
};

// Tables whose rows the back end does not flag one by one, and what a
// change of them as a whole (a bulk replace) changes.
struct TableInput {
    const char* table;
    Input input;
};
constexpr TableInput kTableInputs[] = {
    {"OV_Config", Input::Settings},       {"OV_Template", Input::Skin},
    {"OV_AdColumn", Input::Ads},          {"OV_Message", Input::Announcements},
    {"OV_Link", Input::Links},            {"OV_ServerSite", Input::Servers},
    {"OV_SoftSort", Input::SoftTree},     {"OV_Class", Input::ArticleTree},
    {"OV_SoftInfo", Input::SoftRecords},  {"OV_SoftSite", Input::SoftRecords},
    {"OV_SoftEssay", Input::SoftRecords}, {"OV_Article", Input::ArticleRecords},
    {"OV_ArticleEssay", Input::ArticleRecords}, {"OV_User", Input::Members},
};

}  // namespace

const char* input_name(Input input) {
    for (const auto& n : kInputNames)
        if (n.input == input) return n.name;
    return "";
}

std::optional<Input> input_named(std::string_view name) {
    for (const auto& n : kInputNames)
        if (name == n.name) return n.input;
    return std::nullopt;
}

std::span<const Input> all_inputs() { return kAllInputs; }

const char* was_mark(const Section& section) { return &section == &kSoftware ? kSoftWas : kArticleWas; }

std::span<const Output> outputs() { return kOutputs; }

const Output* output_named(std::string_view name) {
    const auto it = std::find_if(std::begin(kOutputs), std::end(kOutputs),
                                 [&](const Output& o) { return name == o.name; });
    return it == std::end(kOutputs) ? nullptr : &*it;
}

std::optional<Input> input_of_table(std::string_view table) {
    for (const auto& t : kTableInputs)
        if (host::iequals(table, t.table)) return t.input;
    return std::nullopt;
}

}  // namespace orvane::publish
