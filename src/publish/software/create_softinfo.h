#pragma once
// Create_SoftInfo: the software detail pages. The administrator's generator
// page writes them as static files in slices of 150 per request; in dynamic
// mode "Software.asp" renders the same page per request.
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernel/page_class.h"
#include "publish/category_reader.h"
#include "publish/page_frame.h"
#include "publish/slice_runner.h"
#include "publish/run_report.h"

namespace orvane {

class Create_SoftInfo : public PageClass<Create_SoftInfo> {
public:
    using Variant = host::Variant;

    explicit Create_SoftInfo(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_SoftInfo"; }
    static const host::Members<Create_SoftInfo>& members();

    // The generator page (purview "32").
    void Init_CreateSoftInfo();
    // Renders the page of one record: in static mode writes its file and
    // returns Empty, in dynamic mode returns the page text.
    Variant CreateSoftInfo(const Variant& softid);
    // What the last CreateSoftInfo did.
    using Outcome = publish::PageOutcome;
    Outcome outcome() const { return outcome_; }
    // Whether the last CreateSoftInfo produced its page.
    bool Written() const { return outcome_ == Outcome::Written; }
    // Whether the last CreateSoftInfo found no published record.
    bool Hidden() const { return outcome_ == Outcome::Hidden; }
    // "Software.asp?id=": the dynamic page.
    void GetSoftInfo();

    // The advertisement column of the detail pages.
    static constexpr int kAdColumn = 3;

private:
    // The values of the record being rendered, in their page form.
    // The values of one page, escaped for where they land; `title` and
    // `sortname` as stored (the search key and the breadcrumb take them so).
    struct Record {
        long softid = 0, sortid = 0;
        std::string title, title_html, sortname, breadcrumb;
        std::string members_mark, commend_mark, size_text, points, description, thumbnail;
        std::string preview_link, preview_pic, decode, contact, homepage, username;
        std::string soft_type, language, soft_time, hits, grades, impower, run_system;
    };
    struct Placeholder;
    static std::span<const Placeholder> placeholders();

    std::string setting(std::int16_t i) const;
    bool static_mode() const;
    // Runs one statement on the page's connection, counted like the kernel's.
    // A statement for one record takes the record's values bound to "?".
    std::shared_ptr<host::Recordset> query(const std::string& sql, std::span<const host::Variant> params = {});

    // Generator.
    void CreateMenu();
    void CreateBatch(publish::RunReport& report);

    // One page.
    std::string fill_placeholders(std::string page, const Record& rec);
    std::string transform_description(const std::string& content) const;
    void CreateCatalogFolder(long sortid);
    bool WriteSoftFile(long sortid, long softid, const std::string& page);

    // Value builders.
    std::string GetDownLoadUrl(long softid);
    struct Address {
        std::string id;
        long group;  // the download server group, 0 for a direct address
        std::string site_name, direct;
    };
    using Addresses = std::vector<Address>;
    const Addresses& download_addresses(long softid);
    using Servers = std::vector<std::pair<std::string, std::string>>;  // id, name
    std::shared_ptr<const Servers> download_servers(long group);
    std::string GetSoftUrl(long softid);
    std::string SoftEssayList(long softid);
    static host::Statement addresses_statement(long softid);
    std::optional<host::Statement> comments_statement(long softid);
    std::string SortPathLinks(const publish::CategoryRow& category);
    // The related box of `section` with the row of TempSet(row_slot),
    // leaving out record `leave_out` (0 for none).
    std::string related(const publish::Section& section, std::int16_t row_slot, const std::string& title,
                        long leave_out);

    std::optional<publish::AdColumn> ads_;  // the detail pages' column, built once per run
    std::set<long> folders_made_;  // category folders this run has seen to
    Outcome outcome_ = Outcome::BadId;
    std::string unwritten_file_;  // the file of a NotWritten outcome
    bool in_batch_ = false;  // a run's progress list: no page messages
    std::optional<std::pair<long, Addresses>> addresses_;  // of the last record asked for
};

}  // namespace orvane
