#pragma once
// Translates the statements the library builds (Access / SQL Server flavour:
// [names], top n, GetDate(), Now(), Date(), datediff, like '%Y-M-D%', ...) into
// the dialect of the engine underneath. String literals and "quoted" names are
// never changed. A statement the translator does not understand is returned
// unchanged, so the engine reports it.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

enum class SqlDialect { Sqlite, Postgres };

std::string translate_sql(std::string_view statement, SqlDialect dialect);

// translate_sql with a cache keyed by the statement text; safe to share
// between threads. The cache is emptied when it reaches `capacity` entries.
// Returns a copy: another thread may empty the cache at any time.
class SqlTranslator {
public:
    explicit SqlTranslator(SqlDialect dialect, std::size_t capacity = 4096);

    std::string translate(std::string_view statement);
    SqlDialect dialect() const { return dialect_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    SqlDialect dialect_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> cache_;
};

}  // namespace host
