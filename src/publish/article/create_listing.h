#pragma once
// Create_Listing: the category listings of the article section, built from
// the "listing" page template. The administrator's generator page writes
// every page of the selected categories as static files in one request; the
// public page "Listing.asp" renders one page per request.
#include <memory>
#include <optional>
#include <span>
#include <set>
#include <string>

#include "kernel/page_class.h"
#include "publish/category_reader.h"
#include "publish/list_run.h"
#include "publish/page_frame.h"
#include "publish/run_report.h"

namespace host {
class Recordset;
}

namespace orvane {

class Create_Listing : public PageClass<Create_Listing> {
public:
    using Variant = host::Variant;

    explicit Create_Listing(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_Listing"; }
    static const host::Members<Create_Listing>& members();

    // The listing generator page (purview "34").
    void Init_CreateHtml();
    // "Listing.asp?classid=&page=&order=": one listing page.
    void ArticleList();

    // The advertisement column of the listings.
    static constexpr int kAdColumn = 5;
    // Counts when the template's slot is not a positive number: rows a
    // page, entries of a box, title length.
    static constexpr long kDefaultPerPage = 20;
    static constexpr long kDefaultBoxRows = 10;
    static constexpr long kDefaultTitleLength = 24;

    // A sort order: the keyword in the file names and links, the column it sorts by.
    using Order = publish::ListOrder;
    // The order of a request value; anything else sorts by date ("Indate").
    static Order order_of(const std::string& value);

private:
    using Category = publish::CategoryRow;
    // What the list takes from the template, read once per object.
    struct ListSlots {
        std::string head_static, head_dynamic, row, foot, commend;
    };
    // The boxes that are the same on every page of a run.
    struct RunBoxes {
        std::string best, pictures, newest, hottest;
    };

    bool static_mode() const;
    std::string temp_set(std::int16_t i) const;
    const ListSlots& list_slots();
    const RunBoxes& run_boxes();
    RunBoxes make_run_boxes();

    // Generator: writes every page of one category in each of the orders.
    publish::ListOutcome CreateClassListing(long classid, std::span<const Order> orders, publish::RunReport& report,
                                            const std::set<long>* stale_rows = nullptr);
    bool write_order_pages(const Category& category, const std::string& frame, const Order& order,
                           publish::RunReport& report, const std::set<long>* stale_rows);
    void CreateListFolder(long classid);

    // Pieces of a listing page (create_listing_page.cpp).
    std::string frame(const Category* category, bool dynamic_page);
    std::string list_row(const host::Recordset& rs, const publish::Links& links, long sequence);
    std::string ListPathLinks(const Category& category);
    std::string ClassBox(const Category* category);
    std::string ArticleListHtml(const Category* category, const Order& order, long page);

    std::optional<publish::AdColumn> ads_;  // built once per object
    std::optional<ListSlots> list_slots_;
    std::shared_ptr<const RunBoxes> run_boxes_;
    long per_page_ = kDefaultPerPage;
    double started_ = 0;         // timer value at creation
    std::string page_classid_;  // the dynamic page's checked classid ("" for none)
};

}  // namespace orvane
