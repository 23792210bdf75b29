#pragma once
// Connection: one database connection of a page, on a pooled engine session.
// Statements are translated for the engine (with a cache by text) and run.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "host/db_pool.h"
#include "host/dispatch.h"

namespace host {

class Recordset;

class Connection : public Dispatchable<Connection> {
public:
    // `wrote` (may be null) is set when a statement here changes the database.
    explicit Connection(std::shared_ptr<DbPools> pools, std::shared_ptr<std::atomic<bool>> wrote = nullptr)
        : pools_(std::move(pools)), wrote_(std::move(wrote)) {}
    std::string_view class_name() const override { return "Connection"; }
    static const Members<Connection>& members();

    void Open(std::string_view connection_string);
    void Close();
    long State() const { return lease_ ? 1 : 0; }
    const std::string& ConnectionString() const { return connection_string_; }

    // Runs a statement; a recordset of its rows, or a closed one for a
    // statement without rows. `affected` receives the number of rows changed.
    std::shared_ptr<Recordset> Execute(std::string_view statement, long* affected = nullptr);
    // The same with values bound to "?" marks (never written into the text).
    std::shared_ptr<Recordset> Execute(std::string_view statement, std::span<const Variant> params,
                                       long* affected = nullptr);
    // Schema rowsets: 20 = tables (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
    // TABLE_TYPE), 4 = columns of the table named in criteria (third item).
    std::shared_ptr<Recordset> OpenSchema(long schema, const Variant& criteria = {});

    // Statements the caller is about to run, sent to the engine together (one
    // round trip on a server database). Running one of them afterwards, with
    // the same text and values, takes its rows from here, once. A statement
    // run here that writes drops what is kept; one that failed runs again.
    void read_ahead(std::span<const Statement> statements);
    // A change made past `run` (a recordset writing its row): drops what
    // was read ahead, and counts as a write of the request.
    void changed() {
        read_ahead_.clear();
        if (wrote_) *wrote_ = true;
    }

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // For recordsets and the kernel.
    DbSession& session();
    std::string translate(std::string_view statement);
    DbResult run(std::string_view statement, std::span<const Variant> params = {});

private:
    struct ReadAhead {
        Statement statement;
        DbResult result;
    };
    std::optional<DbResult> take_read_ahead(std::string_view statement, std::span<const Variant> params);

    std::shared_ptr<DbPools> pools_;
    std::shared_ptr<std::atomic<bool>> wrote_;
    std::vector<ReadAhead> read_ahead_;
    DbPools::Lease lease_;
    std::string connection_string_;
};

}  // namespace host
