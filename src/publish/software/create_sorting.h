#pragma once
// Create_Sorting: the software category pages and the top-list scripts. The
// administrator's generator page writes every page of the selected
// categories as static files in one request; in dynamic mode "Sorting.asp"
// renders one page per request. "Create_HotTopJs.asp" writes the small
// script files that show the most downloaded software and most read articles.
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kernel/page_class.h"
#include "publish/category_reader.h"
#include "publish/list_run.h"
#include "publish/page_frame.h"
#include "publish/run_report.h"

namespace orvane {

class Create_Sorting : public PageClass<Create_Sorting> {
public:
    using Variant = host::Variant;

    explicit Create_Sorting(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_Sorting"; }
    static const host::Members<Create_Sorting>& members();

    // The category generator page (purview "31").
    void Init_CreateHtml();
    // "Sorting.asp?sortid=&page=&order=": one list page in dynamic mode.
    void SortingHtml();
    // The top-list script generator page (purview "18"), in either mode.
    void Init_CreateTopJS();
    // Its start page.
    void JSMain();

    // The advertisement column of the category pages.
    static constexpr int kAdColumn = 2;
    // Records per page when the template's count is not a positive number.
    static constexpr long kDefaultPerPage = 20;
    // Rows of a top list when its slot holds no number.
    static constexpr long kDefaultTopCount = 10;

    // A sort order: the keyword in the file names, the column it sorts by.
    using Order = publish::ListOrder;
    // The order of a request value; anything unknown sorts by date ("Indate").
    static Order order_of(const std::string& value);

private:
    // A category of either tree (the top lists read both).
    using Category = publish::CategoryRow;
    // What a list row takes from the template, read once per object.
    struct RowSlots {
        std::string row, head_static, head_dynamic, foot;
        long excerpt = 0;
        std::string thumb_width, thumb_height;
    };

    bool static_mode() const;
    std::shared_ptr<host::Recordset> query(const std::string& sql);
    const RowSlots& row_slots();

    // Category generator: writes every page of one category in each of the orders.
    publish::ListOutcome CreateSortListing(long sortid, std::span<const Order> orders,
                                           const std::set<long>* stale_rows = nullptr);
    // Writes the pages of one category in one order into the frame `page`.
    bool write_order_pages(const Category& category, const std::string& page, const Order& order,
                           const std::set<long>* stale_rows);
    void CreateSortFolder(long sortid);

    // Pieces of a list page (create_sorting_list.cpp).
    std::string frame(const Category* category, const std::string& sortname, const std::string& breadcrumb);
    std::string list_row(const host::Recordset& rs, const publish::Links& links);
    std::string SortPathLinks(const Category& category);
    std::string SortBox(const Category* category);
    std::string SoftListHtml(const Category* category, const std::string& sortname, const Order& order, long page);
    std::string SortPageBar(const std::string& sortname, long per_page, long p, long count, const Order& order);

    // Top-list scripts (create_top_js.cpp).
    struct TopRun;
    void CreateSoftTopJS();
    void CreateArticleTopJS();
    void run_top(const TopRun& run);
    long top_count(std::int16_t index) const;
    void SoftHotJS(int kind, const std::string& file);
    void ArticleHotJS(int kind, const std::string& file);
    void SortTopJS(const Category* category);
    void ClassTopJS(const Category* category);
    std::string soft_rows(const std::string& sql, const std::string& count_column, bool check_browser);
    std::string article_rows(const std::string& sql, const std::string& count_column, bool upper_id);
    void prepare_script_folders();
    void save_script(const std::string& folder, const std::string& file, const std::string& fragment);

    std::optional<publish::AdColumn> ads_;  // built once per object
    std::optional<RowSlots> row_slots_;
    long per_page_ = kDefaultPerPage;
    double started_ = 0;  // timer value at creation
    std::string site_sortid_;  // the dynamic page's checked sortid ("" for none)
    long unwritten_ = 0;  // files of this request that could not be written
    publish::RunReport* top_report_ = nullptr;  // the report of the top-list run under way
};

}  // namespace orvane
