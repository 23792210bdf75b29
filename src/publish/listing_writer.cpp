/*
 * Writes a category's list pages in one order through PageFiles, which maps page numbers to files
 * under SetupDir and reports failed writes. write_listing picks one of two paths. Without
 * stale_rows it reads the whole ordered list once and fills the pages in sequence. With stale_rows
 * it reads the ordered ids and rewrites only the pages whose slice of ids holds a stale record.
 * Both paths keep writing after a failed page.
 */
#include "publish/listing_writer.h"

#include <algorithm>
#include <map>

#include "host/com_error.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/page_frame.h"

namespace orvane::publish {

SplitText::SplitText(const std::string& text, const std::string& placeholder)
    : parts_(host::split(text, placeholder)) {}

// Puts value between each pair of pieces: text a{x}b cut at {x} holds a and b, so with("1") gives
// a1b.
std::string SplitText::with(const std::string& value) const {
    std::string out = parts_.front();
    for (std::size_t i = 1; i < parts_.size(); ++i) out.append(value).append(parts_[i]);
    return out;
}

namespace {

class PageFiles {
public:
    PageFiles(DownLoad_Cls& kernel, const ListingPass& pass, RunReport* report)
        : kernel_(kernel), pass_(pass), report_(report) {}
    std::string path(long k) const {
        return kernel_.SetupDir + list_file(pass_.section, pass_.category, pass_.order, k);
    }
    bool write(long k, const std::string& text) const {
        if (kernel_.write_text_file(path(k), text)) return true;
        if (report_) report_->not_written(path(k));
        return false;
    }
    void remove_from(long first) const {
        remove_pages_from(kernel_, first, [&](long k) { return path(k); });
    }

private:
    DownLoad_Cls& kernel_;
    const ListingPass& pass_;
    RunReport* report_;
};

bool write_all_pages(const PageFiles& files, const ListingPass& pass, host::Recordset& rs, const ListingRow& row,
                     const ListingPage& page) {
    // An empty list still gets page 1 with count 0, and pages 2 onward are deleted.
    if (rs.eof()) {
        files.remove_from(2);
        return files.write(1, page(1, 0, {}));
    }
    const long count = rs.RecordCount();
    const long pages = page_count(count, pass.per_page);
    bool written = true;
    long position = 0;
    for (long k = 1; k <= pages; ++k) {
        std::string rows;
        // position runs on across pages, so with 10 rows a page the first row of page 2 is
        // position 11.
        for (long n = 0; n < pass.per_page && !rs.eof(); ++n, rs.MoveNext()) rows += row(rs, ++position);
        // The write comes before &&, so a failed page does not skip the writes of the pages after
        // it.
        written = files.write(k, page(k, count, rows)) && written;
    }
    // Removes pages past the new count, left over from a list that was longer before.
    files.remove_from(pages + 1);
    return written;
}

// The ids of the list in order, then, for each page holding a stale record,
// its rows by id. Its pages and their count stay as they were.
bool write_stale_pages(const PageFiles& files, const ListingPass& pass, const ListOpen& open,
                       const ListStatement& statement, const ListingRow& row, const ListingPage& page) {
    const std::string id = pass.section.record_id;
    const auto ids_rs = open("select " + id + statement.rest);
    if (!ids_rs || !ids_rs->is_open()) return false;
    std::vector<long> ids;
    for (; !ids_rs->eof(); ids_rs->MoveNext()) ids.push_back(static_cast<long>(ids_rs->field(host::Variant(0)).to_double()));
    const long count = static_cast<long>(ids.size());
    bool written = true;
    // Pages are cut from ids by per_page. Example: 25 ids at 10 a page give k=1 for ids 0..9, k=2
    // for 10..19 and k=3 for 20..24.
    for (long first = 0, k = 1; first < count; first += pass.per_page, ++k) {
        const long last = std::min(count, first + pass.per_page);
        if (std::none_of(ids.begin() + first, ids.begin() + last, [&](long i) { return pass.stale_rows->contains(i); }))
            continue;
        std::string in;
        for (long i = first; i < last; ++i) in += (in.empty() ? "" : ",") + std::to_string(ids[i]);
        // The in query returns rows in no set order. Each row is placed by its index in this
        // page's slice and then emitted in list order.
        const auto rs = open("select " + statement.columns + " from " + pass.section.records + " where " + id +
                             " in (" + in + ")");
        if (!rs || !rs->is_open()) return false;
        std::map<long, std::string> shown;
        for (; !rs->eof(); rs->MoveNext()) {
            const long row_id = static_cast<long>(rs->field(host::Variant(id)).to_double());
            const long position = first + 1 + (std::find(ids.begin() + first, ids.begin() + last, row_id) - (ids.begin() + first));
            shown[row_id] = row(*rs, position);
        }
        std::string rows;
        // An id the second query did not return gives an empty row, which keeps the other rows in
        // place.
        for (long i = first; i < last; ++i) rows += shown[ids[i]];
        written = files.write(k, page(k, count, rows)) && written;
    }
    return written;
}

}  // namespace

bool write_listing(DownLoad_Cls& kernel, const ListingPass& pass, const ListOpen& open,
                   const ListStatement& statement, const ListingRow& row, const ListingPage& page,
                   RunReport* report) {
    const PageFiles files(kernel, pass, report);
    // A stale pass deletes no pages, so it relies on the page count staying as it was.
    if (pass.stale_rows) return write_stale_pages(files, pass, open, statement, row, page);
    const auto rs = open("select " + statement.columns + statement.rest);
    if (!rs || !rs->is_open()) return false;
    const bool written = write_all_pages(files, pass, *rs, row, page);
    host::ignore_errors([&] { rs->Close(); });
    return written;
}

}  // namespace orvane::publish
