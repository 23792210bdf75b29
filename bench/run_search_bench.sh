#!/usr/bin/env bash
# The visitors' search under load: for each size in SIZES (records per
# section, default "5000 50000") builds a demo site, picks keywords from its
# titles and texts (2, 3 and 6 characters; one in ten matches nothing), and
# runs wrk against search.asp with those keywords (both sections, one
# section, a second page now and then) with the page cache off. Prints
# requests/s and p99 per size, and the cost of the largest size against the
# smallest.
#
#   bench/run_search_bench.sh                                   SQLite
#   bash scripts/pg_cluster.sh env ENGINE=postgresql bench/run_search_bench.sh
#
# DURATION (s per run, default 10), CONNECTIONS (default 50), KEYWORDS (per
# length, default 2000), WARMUP (s, default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-50}
PORT=${PORT:-18091}
ENGINE=${ENGINE:-sqlite}
SIZES=${SIZES:-"5000 50000"}
KEYWORDS=${KEYWORDS:-2000}
WARMUP=${WARMUP:-3}

bash scripts/setup.sh >/dev/null
dpkg-query -W -f='${Status}' wrk 2>/dev/null | grep -q 'install ok installed' ||
  { apt-get update -qq && apt-get install -y -qq wrk; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null
O=$PWD/build-bench/orvane

WORK=$(mktemp -d /tmp/orvane-search-bench.XXXXXX)
cleanup() {
  [[ -n "${SERVER:-}" ]] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
cp bench/random_paths.lua "$WORK/paths.lua"

# Titles and texts of the site, one per line.
texts() {  # site
  local sql="select SoftName from OV_SoftInfo union all select content from OV_SoftInfo
             union all select title from OV_Article union all select content from OV_Article"
  if [[ $ENGINE == postgresql ]]; then psql -qAt "$ORVANE_TEST_PG" -c "$sql"; else sqlite3 "$1/data/site.db" "$sql"; fi
}

# Search addresses: keywords cut from the texts, GBK percent-encoded.
addresses() {  # texts-file seed
  python3 - "$1" "$KEYWORDS" "$2" <<'PY'
import random, re, sys, urllib.parse
random.seed(int(sys.argv[3]))
texts = [re.sub(r"<[^>]*>|\s", "", line) for line in open(sys.argv[1], encoding="utf-8")]
texts = [t for t in texts if len(t) >= 6]
per_length = int(sys.argv[2])
for length in (2, 3, 6):
    for _ in range(per_length):
        if random.random() < 0.1:  # nothing has it
            keyword = "".join(chr(random.randint(0x9F00, 0x9FA0)) for _ in range(length))
        else:
            t = random.choice(texts)
            at = random.randrange(len(t) - length + 1)
            keyword = t[at:at + length]
        query = "keyword=" + urllib.parse.quote(keyword.encode("gbk", "ignore"))
        query += random.choice(["", "", "&type=soft", "&type=article"])
        if random.random() < 0.2:
            query += "&page=2"
        print("/search.asp?" + query)
PY
}

# wrk over a path file: "requests/s p99" (p99 in ms).
measure() {  # path-file seconds
  PATHS=$1 wrk -t2 -c"$CONNECTIONS" -d"$2s" --latency -s "$WORK/paths.lua" "http://127.0.0.1:$PORT" |
    awk '/Requests\/sec/ {r=$2} /^ +99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p=v}
         END {printf "%.0f %.1f\n", r, p}'
}

declare -A RESULT FRESH
for size in $SIZES; do
  site="$WORK/site-$size"
  DB=()
  if [[ $ENGINE == postgresql ]]; then
    [[ -n "${ORVANE_TEST_PG:-}" ]] || { echo "run under scripts/pg_cluster.sh for PostgreSQL" >&2; exit 1; }
    psql -q "$ORVANE_TEST_PG" -c "drop schema public cascade" -c "create schema public" >/dev/null 2>&1
    DB=(--db "$ORVANE_TEST_PG")
  fi
  echo "building a demo site: $size software records, $size articles ($ENGINE)"
  $O demo --software "$size" --articles "$size" --site "$site" "${DB[@]}" >/dev/null 2>&1
  # Dynamic mode: a first start in static mode would write the whole site
  # while the runs go on.
  $O call OrvaneSite.AdminSetting Run --as-admin --path /admin/admin_setting.asp --form "action=save&set5=1" \
    --site "$site" >/dev/null
  [[ $ENGINE == postgresql ]] && psql -q "$ORVANE_TEST_PG" -c "vacuum analyze" -c "checkpoint"
  texts "$site" >"$WORK/texts"
  addresses "$WORK/texts" 7 >"$WORK/search.paths"
  # Keywords the runs never asked for: what a search costs before the site
  # keeps its matches (one request at a time).
  addresses "$WORK/texts" 8 | shuf -n 300 --random-source=<(yes) >"$WORK/fresh.paths"
  echo "page_cache = 0" >>"$site/data/site.conf"
  $O serve --site "$site" --listen "127.0.0.1:$PORT" >"$WORK/serve.log" 2>&1 &
  SERVER=$!
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$PORT/search.asp" && break; sleep 0.2; done
  [[ $WARMUP -gt 0 ]] && measure "$WORK/search.paths" "$WARMUP" >/dev/null
  RESULT[$size]=$(measure "$WORK/search.paths" "$DURATION")
  FRESH[$size]=$(while read -r path; do curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$PORT$path"; done \
    <"$WORK/fresh.paths" | sort -n | awk '{t[NR]=$1*1000} END {printf "%.1f %.1f\n", t[int(NR/2)], t[int(NR*0.9)]}')
  kill "$SERVER"; wait "$SERVER" 2>/dev/null || true; SERVER=
  rm -rf "$site"
done

printf '\n%s, search.asp, page cache off, wrk -t2 -c%s, %ss, %s keywords each of 2, 3 and 6 characters\n' \
  "$ENGINE" "$CONNECTIONS" "$DURATION" "$KEYWORDS"
printf '%-14s %12s %10s %26s\n' records requests/s p99 "new keyword: median, p90"
for size in $SIZES; do
  printf '%-14s %12s %9sms %21sms %sms\n' "$size+$size" $(awk '{print $1, $2}' <<<"${RESULT[$size]}") \
    $(awk '{print $1, $2}' <<<"${FRESH[$size]}")
done
first=${SIZES%% *} last=${SIZES##* }
awk -v a="${RESULT[$first]%% *}" -v b="${RESULT[$last]%% *}" \
  'BEGIN {if (b > 0) printf "cost at %s against %s: %.2fx\n", "'"$last"'", "'"$first"'", a / b}'
