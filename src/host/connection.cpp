/*
 * Ties a script-visible database connection to a pooled engine session. Open leases a session, and
 * every statement passes through run, which translates it for the session's engine and executes it
 * with bound values. read_ahead sends several statements in one execute_batch call and keeps the
 * results that came back, and run hands each kept result out once for the same text and values.
 * Any non-select statement, BeginTrans, Close and changed() drop what is kept, and non-selects
 * also set the shared wrote flag when one was given.
 */
#include "host/connection.h"

#include <algorithm>

#include "host/com_error.h"
#include "host/recordset.h"
#include "host/text.h"

namespace host {

// Assigning over an existing lease first gives the old session back to its pool, so a second Open
// switches sessions instead of holding two.
void Connection::Open(std::string_view connection_string) {
    if (!pools_) throw ComError(kDbConnectError, "Connection", "no database available in this host");
    lease_ = pools_->acquire(connection_string);
    connection_string_ = std::string(connection_string);
}

void Connection::Close() {
    read_ahead_.clear();
    lease_.release();
}

DbSession& Connection::session() {
    // Every database call goes through here, so anything run before Open or after Close raises the
    // recordset's closed-object error.
    if (!lease_) throw ComError(Recordset::kClosed, "Connection", "Operation is not allowed when the object is closed.");
    return *lease_;
}

std::string Connection::translate(std::string_view statement) {
    return pools_->translator(session().engine()).translate(statement);
}

namespace {
bool reads_only(std::string_view statement);
}  // namespace

DbResult Connection::run(std::string_view statement, std::span<const Variant> params) {
    if (auto kept = take_read_ahead(statement, params)) return std::move(*kept);
    // Only statements that do not start with select mark the request as written; for example "
    // (SELECT ..." counts as a read.
    if (wrote_ && !reads_only(statement)) *wrote_ = true;
    return session().execute(translate(statement), params);
}

void Connection::read_ahead(std::span<const Statement> statements) {
    std::vector<Statement> translated;
    translated.reserve(statements.size());
    // Results are kept under the untranslated text, because run matches the text the caller passes
    // before translating it.
    for (const Statement& s : statements) translated.push_back({translate(s.sql), s.params});
    auto results = session().execute_batch(translated);
    // A statement with no result (it failed, or the engine batches nothing) is not kept, so
    // running it later goes to the engine.
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (results[i]) read_ahead_.push_back({statements[i], std::move(*results[i])});
}

namespace {

bool same_values(std::span<const Variant> a, std::span<const Variant> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Variant& x, const Variant& y) {
        return x.type() == y.type() && x.text() == y.text();
    });
}

bool reads_only(std::string_view statement) {
    const auto start = statement.find_first_not_of(" \t\r\n(");
    // Only the six characters after leading blanks and parentheses are compared,
    // case-insensitively; an empty or all-blank statement is not a read.
    return start != std::string_view::npos && lower(statement.substr(start, 6)) == "select";
}

}  // namespace

std::optional<DbResult> Connection::take_read_ahead(std::string_view statement, std::span<const Variant> params) {
    if (read_ahead_.empty()) return std::nullopt;
    if (!reads_only(statement)) {
        read_ahead_.clear();
        return std::nullopt;
    }
    const auto kept = std::find_if(read_ahead_.begin(), read_ahead_.end(), [&](const ReadAhead& r) {
        return r.statement.sql == statement && same_values(r.statement.params, params);
    });
    if (kept == read_ahead_.end()) return std::nullopt;
    // The result is moved out and its entry erased, so each kept entry is served at most once.
    DbResult result = std::move(kept->result);
    read_ahead_.erase(kept);
    return result;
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
    DbResult result = run(statement, params);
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
        // Criteria must be an array of at least three items; otherwise table stays empty and the
        // session is asked for the columns of the empty name.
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

void Connection::BeginTrans() {
    // Kept results were read before the transaction began, so they are dropped rather than served
    // inside it.
    read_ahead_.clear();
    session().begin();
}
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
                        // A second script argument receives the affected count, written back into
                        // the argument span.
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
