#pragma once
// Create_ArticleIndex: the home page of the article section, built from the
// "infoindex" page template: latest and recommended articles, announcements,
// counters, one block per article type, the newest and the most read
// picture, picture links and picture articles. The generator page writes it
// to "Article/Index.html"; in dynamic mode the public page renders it per
// request.
#include <memory>
#include <string>

#include "kernel/page_class.h"
#include "publish/page_frame.h"

namespace orvane {

class Create_ArticleIndex : public PageClass<Create_ArticleIndex> {
public:
    using Variant = host::Variant;

    explicit Create_ArticleIndex(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_ArticleIndex"; }
    static const host::Members<Create_ArticleIndex>& members();

    // The generator page (purview "34").
    void Init_CreateHtml();
    // The public page in dynamic mode.
    void ArticleIndex();

    // The advertisement column of the article home page.
    static constexpr int kAdColumn = 4;
    // The announcements of the article section (besides the site's).
    static constexpr long kMessageSection = 2;

private:
    std::string main_set(std::int16_t i) const;
    std::string temp_set(std::int16_t i) const;

    std::string HomePageHtml();
    std::string home_page();

    // Boxes (create_article_index_boxes.cpp).
    std::string NewArticleBox();
    std::string HomeBestBox();
    std::string HomePicBox();
    std::string MessageBox(long statid);
    std::string StatisticBox();
    std::string ArticleTypeBox();
    std::string HomePicture(const std::string& kind);
    std::string ImageBox();
};

}  // namespace orvane
