/*
 * Opens statements on a page's connection and reads their fields so that a failure yields an empty
 * value instead of an error. open_keyset requires the variant to hold a connection, opens the
 * statement keyset and read-only with its bound values, and adds one to the kernel's statement
 * count. LikePattern chooses, when it is built, whether the pattern is bound or written in, and
 * in() then places it. The field readers and the tests present and nonzero swallow read errors and
 * give "", an Empty variant, 0 or false.
 */
#include "publish/record_reader.h"

#include "host/connection.h"
#include "host/text.h"
#include "publish/page_frame.h"

namespace orvane::publish {

using host::ignore_errors;
using host::Variant;

std::shared_ptr<host::Recordset> open_keyset(const Variant& connection, DownLoad_Cls& kernel, const std::string& sql,
                                             std::span<const Variant> params) {
    auto conn = connection.as<host::Connection>();
    // A variant without a connection is an error here, not an empty result.
    if (!conn) host::err::raise(host::err::ObjectRequired, "no database connection");
    auto rs = std::make_shared<host::Recordset>();
    rs->Open(sql, params, conn, host::Recordset::Keyset, host::Recordset::ReadOnly);
    // SqlQueryNum is a Variant, so it is read as a number, increased and stored back.
    kernel.SqlQueryNum = Variant(kernel.SqlQueryNum.to_double() + 1);
    return rs;
}

LikePattern::LikePattern(const Variant& connection, DownLoad_Cls& kernel, const std::string& key) {
    const auto conn = connection.as<host::Connection>();
    // With no connection, or a session that does not plan bound patterns well, the pattern is
    // written in.
    bind_ = conn && conn->session().plans_bound_patterns();
    // For key "abc" the bound value is %abc%, while the literal is '%' plus checkStr of the key
    // plus %'.
    text_ = bind_ ? "%" + key + "%" : "'%" + kernel.checkStr(Variant(key)) + "%'";
}

std::string LikePattern::in(std::vector<Variant>& params) const {
    // A bound pattern appends its value to params, so in() must be called in the same order as the
    // "?" marks appear in the statement.
    if (!bind_) return text_;
    params.emplace_back(text_);
    return "?";
}

void read_ahead(const Variant& connection, std::vector<host::Statement> statements) {
    if (auto conn = connection.as<host::Connection>()) host::ignore_errors([&] { conn->read_ahead(statements); });
}

std::string text_field(const host::Recordset& rs, const char* name) {
    std::string value;
    ignore_errors([&] { value = rs.field(Variant(name)).text(); });
    return value;
}

Variant raw_field(const host::Recordset& rs, const char* name) {
    Variant value;
    ignore_errors([&] { value = rs.field(Variant(name)); });
    return value;
}

long long_field(const host::Recordset& rs, const char* name) {
    long value = 0;
    // A field that cannot be read gives 0, the same as a stored 0.
    ignore_errors([&] { value = rs.field(Variant(name)).to_long(); });
    return value;
}

bool present(const Variant& v) { return !v.is_null() && !host::trim(v.text()).empty(); }

bool nonzero(const Variant& v) {
    bool yes = false;
    // Text that is not a number makes to_double fail, and that counts as not set.
    ignore_errors([&] { yes = !v.is_null() && !v.is_empty() && v.to_double() != 0; });
    return yes;
}

}  // namespace orvane::publish
