#!/usr/bin/env bash
# Dynamic pages against the same pages served as static files: builds a demo
# site (SOFTWARE + ARTICLES records, 20,000 each by default), writes its
# static pages, switches it to dynamic mode and runs wrk against each page
# kind (spread over many records, categories, pages and orders) with the page
# cache off and on, and against the matching static files. Prints requests/s
# and p99 per page kind.
#
#   bench/run_dynamic_bench.sh                                   SQLite
#   bash scripts/pg_cluster.sh env ENGINE=postgresql bench/run_dynamic_bench.sh
#
# DURATION (s per run, default 5), CONNECTIONS (default 50), PAGES (page kinds
# to run, default all), CACHE ("0 1": page cache off and on), WARMUP (s,
# default 2): after each start the server first serves every page kind mixed
# for that long, so the runs measure a running server; the warm-up's own
# figure is printed as the first seconds after a start.
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-5}
CONNECTIONS=${CONNECTIONS:-50}
PORT=${PORT:-18090}
ENGINE=${ENGINE:-sqlite}
SOFTWARE=${SOFTWARE:-20000}
ARTICLES=${ARTICLES:-20000}
CACHE=${CACHE:-"0 1"}
WARMUP=${WARMUP:-2}
PAGES=${PAGES:-"software sorting latenew index article listing article_index"}

bash scripts/setup.sh >/dev/null
dpkg-query -W -f='${Status}' wrk 2>/dev/null | grep -q 'install ok installed' ||
  { apt-get update -qq && apt-get install -y -qq wrk; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null
O=$PWD/build-bench/orvane

WORK=$(mktemp -d /tmp/orvane-dynamic-bench.XXXXXX)
cleanup() {
  [[ -n "${SERVER:-}" ]] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
site="$WORK/site"
DB=()
if [[ $ENGINE == postgresql ]]; then
  [[ -n "${ORVANE_TEST_PG:-}" ]] || { echo "run under scripts/pg_cluster.sh for PostgreSQL" >&2; exit 1; }
  DB=(--db "$ORVANE_TEST_PG")
fi

echo "building a demo site: $SOFTWARE software records, $ARTICLES articles ($ENGINE)"
$O demo --software "$SOFTWARE" --articles "$ARTICLES" --site "$site" "${DB[@]}" >/dev/null 2>&1
$O generate all --site "$site" >/dev/null 2>&1 || true
$O call OrvaneSite.AdminSetting Run --as-admin --path /admin/admin_setting.asp --form "action=save&set5=1" \
  --site "$site" >/dev/null
# The upkeep after the bulk load (the database's statistics and cleaning, the
# written pages reaching the disk) is done now, not during the runs.
[[ $ENGINE == postgresql ]] && psql -q "$ORVANE_TEST_PG" -c "vacuum analyze" -c "checkpoint"
sync

# Path lists, from the static site: each page kind's dynamic address and the
# file the generators wrote for it.
www="$site/www"
lists() {  # kind
  case $1 in
    software) find "$www/Software" -path '*/Catalog*/*.html' | shuf -n 3000 --random-source=<(yes) |
        sed -E 's#.*/([0-9]+)\.html$#/Software.asp?id=\1 &#' ;;
    article) find "$www/Article" -path '*/Catalog*/*.html' | shuf -n 3000 --random-source=<(yes) |
        sed -E 's#.*/([0-9]+)\.html$#/Article.asp?id=\1 &#' ;;
    sorting | listing)
      local dir=Sorting page=Sorting key=sortid
      [[ $1 == listing ]] && dir=Listing page=Listing key=classid
      # The category with the most pages, its first five pages in two orders.
      local big
      big=$(for d in "$www/$dir"/Catalog*; do echo "$(ls "$d" | wc -l) $d"; done | sort -n | tail -1 | cut -d' ' -f2)
      local id=${big##*Catalog}
      for order in Indate Hits; do
        for p in 1 2 3 4 5; do
          local f="$big/${page}_${order}_Desc_$p.html"
          [[ -f $f ]] && echo "/$page.asp?$key=$id&page=$p&order=${order,,} $f"
        done
      done ;;
    latenew) echo "/LateNew.asp $www/Software/Latenew.html" ;;
    index) echo "/index.asp $www/index.html" ;;
    article_index) echo "/Article_Index.asp $www/Article/Index.html" ;;
  esac
}

cp bench/random_paths.lua "$WORK/paths.lua"

# wrk over a path file: "requests/s p99" (p99 in ms).
measure() {  # path-file [seconds]
  PATHS=$1 wrk -t2 -c"$CONNECTIONS" -d"${2:-$DURATION}s" --latency -s "$WORK/paths.lua" "http://127.0.0.1:$PORT" |
    awk '/Requests\/sec/ {r=$2} /^ +99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p=v}
         END {printf "%.0f %.1f\n", r, p}'
}

start_server() {  # page_cache
  sed -i '/^page_cache *=/d' "$site/data/site.conf"
  echo "page_cache = $1" >> "$site/data/site.conf"
  $O serve --site "$site" --listen "127.0.0.1:$PORT" >"$WORK/serve.log" 2>&1 &
  SERVER=$!
  for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$PORT/index.asp" && return; sleep 0.2; done
  echo "the server did not start" >&2; cat "$WORK/serve.log" >&2; exit 1
}
stop_server() { kill "$SERVER"; wait "$SERVER" 2>/dev/null || true; SERVER=; }

declare -A RESULT
for kind in $PAGES; do
  lists "$kind" >"$WORK/$kind.both"
  cut -d' ' -f1 "$WORK/$kind.both" >"$WORK/$kind.dynamic"
  cut -d' ' -f2 "$WORK/$kind.both" | sed "s#^$www##" >"$WORK/$kind.static"
done
for kind in $PAGES; do cat "$WORK/$kind.dynamic"; done >"$WORK/all.dynamic"
for cache in $CACHE; do
  start_server "$cache"
  [[ $WARMUP -gt 0 ]] && RESULT[warmup,$cache]=$(measure "$WORK/all.dynamic" "$WARMUP")
  for kind in $PAGES; do
    [[ $cache == "${CACHE%% *}" ]] && RESULT[$kind,static]=$(measure "$WORK/$kind.static")
    RESULT[$kind,$cache]=$(measure "$WORK/$kind.dynamic")
  done
  stop_server
done

printf '\n%s, %s + %s records, wrk -t2 -c%s, %ss per run\n' "$ENGINE" "$SOFTWARE" "$ARTICLES" "$CONNECTIONS" "$DURATION"
printf '%-14s %16s' page "static r/s p99"
for cache in $CACHE; do printf ' %22s' "dynamic cache=$cache"; done
GOAL=0.25
[[ $ENGINE == postgresql ]] && GOAL=0.2
printf ' %s\n' "uncached/static (goal >= $GOAL)"
for kind in $PAGES; do
  printf '%-14s %16s' "$kind" "$(awk '{printf "%d %.1fms", $1, $2}' <<<"${RESULT[$kind,static]}")"
  for cache in $CACHE; do printf ' %22s' "$(awk '{printf "%d %.1fms", $1, $2}' <<<"${RESULT[$kind,$cache]}")"; done
  if [[ -n "${RESULT[$kind,0]:-}" ]]; then
    printf ' %8.2f' "$(awk -v s="${RESULT[$kind,static]%% *}" '{print $1 / s}' <<<"${RESULT[$kind,0]}")"
  fi
  printf '\n'
done
if [[ $WARMUP -gt 0 ]]; then
  printf '%-14s %16s' "first ${WARMUP}s" "(all kinds)"
  for cache in $CACHE; do printf ' %22s' "$(awk '{printf "%d %.1fms", $1, $2}' <<<"${RESULT[warmup,$cache]}")"; done
  printf '\n'
fi
