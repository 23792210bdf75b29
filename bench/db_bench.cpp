// Statements per second through the kernel's Execute path (translation, pool,
// recordset) against the same statements on the raw engine, in one run, with
// the ratio of the two. SQLite always; PostgreSQL when ORVANE_TEST_PG names a
// cluster (scripts/pg_cluster.sh sets it).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "host/database.h"
#include "host/memory_host.h"
#include "kernel/download_cls.h"
#include "site/site_registry.h"

namespace {

constexpr int kRows = 5000;

// One site with a filled database per engine, kept for the whole run.
struct Site {
    std::filesystem::path dir;
    std::unique_ptr<host::MemoryHost> host;
    std::string connection;
    std::shared_ptr<host::Context> ctx;
    std::shared_ptr<orvane::DownLoad_Cls> kernel;
    long next_id = 1;
};

std::string point_select(long id) {
    return "select * from [OV_SoftInfo] where softid = " + std::to_string(id);
}
const char* kList = "select top 20 softid, SoftName, SoftTime, Hits from [OV_SoftInfo] where isLock = 0 order by SoftTime desc";
std::string insert_row(long n) {
    return "insert into [OV_SoftInfo] (SoftName, sortid, rootid, SoftTime) values ('bench " + std::to_string(n) +
           "', 1, 1, '2026-01-05 10:00:00')";
}

Site& site(host::DbEngine engine) {
    static std::map<host::DbEngine, Site> sites;
    auto it = sites.find(engine);
    if (it != sites.end()) return it->second;
    Site& s = sites[engine];
    s.dir = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(s.dir / "www");
    std::filesystem::create_directories(s.dir / "data");
    if (engine == host::DbEngine::Sqlite) {
        s.connection = "sqlite:data/bench.db";
    } else {
        const std::string admin = std::getenv("ORVANE_TEST_PG");
        host::open_postgres(admin)->execute_script("drop database if exists orvane_bench with (force)");
        host::open_postgres(admin)->execute_script("create database orvane_bench");
        const auto slash = admin.find('/', admin.find("://") + 3);
        s.connection = admin.substr(0, slash + 1) + "orvane_bench" + admin.substr(admin.find('?', slash));
    }
    s.host = std::make_unique<host::MemoryHost>(s.dir / "www", site::full_registry());
    s.ctx = s.host->context(host::RawRequest{});
    s.kernel = std::make_shared<orvane::DownLoad_Cls>(s.ctx);
    s.host->application().set(s.kernel->CacheName + "OV_Soft_ConnectionDatabase", host::Variant(s.connection));
    s.kernel->Execute("select count(*) from OV_SoftInfo");  // creates the schema
    auto session = host::open_session(s.connection, s.dir.string());
    session->begin();
    for (int i = 0; i < kRows; ++i) session->execute(host::translate_sql(insert_row(i), engine == host::DbEngine::Sqlite
                                                                                       ? host::SqlDialect::Sqlite
                                                                                       : host::SqlDialect::Postgres),
                                                     {});
    session->commit();
    return s;
}

// ---- the kernel's path ----------------------------------------------------

void kernel_run(benchmark::State& state, host::DbEngine engine, int kind) {
    Site& s = site(engine);
    long n = 0;
    for (auto _ : state) {
        if (kind == 0) {
            auto rs = s.kernel->Execute(point_select(n++ % kRows + 1));
            benchmark::DoNotOptimize(rs->field(host::Variant("SoftName")));
        } else if (kind == 1) {
            auto rs = s.kernel->Execute(kList);
            for (; !rs->eof(); rs->MoveNext())
                for (long c = 0; c < 4; ++c) benchmark::DoNotOptimize(rs->field(host::Variant(c)));
        } else {
            s.kernel->Execute(insert_row(n++));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- the raw engines -------------------------------------------------------

void sqlite_raw(benchmark::State& state, int kind) {
    Site& s = site(host::DbEngine::Sqlite);
    sqlite3* db = nullptr;
    sqlite3_open((s.dir / "data/bench.db").c_str(), &db);
    sqlite3_exec(db, "pragma journal_mode=WAL; pragma synchronous=NORMAL", nullptr, nullptr, nullptr);
    const std::string list = host::translate_sql(kList, host::SqlDialect::Sqlite);
    sqlite3_stmt* list_stmt = nullptr;
    sqlite3_prepare_v2(db, list.c_str(), -1, &list_stmt, nullptr);
    long n = 0;
    for (auto _ : state) {
        if (kind == 1) {
            sqlite3_reset(list_stmt);
            while (sqlite3_step(list_stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(list_stmt); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(list_stmt, c));
            continue;
        }
        // Point selects and inserts carry their values in the text, as the library writes them.
        const std::string sql = kind == 0 ? "select * from OV_SoftInfo where softid = " + std::to_string(n++ % kRows + 1)
                                          : host::translate_sql(insert_row(n++), host::SqlDialect::Sqlite);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_finalize(list_stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void postgres_raw(benchmark::State& state, int kind) {
    Site& s = site(host::DbEngine::Postgres);
    PGconn* conn = PQconnectdb(s.connection.c_str());
    const std::string list = host::translate_sql(kList, host::SqlDialect::Postgres);
    PQclear(PQprepare(conn, "list", list.c_str(), 0, nullptr));
    long n = 0;
    for (auto _ : state) {
        PGresult* r = nullptr;
        if (kind == 1) {
            r = PQexecPrepared(conn, "list", 0, nullptr, nullptr, nullptr, 0);
        } else {
            const std::string sql = kind == 0 ? "select * from OV_SoftInfo where softid = " + std::to_string(n++ % kRows + 1)
                                              : host::translate_sql(insert_row(n++), host::SqlDialect::Postgres);
            r = PQexec(conn, sql.c_str());
        }
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c) benchmark::DoNotOptimize(PQgetvalue(r, i, c));
        PQclear(r);
    }
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations());
}

// Collects items per second by name to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) rates[r.benchmark_name()] = r.counters.at("items_per_second");
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"point_select", "top20_list", "insert"};
    std::vector<std::string> engines = {"sqlite"};
    if (std::getenv("ORVANE_TEST_PG")) engines.push_back("postgres");
    for (const auto& e : engines) {
        const auto engine = e == "sqlite" ? host::DbEngine::Sqlite : host::DbEngine::Postgres;
        for (int k = 0; k < 3; ++k) {
            benchmark::RegisterBenchmark((e + "/" + kinds[k] + "/kernel").c_str(),
                                         [engine, k](benchmark::State& st) { kernel_run(st, engine, k); });
            benchmark::RegisterBenchmark((e + "/" + kinds[k] + "/raw").c_str(), [engine, k](benchmark::State& st) {
                engine == host::DbEngine::Sqlite ? sqlite_raw(st, k) : postgres_raw(st, k);
            });
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\ncost of the kernel path (raw statements per second / kernel statements per second; goal <= 2.0)\n";
    for (const auto& e : engines)
        for (const char* k : kinds) {
            const std::string base = e + "/" + k;
            if (reporter.rates.count(base + "/raw") && reporter.rates.count(base + "/kernel"))
                std::printf("  %-24s %.2fx\n", base.c_str(), reporter.rates[base + "/raw"] / reporter.rates[base + "/kernel"]);
        }
    return 0;
}
