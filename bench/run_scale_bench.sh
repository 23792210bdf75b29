#!/usr/bin/env bash
# How each dynamic page's cost grows with the site: runs the dynamic
# benchmark (page cache off) on a small and a large demo site and prints the
# requests/s of both and the cost ratio (large over small; 1.0 = flat).
#
#   bench/run_scale_bench.sh                       5,000 and 50,000 records a section
#   SMALL=5000 LARGE=20000 bench/run_scale_bench.sh
#   bash scripts/pg_cluster.sh env ENGINE=postgresql bench/run_scale_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

SMALL=${SMALL:-5000}
LARGE=${LARGE:-50000}
OUT=$(mktemp -d /tmp/orvane-scale-bench.XXXXXX)
trap 'rm -rf "$OUT"' EXIT

for n in "$SMALL" "$LARGE"; do
  echo "== $n + $n records"
  if [[ ${ENGINE:-sqlite} == postgresql ]]; then
    # A database of its own for each site.
    BASE_PG=${BASE_PG:-$ORVANE_TEST_PG}
    psql -q "$BASE_PG" -c "drop database if exists orvane_scale_$n" -c "create database orvane_scale_$n"
    ORVANE_TEST_PG=$(sed "s#:///[^?]*?#:///orvane_scale_$n?#" <<<"$BASE_PG")
    export ORVANE_TEST_PG
  fi
  SOFTWARE=$n ARTICLES=$n CACHE=0 bench/run_dynamic_bench.sh | tee "$OUT/$n.txt"
done

# The table rows: page, static r/s, static p99, dynamic r/s, dynamic p99.
rows() { awk 'NF == 5 && $2 ~ /^[0-9]+$/ {print $1, $4}' "$OUT/$1.txt"; }
printf '\n%-14s %12s %12s %12s\n' page "r/s at $SMALL" "r/s at $LARGE" "cost ratio"
join <(rows "$SMALL" | sort) <(rows "$LARGE" | sort) |
  awk '{printf "%-14s %12d %12d %12.2f\n", $1, $2, $3, ($3 > 0 ? $2 / $3 : 0)}'
