#!/usr/bin/env bash
# Serves static files of three sizes (a 2 KB script, a 12 KB page, a 500 KB
# text file) with `orvane serve` and with nginx (two workers each, sendfile,
# on loopback ports of their own), measures both with wrk in the same run,
# and compares the bytes each sends to a client that takes gzip (nginx at
# gzip level 1, the level the goal names).
#
#   bench/run_static_bench.sh
#   DURATION=5 bench/run_static_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-50}
ORVANE_PORT=${ORVANE_PORT:-18080}
NGINX_PORT=${NGINX_PORT:-18081}

bash scripts/setup.sh >/dev/null
for p in nginx-light wrk; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || NEED+=" $p"
done
if [[ -n "${NEED:-}" ]]; then apt-get update -qq && apt-get install -y -qq $NEED; fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null

WORK=$(mktemp -d /tmp/orvane-static-bench.XXXXXX)
cleanup() {
  [[ -n "${ORVANE_PID:-}" ]] && kill "$ORVANE_PID" 2>/dev/null || true
  [[ -f "$WORK/nginx.pid" ]] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
  sleep 0.5
  rm -rf "$WORK"
}
trap cleanup EXIT

# The files: HTML rows as the generators write them, cut to size.
./build-bench/orvane passwd admin --password bench-password --site "$WORK/site" >/dev/null 2>&1
python3 - "$WORK/site/www/bench" <<'PY'
import os, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
row = '<tr><td><a href="/Software/Catalog1/%d.html">软件名称 %d</a></td><td>2026-01-05</td><td>%d KB</td></tr>\n'
def text(size):
    out, i = b'', 0
    while len(out) < size:
        out += (row % (i, i, i * 37 % 9000)).encode('gbk')
        i += 1
    return out[:size]
for name, size in (('small.js', 2048), ('page.html', 12288), ('large.txt', 512000)):
    open(os.path.join(folder, name), 'wb').write(text(size))
PY
chmod -R a+rX "$WORK"

./build-bench/orvane serve --site "$WORK/site" --listen "127.0.0.1:$ORVANE_PORT" >/dev/null 2>&1 &
ORVANE_PID=$!

cat > "$WORK/nginx.conf" <<CONF
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  access_log $WORK/nginx-access.log;
  sendfile on;
  tcp_nopush on;
  gzip on;
  gzip_comp_level 1;
  gzip_types text/plain text/css application/javascript application/x-javascript text/xml application/xml;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/site/www;
    location ~ \.(html|js|txt)$ { add_header Vary Accept-Encoding; }
  }
}
CONF
nginx -c "$WORK/nginx.conf"
for _ in $(seq 50); do
  curl -sf -o /dev/null "http://127.0.0.1:$ORVANE_PORT/bench/small.js" && break
  sleep 0.1
done

rate() { wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" "$@" | awk '/Requests\/sec/ {print $2}'; }
gz_bytes() { curl -s -H 'Accept-Encoding: gzip' "$1" | wc -c; }
echo "$CONNECTIONS connections, ${DURATION}s each, 2 server threads each; both servers write an access log"
printf '%-10s %10s %14s %14s %7s %8s %12s %12s %7s %8s\n' file bytes "orvane req/s" "nginx req/s" ratio goal \
  "orvane gz" "nginx gz-1" ratio goal
for name in small.js page.html large.txt; do
  url_o="http://127.0.0.1:$ORVANE_PORT/bench/$name" url_n="http://127.0.0.1:$NGINX_PORT/bench/$name"
  curl -sf -o /dev/null "$url_o" && curl -sf -o /dev/null "$url_n"
  o=$(rate "$url_o") n=$(rate "$url_n")
  go=$(gz_bytes "$url_o") gn=$(gz_bytes "$url_n")
  python3 -c "
import sys
name, size, o, n, go, gn = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
print('%-10s %10d %14.0f %14.0f %7.2f %8s %12d %12d %7.2f %8s' % (name, size, o, n, o / n, '>= 1.0', go, gn, go / gn, '<= 1.1'))
" "$name" "$(stat -c %s "$WORK/site/www/bench/$name")" "$o" "$n" "$go" "$gn"
done
echo "with gzip accepted (12 KB page):"
o=$(rate -H 'Accept-Encoding: gzip' "http://127.0.0.1:$ORVANE_PORT/bench/page.html")
n=$(rate -H 'Accept-Encoding: gzip' "http://127.0.0.1:$NGINX_PORT/bench/page.html")
python3 -c "import sys; o, n = float(sys.argv[1]), float(sys.argv[2]); print('orvane %.0f req/s, nginx %.0f req/s, ratio %.2f' % (o, n, o / n))" "$o" "$n"
