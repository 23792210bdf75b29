#pragma once
// Create_NewCommend: the site-wide software lists framed by the main
// template alone: the latest software (all types and one page per type),
// the recommended software and the most downloaded software (both paged).
// The generator pages write them as files below "Software/"; the public
// pages render the same text per request in dynamic mode.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"
#include "publish/page_frame.h"

namespace host {
class Recordset;
}

namespace orvane {

namespace publish {
class FileWrites;
}

class Create_NewCommend : public PageClass<Create_NewCommend> {
public:
    using Variant = host::Variant;

    explicit Create_NewCommend(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_NewCommend"; }
    static const host::Members<Create_NewCommend>& members();

    // Generator pages: latest and recommended (purview "33"), hot ("32").
    void Init_CreateLateNew();
    void Init_CreateCommend();
    void Init_CreateHotSoft();
    // Public pages.
    void LateNewSoft();
    void CommendSoft();
    void HotSoftList();

    // The advertisement column of these lists.
    static constexpr int kAdColumn = 7;

    // One of the two paged lists.
    struct PagedList;

private:
    std::string setting(std::int16_t i) const;
    // The software types of setting 35, trimmed, in their order.
    std::vector<std::string> soft_types() const;

    // The common steps of a generator page around `generate`.
    void run_generator(const char* purview, const std::string& message,
                       const std::function<void(publish::FileWrites&)>& generate);

    std::string LateNewHtml(const std::string& type);
    // A whole page: site head, the list, site foot and the frame.
    std::string framed(const std::string& list, const std::string& title);

    // Paged lists: all pages written as files, or one page rendered.
    long rows_per_page(const PagedList& kind) const;
    std::shared_ptr<host::Recordset> open_list(const PagedList& kind);
    void write_pages(const PagedList& kind, publish::FileWrites& files);
    std::string render_page(const PagedList& kind, const Variant& requested);
    std::string list_row(const PagedList& kind, const host::Recordset& rs, const publish::Links& links,
                         bool dynamic_page);
    std::string page_of(const PagedList& kind, const std::string& rows, long per_page, long count, long k,
                        bool dynamic_page);

    std::optional<publish::AdColumn> ads_;
};

}  // namespace orvane
