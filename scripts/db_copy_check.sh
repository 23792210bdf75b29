#!/usr/bin/env bash
# A demo site (20,000 software records + 20,000 articles by default) moved
# from its SQLite database to PostgreSQL with `orvane db copy`, and the whole
# site generated from each database: the two www/ trees must be identical
# (diff -r). Runs on a private PostgreSQL cluster (scripts/pg_cluster.sh);
# everything is removed afterwards.
#
#   bash scripts/db_copy_check.sh
#
# SOFTWARE, ARTICLES: the demo's size.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${ORVANE_TEST_PG:-}" ]]; then exec bash scripts/pg_cluster.sh bash "$0" "$@"; fi

SOFTWARE=${SOFTWARE:-20000}
ARTICLES=${ARTICLES:-20000}

bash scripts/setup.sh >/dev/null
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane -j2 >/dev/null
O=$PWD/build-bench/orvane

WORK=$(mktemp -d /tmp/orvane-db-copy.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
psql -q "$ORVANE_TEST_PG" -c "create database orvane_copy_check" >/dev/null
DB=${ORVANE_TEST_PG/\/\/\/postgres/\/\/\/orvane_copy_check}

exec 3>&2
timed() {  # command...: runs it and says how long it took
  local start=$SECONDS
  "$@"
  echo "orvane $2 $3: $((SECONDS - start)) s" >&3
}

echo "demo site: $SOFTWARE software records, $ARTICLES articles (SQLite)"
timed $O demo --software "$SOFTWARE" --articles "$ARTICLES" --site "$WORK/sqlite" >/dev/null
# The same site folder twice; the copy moves the second one to PostgreSQL.
cp -a "$WORK/sqlite" "$WORK/postgresql"
timed $O db copy --site "$WORK/postgresql" --to "$DB"

for engine in sqlite postgresql; do
  timed $O generate all --site "$WORK/$engine" >"$WORK/generate-$engine.log" 2>&1 ||
    { echo "generate all failed on $engine:" >&2; tail -20 "$WORK/generate-$engine.log" >&2; exit 1; }
done

files=$(find "$WORK/sqlite/www" -type f | wc -l)
if diff -r "$WORK/sqlite/www" "$WORK/postgresql/www" >"$WORK/diff.txt"; then
  echo "identical: $files files in www/ from both databases"
else
  echo "the sites differ ($(grep -c '' "$WORK/diff.txt") lines of diff -r; the first ones):"
  head -40 "$WORK/diff.txt"
  exit 1
fi
