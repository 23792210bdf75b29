#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs the upload parser benchmark:
# MB/s for bodies of 5, 20 and 80 MB, spooled and in memory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target bench_upload_bench
./build-bench/bench_upload_bench --benchmark_min_time=1 "$@"
