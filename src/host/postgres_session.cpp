// PostgreSQL engine: the server database for larger sites.
#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <unordered_set>

#include "host/com_error.h"
#include "host/database.h"
#include "host/text.h"

namespace host {

namespace {

// Lets a Result own its PGresult, so PQclear runs on every return and every throw that follows.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// "?" placeholders become "$1", "$2", ... (never inside literals or quoted names).
std::string numbered_placeholders(std::string_view sql) {
    // The loop remembers one open quote character; while it is set, each character is copied as
    // is, including '?', until the same character closes it. A doubled quote inside a literal
    // closes and reopens it, so it still stays quoted. Example: where a = ? and b = '?' and c = ?
    // becomes where a = $1 and b = '?' and c = $2.
    std::string out;
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            // Pre-increment numbers from 1 in the order the marks appear, which is the order of
            // the params span.
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Values are read in text form and typed by the column's type.
Variant read_value(const PGresult* r, int row, int col) {
    // NULL is tested first, because the text of a NULL field carries no value of its own.
    if (PQgetisnull(r, row, col)) return Variant::null();
    // Built from PQgetlength, so the value's length comes from the result rather than from a
    // terminator.
    const std::string text(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
    // The column's type code picks the Variant type, and any code not listed stays text. strtoll
    // and strtod read the leading number, and text that does not parse gives 0.
    switch (PQftype(r, col)) {
        case 16: return Variant(text == "t");  // bool
        case 20: case 21: case 23: return Variant(std::strtoll(text.c_str(), nullptr, 10));
        case 700: case 701: case 1700: return Variant(std::strtod(text.c_str(), nullptr));
        case 1082: case 1114: case 1184: {
            Date d;
            // Only the first 19 characters are parsed, so anything after them is dropped. If
            // parse_date rejects the text, the value is returned as plain text.
            if (parse_date(text.substr(0, 19), d)) return Variant(d);
            return Variant(text);
        }
        default: return Variant(text);
    }
}

// Copies the whole PGresult into a DbResult: the column names, every row converted by read_value,
// and the affected count. has_rows is true only for a statement that returns rows, even when it
// returns none.
DbResult to_result(const PGresult* r) {
    DbResult result;
    result.has_rows = PQresultStatus(r) == PGRES_TUPLES_OK;
    const int ncol = PQnfields(r);
    for (int c = 0; c < ncol; ++c) result.columns.emplace_back(PQfname(r, c));
    const int nrow = PQntuples(r);
    result.rows.reserve(static_cast<std::size_t>(nrow));
    for (int i = 0; i < nrow; ++i) {
        std::vector<Variant> row;
        row.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) row.push_back(read_value(r, i, c));
        result.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(const_cast<PGresult*>(r));
    // PQcmdTuples gives an empty string for commands that report no count, and that becomes 0.
    result.affected = tuples && *tuples ? std::atoll(tuples) : 0;
    return result;
}

// A DbSession over one libpq connection. Values are sent as text parameters, and a statement text
// that repeats is prepared on the server and then reused by its name. The transaction state is
// only the flag set by begin, commit and rollback.
class PostgresSession : public DbSession {
public:
    // PQconnectdb returns null only when memory runs out; otherwise the status decides. If the
    // constructor throws, conn_ is already built, so its deleter still runs PQfinish.
    explicit PostgresSession(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK)
            throw ComError(kDbConnectError, "PostgreSQL",
                           std::string("cannot connect: ") + (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
        // Runs as one script, so both settings are in place before any caller statement; a failure
        // here throws from the constructor.
        execute_script("set client_encoding = 'UTF8'; set client_min_messages = warning");
    }

    DbEngine engine() const override { return DbEngine::Postgres; }

    DbResult execute(std::string_view sql, std::span<const Variant> params) override {
        // run throws on any failure, so to_result only ever sees a successful result.
        return to_result(run(sql, params).get());
    }

    // The statements go out in one pipeline, each sent as `run` would send
    // it, and their replies are read after one sync. Inside a transaction
    // nothing is sent: a failing statement would abort it.
    std::vector<std::optional<DbResult>> execute_batch(std::span<const Statement> statements) override {
        // One slot per statement. A slot stays empty when its statement was not sent or did not
        // succeed. No statement is sent at all when the list is empty, a transaction is open, or
        // pipeline mode cannot be entered.
        std::vector<std::optional<DbResult>> results(statements.size());
        if (statements.empty() || in_transaction_ || !PQenterPipelineMode(conn_.get())) return results;
        struct Sent {
            std::size_t index;
            std::string text, name;
            bool prepare;  // the reply to a PQsendPrepare
        };
        std::vector<Sent> sent;
        bool sending = true;
        for (std::size_t i = 0; i < statements.size() && sending; ++i) {
            const Statement& statement = statements[i];
            // The same text run would build, so the seen_ and prepared_ keys match between both
            // paths.
            const std::string text = statement.params.empty() ? statement.sql : numbered_placeholders(statement.sql);
            // values holds the strings that pointers points into, and it must stay alive until the
            // send calls of this iteration return.
            std::vector<std::string> values(statement.params.size());
            std::vector<const char*> pointers(statement.params.size());
            bind_text(statement.params, values, pointers);
            const int n = static_cast<int>(statement.params.size());
            Plan plan = plan_for(text);
            // At the cap the statement runs directly, because nothing is deallocated in the middle
            // of a pipeline.
            if (plan.how == Plan::Prepare && prepared_.size() >= kMaxPrepared) plan.how = Plan::Direct;
            if (plan.how == Plan::Prepare) {
                // A preparation and its execution are two queued requests, each with its own
                // reply, so each gets its own Sent entry. Once any send fails, the loop stops and
                // the later slots stay empty.
                sending = PQsendPrepare(conn_.get(), plan.name.c_str(), text.c_str(), 0, nullptr) == 1;
                if (sending) sent.push_back({i, text, plan.name, true});
            }
            if (sending)
                sending = (plan.how == Plan::Direct
                               ? PQsendQueryParams(conn_.get(), text.c_str(), n, nullptr, pointers.data(), nullptr,
                                                   nullptr, 0)
                               : PQsendQueryPrepared(conn_.get(), plan.name.c_str(), n, pointers.data(), nullptr,
                                                     nullptr, 0)) == 1;
            if (sending) sent.push_back({i, text, plan.name, false});
        }
        // The sync closes the pipeline. The replies are then read in the order they were queued,
        // one per Sent entry.
        PQpipelineSync(conn_.get());
        for (const Sent& s : sent) {
            Result r(PQgetResult(conn_.get()));
            if (!r) break;  // the connection is lost
            while (PGresult* end = PQgetResult(conn_.get())) PQclear(end);
            const auto status = PQresultStatus(r.get());
            // After an error the server skips everything up to the sync, so later replies fail
            // this test and their slots stay empty. A failed preparation therefore also fails its
            // execution.
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) continue;
            // The name is recorded only after the server confirms the preparation.
            if (s.prepare) prepared_.emplace(s.text, s.name);
            else results[s.index] = to_result(r.get());
        }
        // Also reached after the loop breaks on a lost connection, so pipeline mode is always left
        // here.
        leave_pipeline();
        return results;
    }

    void execute_script(const std::string& sql) override {
        // PQexec accepts several semicolon-separated statements without parameters, and check sees
        // the final result.
        Result r(PQexec(conn_.get(), sql.c_str()));
        check(r, sql);
    }

    long long insert(std::string_view sql, std::span<const Variant> params, std::string_view key_column) override {
        // With no key column the statement runs once and 0 is returned. Otherwise a returning
        // clause brings back the new key: the first column of the first row, or 0 when no row
        // comes back.
        if (key_column.empty()) {
            execute(sql, params);
            return 0;
        }
        auto result = execute(std::string(sql) + " returning " + quote_name(key_column), params);
        return result.rows.empty() ? 0 : result.rows[0][0].to_long();
    }

    std::vector<std::string> tables() override {
        std::vector<std::string> names;
        for (auto& row : execute("select table_name from information_schema.tables where table_schema = "
                                 "current_schema() and table_type = 'BASE TABLE' order by table_name",
                                 {})
                             .rows)
            names.push_back(row[0].text());
        return names;
    }

    std::vector<DbColumnInfo> columns(std::string_view table) override {
        // Lowercased to match quote_name, which folds names to lowercase, so tables created
        // through it are found here.
        const Variant name{lower(table)};
        auto info = execute(
            "select c.column_name, c.data_type, "
            " exists (select 1 from information_schema.table_constraints t "
            "   join information_schema.key_column_usage k on k.constraint_name = t.constraint_name "
            "    and k.table_schema = t.table_schema "
            "   where t.table_schema = c.table_schema and t.table_name = c.table_name "
            "     and t.constraint_type = 'PRIMARY KEY' and k.column_name = c.column_name), "
            " (c.is_identity = 'YES' or coalesce(c.column_default, '') like 'nextval%') "
            "from information_schema.columns c where c.table_schema = current_schema() and c.table_name = ? "
            "order by c.ordinal_position",
            std::span<const Variant>(&name, 1));
        std::vector<DbColumnInfo> cols;
        // Each row gives the name, the data type, whether the column belongs to the primary key,
        // and whether it is an identity column or defaults to nextval.
        for (auto& row : info.rows) cols.push_back({row[0].text(), row[1].text(), row[2].to_bool(), row[3].to_bool()});
        return cols;
    }

    void begin() override {
        execute_script("begin");
        // Set only after begin succeeded.
        in_transaction_ = true;
    }
    void commit() override {
        // Cleared before the statement is sent, so the flag is false even when commit throws.
        // rollback does the same.
        in_transaction_ = false;
        execute_script("commit");
    }
    void rollback() override {
        in_transaction_ = false;
        execute_script("rollback");
    }
    bool in_transaction() const override { return in_transaction_; }
    // Unhealthy when leave_pipeline has given up on the connection, or when libpq reports it is no
    // longer OK.
    bool healthy() const override { return !broken_ && PQstatus(conn_.get()) == CONNECTION_OK; }
    std::string quote_name(std::string_view name) const override {
        // Lowercases the name and doubles any embedded double quote. Example: Ord"X becomes
        // "ord""x".
        return "\"" + replace_all(lower(name), "\"", "\"\"") + "\"";
    }
    // Statements seen twice are prepared, and a prepared one may get a
    // generic plan.
    bool plans_bound_patterns() const override { return false; }

private:
    struct ConnDeleter {
        void operator()(PGconn* c) const { PQfinish(c); }
    };

    // Cap on statements kept prepared. run deallocates them all when the cap is reached, while
    // execute_batch sends directly instead.
    static constexpr std::size_t kMaxPrepared = 512;

    // How a statement is sent: one seen once runs directly (a single round
    // trip), since the library writes many statements with their values in
    // the text; one seen for the second time is prepared and reused by its
    // name from then on.
    struct Plan {
        enum { Direct, Prepare, Prepared } how;
        std::string name;
    };
    Plan plan_for(const std::string& text) {
        // A text already prepared reuses its name. A text added to seen_ for the first time runs
        // directly.
        if (auto it = prepared_.find(text); it != prepared_.end()) return {Plan::Prepared, it->second};
        if (seen_.insert(text).second) {
            // Past 4096 entries the set is emptied, including the text just added, so every text
            // counts as new again.
            if (seen_.size() > 4096) seen_.clear();
            return {Plan::Direct, {}};
        }
        // The counter is never reset, so a name is not reused, even after deallocate all.
        return {Plan::Prepare, "s" + std::to_string(++statement_counter_)};
    }

    Result run(std::string_view sql, std::span<const Variant> params) {
        // Without params the SQL goes out unchanged, and any '?' stays as written.
        const std::string text = params.empty() ? std::string(sql) : numbered_placeholders(sql);
        std::vector<std::string> values(params.size());
        std::vector<const char*> pointers(params.size());
        bind_text(params, values, pointers);
        const int n = static_cast<int>(params.size());
        const Plan plan = plan_for(text);
        if (plan.how == Plan::Direct) {
            Result r(PQexecParams(conn_.get(), text.c_str(), n, nullptr, pointers.data(), nullptr, nullptr, 0));
            check(r, text);
            return r;
        }
        if (plan.how == Plan::Prepare) {
            // At the cap, every server-side statement is dropped and the map emptied before the
            // new one is prepared.
            if (prepared_.size() >= kMaxPrepared) {
                execute_script("deallocate all");
                prepared_.clear();
            }
            // Zero parameter types lets the server infer the type of each $n.
            Result prep(PQprepare(conn_.get(), plan.name.c_str(), text.c_str(), 0, nullptr));
            check(prep, text);
            prepared_.emplace(text, plan.name);
        }
        // Reached both for a text prepared earlier and for one prepared just above.
        Result r(PQexecPrepared(conn_.get(), plan.name.c_str(), n, pointers.data(), nullptr, nullptr, 0));
        check(r, text);
        return r;
    }

    // Reads up to the sync and leaves pipeline mode; a connection that
    // cannot leave it is given up, so the pool drops it.
    void leave_pipeline() {
        // Reads until the sync result arrives, two null results have been seen, or the connection
        // stops being OK.
        for (int nulls = 0; nulls < 2 && PQstatus(conn_.get()) == CONNECTION_OK;) {
            Result r(PQgetResult(conn_.get()));
            if (!r) ++nulls;
            else if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
        }
        // PQexitPipelineMode fails while results are still pending, so the session is marked
        // broken.
        if (!PQexitPipelineMode(conn_.get())) broken_ = true;
    }

    static void bind_text(std::span<const Variant> params, std::vector<std::string>& values,
                          std::vector<const char*>& pointers) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Variant& v = params[i];
            // A null or empty value leaves its pointer null, and libpq sends a null pointer as SQL
            // NULL.
            if (v.is_null() || v.is_empty()) continue;
            // Booleans go as "1" or "0", and dates as their full text.
            if (v.type() == Variant::Type::Boolean) values[i] = v.to_bool() ? "1" : "0";
            else if (v.type() == Variant::Type::Date) values[i] = v.to_date().full_text();
            else values[i] = v.text();
            pointers[i] = values[i].c_str();
        }
    }

    void check(const Result& r, std::string_view sql) {
        // A missing result counts as a fatal error, and its message is then taken from the
        // connection.
        const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        // Trailing newlines and spaces are trimmed, and the SQL is cut to 300 characters in the
        // message.
        std::string message = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_.get());
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        // A failed statement aborts an open transaction; outside one, nothing is left half done.
        throw ComError(kDbError, "PostgreSQL", message + " in: " + std::string(sql.substr(0, 300)));
    }

    std::unique_ptr<PGconn, ConnDeleter> conn_;
    // Maps each statement text, after placeholder numbering, to its server statement name.
    std::map<std::string, std::string> prepared_;
    // Texts seen once and not yet prepared; plan_for empties it past its limit.
    std::unordered_set<std::string> seen_;
    long statement_counter_ = 0;
    bool in_transaction_ = false;
    bool broken_ = false;
};

}  // namespace

// Returns a connected session; the constructor throws ComError when the connection fails.
std::unique_ptr<DbSession> open_postgres(const std::string& uri) { return std::make_unique<PostgresSession>(uri); }

}  // namespace host
