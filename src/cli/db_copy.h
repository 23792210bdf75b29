#pragma once
// Moves a site's data from one database to another (the embedded SQLite
// database to PostgreSQL, typically): every table of the schema, in one
// transaction on the target, with the row counts compared before it commits.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/database.h"

namespace orvane::cli {

// A copy that was refused or failed; the target is as it was.
struct CopyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TableCopied {
    std::string table;  // the target's name of the table
    long long rows = 0;
};

struct CopyOptions {
    bool replace = false;  // empty the target's tables first (else a target holding records is refused)
    std::function<void(const TableCopied&)> progress;  // told as each table is done
};

// The tables a copy moves: the site's data, not the schema version (each
// database keeps its own) nor what running nodes keep (sessions, generator
// runs in hand).
std::vector<std::string> copied_tables(host::DbSession& db);

// `source` must hold the newest schema; `target` is brought to it first. The
// source is read in one snapshot; the target's identity sequences move past
// the copied keys. Raises CopyError (or the engine's ComError) with nothing
// committed.
std::vector<TableCopied> copy_database(host::DbSession& source, host::DbSession& target, const CopyOptions& options);

}  // namespace orvane::cli
