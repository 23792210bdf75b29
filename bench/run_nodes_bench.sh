#!/usr/bin/env bash
# Two `orvane serve` nodes on one PostgreSQL database behind nginx (the
# configuration of deploy/, moved to loopback ports), against one node
# alone: a demo site in dynamic mode, wrk over a mix of pages (software and
# article pages, category lists, home pages, a style sheet). Prints
# requests/s, p99, and the non-2xx responses and socket errors of each run,
# and fails when there were any. Everything runs on 127.0.0.1 and is removed
# afterwards; the PostgreSQL cluster is a private one (scripts/pg_cluster.sh).
#
#   bash bench/run_nodes_bench.sh
#
# DURATION (s per run, default 5), CONNECTIONS (default 50), SOFTWARE and
# ARTICLES (demo size, default 5000 each), PORT (first of four, default 18180).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${ORVANE_TEST_PG:-}" ]]; then exec bash scripts/pg_cluster.sh bash "$0" "$@"; fi

DURATION=${DURATION:-5}
CONNECTIONS=${CONNECTIONS:-50}
SOFTWARE=${SOFTWARE:-5000}
ARTICLES=${ARTICLES:-5000}
PORT=${PORT:-18180}
NODE1=$PORT NODE2=$((PORT + 1)) NGINX_PORT=$((PORT + 2))

bash scripts/setup.sh >/dev/null
for p in nginx-light wrk; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || NEED+=" $p"
done
if [[ -n "${NEED:-}" ]]; then apt-get update -qq && apt-get install -y -qq $NEED; fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane -j2 >/dev/null
O=$PWD/build-bench/orvane

WORK=$(mktemp -d /tmp/orvane-nodes-bench.XXXXXX)
PIDS=()
cleanup() {
  [[ -f "$WORK/nginx.pid" ]] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
site="$WORK/site"

# The site's own database on the private cluster.
psql -q "$ORVANE_TEST_PG" -c "create database orvane_nodes_bench" >/dev/null
DB=${ORVANE_TEST_PG/\/\/\/postgres/\/\/\/orvane_nodes_bench}
q() { psql -At "$DB" -c "$1"; }

echo "building a demo site on PostgreSQL: $SOFTWARE software records, $ARTICLES articles"
$O demo --software "$SOFTWARE" --articles "$ARTICLES" --site "$site" --db "$DB" >/dev/null 2>&1
# Dynamic mode: every page is built per request (the home page of a static site would be written first).
$O call OrvaneSite.AdminSetting Run --as-admin --path /admin/admin_setting.asp --form "action=save&set5=1" \
  --site "$site" >/dev/null

# The mix: each line one address, repeated for its weight.
{
  q "select 'Software.asp?id=' || softid from OV_SoftInfo where isLock = 0 order by random() limit 400"
  q "select 'Article.asp?id=' || ID from OV_Article where isLock = 0 order by random() limit 200"
  q "select 'Sorting.asp?sortid=' || sortid || '&page=' || (1 + (sortid % 3)) from OV_SoftSort order by random() limit 100"
  q "select 'Listing.asp?classid=' || classid from OV_Class order by random() limit 50"
  for _ in $(seq 20); do echo index.asp; echo LateNew.asp; echo Article_Index.asp; done
  css=$(cd "$site/www" && find . -name '*.css' | head -1 | sed 's#^\./##')
  for _ in $(seq 50); do echo "$css"; done
} | sed 's#^#/#' >"$WORK/paths"

cp bench/random_paths.lua "$WORK/paths.lua"

for port in $NODE1 $NODE2; do
  $O serve --site "$site" --listen "127.0.0.1:$port" >"$WORK/node-$port.log" 2>&1 &
  PIDS+=($!)
done
for port in $NODE1 $NODE2; do
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/index.asp" && break; sleep 0.2; done
  curl -sf -o /dev/null "http://127.0.0.1:$port/index.asp" || { cat "$WORK/node-$port.log" >&2; exit 1; }
done

# deploy/'s site configuration on loopback ports, the site's folder and
# temporary folders of its own, checked with nginx -t before it starts.
chmod a+x "$WORK" "$site"
chmod -R a+rX "$site/www"
mkdir -m 777 "$WORK/nginx-tmp"
sed -e "s#listen 80;#listen 127.0.0.1:$NGINX_PORT;#" \
    -e "s#root /srv/orvane/site/www;#root $site/www;#" \
    -e "s#server 127.0.0.1:8081 #server 127.0.0.1:$NODE1 #" \
    -e "s#server 127.0.0.1:8082 #server 127.0.0.1:$NODE2 #" \
    deploy/nginx-orvane.conf >"$WORK/site.conf"
cat > "$WORK/nginx.conf" <<CONF
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
  sendfile on;
  client_body_temp_path $WORK/nginx-tmp/body;
  proxy_temp_path $WORK/nginx-tmp/proxy;
  fastcgi_temp_path $WORK/nginx-tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx-tmp/uwsgi;
  scgi_temp_path $WORK/nginx-tmp/scgi;
  include $WORK/site.conf;
}
CONF
nginx -t -c "$WORK/nginx.conf" 2>&1 | sed 's/^/  /'
nginx -c "$WORK/nginx.conf"
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$NGINX_PORT/index.asp" && break; sleep 0.2; done

# wrk over the mix: "requests/s p99(ms) non-2xx socket-errors".
measure() {  # url
  PATHS="$WORK/paths" wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" --latency -s "$WORK/paths.lua" "$1" |
    awk '/Requests\/sec/ {r=$2}
         /^ +99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p=v}
         /Non-2xx or 3xx responses/ {n=$5}
         /Socket errors/ {gsub(/,/,""); s=$4+$6+$8+$10}
         END {printf "%.0f %.1f %d %d\n", r, p, n, s}'
}

# Each node keeps its own page cache: both are warmed (through nginx) before either run.
measure "http://127.0.0.1:$NGINX_PORT" >/dev/null
ONE=$(measure "http://127.0.0.1:$NODE1")
TWO=$(measure "http://127.0.0.1:$NGINX_PORT")

printf '\n%s + %s records on PostgreSQL, dynamic mode, %s addresses, wrk -t2 -c%s, %ss per run\n' \
  "$SOFTWARE" "$ARTICLES" "$(wc -l <"$WORK/paths")" "$CONNECTIONS" "$DURATION"
printf '%-26s %10s %10s %8s %14s\n' run requests/s p99 non-2xx socket-errors
printf '%-26s %10s %8sms %8s %14s\n' "one node alone" $ONE
printf '%-26s %10s %8sms %8s %14s\n' "nginx + two nodes" $TWO
read -r _ _ n1 s1 <<<"$ONE"
read -r _ _ n2 s2 <<<"$TWO"
if ((n1 + s1 + n2 + s2 > 0)); then
  echo "errors: see $WORK (kept)" >&2
  trap - EXIT
  exit 1
fi
