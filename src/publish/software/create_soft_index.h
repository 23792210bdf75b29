#pragma once
// Create_SoftIndex: the home page of the download site, built from the
// "index" page template: latest and recommended software and articles, the
// picture strip, one block per software type, announcements, counters and
// friend links. The generator page writes it to the file named by setting 6;
// in dynamic mode the public home page renders it per request.
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"
#include "publish/page_frame.h"

namespace orvane {

class Create_SoftIndex : public PageClass<Create_SoftIndex> {
public:
    using Variant = host::Variant;

    explicit Create_SoftIndex(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_SoftIndex"; }
    static const host::Members<Create_SoftIndex>& members();

    // The generator page (purview "31").
    void Init_IndexHtml();
    // The public home page in dynamic mode.
    void IndexHtml();
    // The friend-link tables; empty unless setting 17 is 1.
    std::string FriendLink();

    // The advertisement column of the home page.
    static constexpr int kAdColumn = 1;

private:
    std::string setting(std::int16_t i) const;
    std::string main_set(std::int16_t i) const;
    std::string temp_set(std::int16_t i) const;
    std::shared_ptr<host::Recordset> query(const std::string& sql);

    std::string HomePageHtml();
    std::string home_page();

    // Blocks (create_soft_index_blocks.cpp).
    struct SoftBox;
    std::string soft_box(const SoftBox& box);
    std::string DayNewSoftBox();
    std::string CommendSoftBox();
    struct ArticleBox;
    std::string article_box(const ArticleBox& box);
    std::string NewArticleBox();
    std::string BestArticleBox();
    std::string MessageBox(long statid);
    std::string ImageBox();
    std::string SoftTypeBox();
    std::string StatisticBox();
};

}  // namespace orvane
