#pragma once
// Reading the rows of a public page: a statement opened on the page's own
// connection (keyset, read-only, so its row count is known) and field
// readers that give empty values for a field that cannot be read.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/database.h"
#include "host/recordset.h"
#include "host/variant.h"
#include "kernel/download_cls.h"

namespace orvane::publish {

// Runs `sql` on `connection` (an ADODB.Connection) and counts it like the
// kernel's statements. Values in `params` are bound to the "?" marks: pages
// that run a statement for every record pass the record's id that way.
std::shared_ptr<host::Recordset> open_keyset(const host::Variant& connection, DownLoad_Cls& kernel,
                                             const std::string& sql, std::span<const host::Variant> params = {});

// Sends the statements a page is about to run to the engine together; the
// page's own runs of them then take the rows (host::Connection::read_ahead).
void read_ahead(const host::Variant& connection, std::vector<host::Statement> statements);

// The pattern "%key%" of a "like" in a statement. It is bound where the
// engine plans a bound pattern well (one statement for every key);
// otherwise it is written into the statement, so the engine plans it with
// the trigram index (one statement per key).
class LikePattern {
public:
    LikePattern(const host::Variant& connection, DownLoad_Cls& kernel, const std::string& key);
    // Its place in a statement; a bound pattern adds its value to `params`.
    std::string in(std::vector<host::Variant>& params) const;

private:
    bool bind_ = false;
    std::string text_;  // the value to bind, or the quoted literal
};

std::string text_field(const host::Recordset& rs, const char* name);
host::Variant raw_field(const host::Recordset& rs, const char* name);
long long_field(const host::Recordset& rs, const char* name);

// Not Null and, trimmed, not empty.
bool present(const host::Variant& v);
// Not Null, not empty and not 0 (a flag column that is set).
bool nonzero(const host::Variant& v);

}  // namespace orvane::publish
