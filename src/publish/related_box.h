#pragma once
// The related-records box of a page: the newest published records of a
// section whose title holds the first four characters of a cleaned title,
// each shown through a row of the page's template.
#include <string>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

struct RelatedQuery {
    std::string title;   // the title to find relatives of, as stored
    long count = 0;      // rows at most (none when not above 0)
    long length = 0;     // display units of a shown title
    std::string row;     // the template of one row
    long leave_out = 0;  // a record not to show (the page's own), 0 for none
    std::string link_class;  // the class of the title links ("" for none)
};

// The rows one after the other; empty when none matches. A key of three
// characters or more without wildcards is looked up in the section's
// trigram table, walked from the newest id so the statement stops at the
// first `count` rows.
std::string related_box(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                        const RelatedQuery& query);

}  // namespace orvane::publish
