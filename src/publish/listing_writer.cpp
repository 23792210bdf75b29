#include "publish/listing_writer.h"

#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/page_frame.h"

namespace orvane::publish {

SplitText::SplitText(const std::string& text, const std::string& placeholder)
    : parts_(host::split(text, placeholder)) {}

std::string SplitText::with(const std::string& value) const {
    std::string out = parts_.front();
    for (std::size_t i = 1; i < parts_.size(); ++i) out.append(value).append(parts_[i]);
    return out;
}

namespace {

// Whether the next page of rows holds a stale record. When it does not, the
// recordset is left after that page; when it does, where it was.
bool page_holds_stale_row(host::Recordset& rs, const ListingPass& pass) {
    const host::Variant mark = rs.Bookmark();
    bool holds = false;
    for (long n = 0; n < pass.per_page && !rs.eof(); ++n, rs.MoveNext())
        holds = holds || pass.stale_rows->contains(static_cast<long>(rs.field(host::Variant(pass.section.record_id)).to_double()));
    if (holds) rs.set_Bookmark(mark);
    return holds;
}

}  // namespace

bool write_listing(DownLoad_Cls& kernel, const ListingPass& pass, host::Recordset& rs, const ListingRow& row,
                   const ListingPage& page, RunReport* report) {
    auto write = [&](long k, const std::string& text) {
        const std::string path = kernel.SetupDir + list_file(pass.section, pass.category, pass.order, k);
        if (kernel.write_text_file(path, text)) return true;
        if (report) report->not_written(path);
        return false;
    };
    const auto pages_gone = [&](long first) {
        remove_pages_from(kernel, first, [&](long k) {
            return kernel.SetupDir + list_file(pass.section, pass.category, pass.order, k);
        });
    };
    if (rs.eof()) {
        pages_gone(2);
        return write(1, page(1, 0, {}));
    }
    const long count = rs.RecordCount();
    const long pages = page_count(count, pass.per_page);
    bool written = true;
    for (long k = 1; k <= pages; ++k) {
        if (pass.stale_rows && !page_holds_stale_row(rs, pass)) continue;  // its rows are passed over
        std::string rows;
        for (long n = 0; n < pass.per_page && !rs.eof(); ++n, rs.MoveNext()) rows += row(rs);
        written = write(k, page(k, count, rows)) && written;
    }
    pages_gone(pages + 1);
    return written;
}

}  // namespace orvane::publish
