#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs the database benchmark on SQLite
# and on a private PostgreSQL cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target bench_db_bench
bash scripts/pg_cluster.sh ./build-bench/bench_db_bench --benchmark_min_time=1 "$@"
