/*
 * Chooses the engine for a connection string by its prefix and opens a session for it.
 */
#include "host/database.h"

#include "host/com_error.h"
#include "host/text.h"

namespace host {

DbEngine engine_of(std::string_view cs) {
    const std::string s = lower(trim(cs));
    if (s.rfind("sqlite:", 0) == 0) return DbEngine::Sqlite;
    if (s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0) return DbEngine::Postgres;
    throw ComError(kDbConnectError, "Connection", "unknown kind of connection string: " + std::string(cs.substr(0, 40)));
}

std::unique_ptr<DbSession> open_session(std::string_view cs, const std::string& base_dir) {
    const std::string s = trim(cs);
    if (engine_of(s) == DbEngine::Postgres) return open_postgres(s);
    // Seven characters strip "sqlite:" in any case; a relative "data/site.db" with base_dir "/srv"
    // becomes "/srv/data/site.db".
    std::string path = s.substr(7);
    if (!path.empty() && path[0] != '/' && !base_dir.empty()) path = base_dir + "/" + path;
    return open_sqlite(path);
}

}  // namespace host
