#pragma once
// Reading the rows of a public page: a statement opened on the page's own
// connection (keyset, read-only, so its row count is known) and field
// readers that give empty values for a field that cannot be read.
#include <functional>
#include <memory>
#include <string>

#include "host/recordset.h"
#include "host/variant.h"
#include "kernel/download_cls.h"

namespace orvane::publish {

// Runs `sql` on `connection` (an ADODB.Connection) and counts it like the
// kernel's statements.
std::shared_ptr<host::Recordset> open_keyset(const host::Variant& connection, DownLoad_Cls& kernel,
                                             const std::string& sql);

std::string text_field(const host::Recordset& rs, const char* name);
host::Variant raw_field(const host::Recordset& rs, const char* name);
long long_field(const host::Recordset& rs, const char* name);

// The breadcrumb of a software category: its ancestors (from strParent, when
// it has a parent), each followed by "→", then the category itself;
// `target(id)` is the address a category links to. The names are escaped
// here (pass the stored name).
std::string category_path(const host::Variant& connection, DownLoad_Cls& kernel, long sortid,
                          const std::string& sortname, long ParentID, const std::string& strParent,
                          const std::function<std::string(long)>& target);

// Not Null and, trimmed, not empty.
bool present(const host::Variant& v);
// Not Null, not empty and not 0 (a flag column that is set).
bool nonzero(const host::Variant& v);

}  // namespace orvane::publish
