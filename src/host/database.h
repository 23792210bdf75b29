#pragma once
// The engines under the database objects. A DbSession is one live engine
// connection; statements reach it already translated for its dialect, with
// values bound as parameters ("?" placeholders, numbered by the session).
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/variant.h"

namespace host {

enum class DbEngine { Sqlite, Postgres };

struct DbResult {
    bool has_rows = false;  // the statement returns rows (even none)
    std::vector<std::string> columns;
    std::vector<std::vector<Variant>> rows;
    long long affected = 0;
};

// A statement with the values bound to its "?" marks.
struct Statement {
    std::string sql;
    std::vector<Variant> params;
};

struct DbColumnInfo {
    std::string name;
    std::string type;  // the engine's type name
    bool primary_key = false;
    bool auto_key = false;
};

class DbSession {
public:
    virtual ~DbSession() = default;
    virtual DbEngine engine() const = 0;
    // Runs one statement. Parameters are written "?" in the text. A failing
    // statement raises a ComError with the engine's message.
    virtual DbResult execute(std::string_view sql, std::span<const Variant> params = {}) = 0;
    // Runs several reading statements in one round trip, on an engine where
    // each statement costs one. A statement that failed, or was not run, has
    // no result; nothing raises. An engine in the process runs none.
    virtual std::vector<std::optional<DbResult>> execute_batch(std::span<const Statement> statements) {
        return std::vector<std::optional<DbResult>>(statements.size());
    }
    // Runs an insert and returns the new row's auto key (0 when the table has none).
    // Runs several statements separated by ";" (schema scripts), without parameters.
    virtual void execute_script(const std::string& sql) = 0;
    virtual long long insert(std::string_view sql, std::span<const Variant> params, std::string_view key_column) = 0;
    virtual std::vector<std::string> tables() = 0;
    virtual std::vector<DbColumnInfo> columns(std::string_view table) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool in_transaction() const = 0;
    // False once the engine connection is broken; the pool then drops it.
    virtual bool healthy() const = 0;
    // Quotes a table or column name for this engine.
    virtual std::string quote_name(std::string_view name) const = 0;
    // True when a "like" pattern bound as a parameter is planned as well as
    // one written into the statement. An engine that may keep one plan for
    // every value of a statement says false: that plan cannot know the
    // pattern, so it would not choose the trigram index.
    virtual bool plans_bound_patterns() const { return true; }
};

// Every statement of a change, or none of them: begins on a session, rolls
// back when it ends without commit().
class SessionTransaction {
public:
    explicit SessionTransaction(DbSession& session) : session_(session) { session_.begin(); }
    ~SessionTransaction() {
        if (open_) try { session_.rollback(); } catch (...) {}
    }
    SessionTransaction(const SessionTransaction&) = delete;
    SessionTransaction& operator=(const SessionTransaction&) = delete;
    void commit() {
        session_.commit();
        open_ = false;
    }

private:
    DbSession& session_;
    bool open_ = true;
};

// Opens a session for a connection string: "sqlite:PATH" (relative paths
// from `base_dir`) or "postgresql://..." / "postgres://...".
std::unique_ptr<DbSession> open_session(std::string_view connection_string, const std::string& base_dir);
// How an SQLite file is opened: a site database is created when missing and
// runs in WAL mode; a document (a skin file an administrator exchanges) must
// exist already and keeps a rollback journal, so it stays one plain file.
enum class SqliteOpen { Site, Document };
std::unique_ptr<DbSession> open_sqlite(const std::string& path, SqliteOpen how = SqliteOpen::Site);
std::unique_ptr<DbSession> open_postgres(const std::string& uri);

// The engine a connection string names; raises for an unknown kind.
DbEngine engine_of(std::string_view connection_string);

// Engine error numbers: what a failing statement raises.
inline constexpr long kDbError = -2147217900;
inline constexpr long kDbConnectError = -2147467259;

}  // namespace host
