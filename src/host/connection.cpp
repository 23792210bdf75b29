#include "host/connection.h"

#include "host/com_error.h"
#include "host/recordset.h"

namespace host {

void Connection::Open(std::string_view connection_string) {
    if (!pools_) throw ComError(kDbConnectError, "Connection", "no database available in this host");
    lease_ = pools_->acquire(connection_string);
    connection_string_ = std::string(connection_string);
}

void Connection::Close() { lease_.release(); }

DbSession& Connection::session() {
    if (!lease_) throw ComError(Recordset::kClosed, "Connection", "Operation is not allowed when the object is closed.");
    return *lease_;
}

std::string Connection::translate(std::string_view statement) {
    return pools_->translator(session().engine()).translate(statement);
}

DbResult Connection::run(std::string_view statement, std::span<const Variant> params) {
    return session().execute(translate(statement), params);
}

std::shared_ptr<Recordset> Connection::Execute(std::string_view statement, long* affected) {
    DbResult result = run(statement);
    if (affected) *affected = static_cast<long>(result.affected);
    auto rs = std::make_shared<Recordset>();
    if (result.has_rows)
        rs->assign(std::move(result), std::static_pointer_cast<Connection>(shared_from_this()), std::string(statement));
    return rs;
}

std::shared_ptr<Recordset> Connection::Execute(std::string_view statement, std::span<const Variant> params,
                                               long* affected) {
    DbResult result = session().execute(translate(statement), params);
    if (affected) *affected = static_cast<long>(result.affected);
    auto rs = std::make_shared<Recordset>();
    if (result.has_rows)
        rs->assign(std::move(result), std::static_pointer_cast<Connection>(shared_from_this()), std::string(statement));
    return rs;
}

std::shared_ptr<Recordset> Connection::OpenSchema(long schema, const Variant& criteria) {
    DbResult result;
    result.has_rows = true;
    if (schema == 20) {
        result.columns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
        for (auto& name : session().tables())
            result.rows.push_back({Variant::null(), Variant::null(), Variant(name), Variant("TABLE")});
    } else if (schema == 4) {
        std::string table;
        if (criteria.is_array() && criteria.array().size() > 2) table = criteria.array()[2].text();
        result.columns = {"TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE"};
        long position = 1;
        for (auto& c : session().columns(table))
            result.rows.push_back({Variant(table), Variant(c.name), Variant(position++), Variant(c.type)});
    } else {
        err::raise(err::InvalidCall, "schema " + std::to_string(schema));
    }
    auto rs = std::make_shared<Recordset>();
    rs->assign(std::move(result), std::static_pointer_cast<Connection>(shared_from_this()), {});
    return rs;
}

void Connection::BeginTrans() { session().begin(); }
void Connection::CommitTrans() { session().commit(); }
void Connection::RollbackTrans() { session().rollback(); }

const Members<Connection>& Connection::members() {
    using Self = Connection;
    using Args = std::span<Variant>;
    static const Members<Self> table = [] {
        Members<Self> m;
        m.method("Open", [](Self& s, Args a) { s.Open(arg(a, 0).text()); return Variant(); })
            .method("Close", [](Self& s, Args) { s.Close(); return Variant(); })
            .method("Execute",
                    [](Self& s, Args a) {
                        long affected = 0;
                        auto rs = s.Execute(arg(a, 0).text(), &affected);
                        if (a.size() > 1) a[1] = Variant(affected);
                        return Variant(rs);
                    })
            .method("OpenSchema", [](Self& s, Args a) { return Variant(s.OpenSchema(arg(a, 0).to_long(), arg(a, 1))); })
            .method("BeginTrans", [](Self& s, Args) { s.BeginTrans(); return Variant(); })
            .method("CommitTrans", [](Self& s, Args) { s.CommitTrans(); return Variant(); })
            .method("RollbackTrans", [](Self& s, Args) { s.RollbackTrans(); return Variant(); })
            .property("State", [](Self& s, Args) { return Variant(s.State()); })
            .property("ConnectionString", [](Self& s, Args) { return Variant(s.ConnectionString()); });
        return m;
    }();
    return table;
}

}  // namespace host
