#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# ccache keeps repeated builds of the same sources quick.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build-test -j"$(nproc)"
# The database tests run on SQLite and on a private PostgreSQL cluster.
bash scripts/pg_cluster.sh ctest --test-dir build-test --output-on-failure -j"$(nproc)"
# The multipart parser under libFuzzer for a minute.
bash scripts/fuzz.sh 60
