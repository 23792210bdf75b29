#!/usr/bin/env bash
# Serves one generated-size HTML file (about 20 KB) with `orvane serve` and
# with nginx (two workers each, on loopback ports of their own) and measures
# both with wrk in the same run; prints requests per second and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-50}
ORVANE_PORT=${ORVANE_PORT:-18080}
NGINX_PORT=${NGINX_PORT:-18081}

bash scripts/setup.sh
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

# The page: about 20 KB of HTML, as the generators write.
./build-bench/orvane passwd admin --password bench-password --site "$WORK/site" >/dev/null 2>&1
python3 - "$WORK/site/www/Software/bench.html" <<'PY'
import sys
row = '<tr><td><a href="/Software/Catalog1/%d.html">软件名称 %d</a></td><td>2026-01-05</td><td>1.5 MB</td></tr>\n'
body = ''.join(row % (i, i) for i in range(200))
page = '<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>列表</title></head><body><table>%s</table></body></html>' % body
open(sys.argv[1], 'wb').write(page.encode('gbk')[:20480])
PY
chmod -R a+rX "$WORK"
SIZE=$(stat -c %s "$WORK/site/www/Software/bench.html")

./build-bench/orvane serve --site "$WORK/site" --listen "127.0.0.1:$ORVANE_PORT" >/dev/null 2>&1 &
ORVANE_PID=$!

cat > "$WORK/nginx.conf" <<CONF
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/site/www;
  }
}
CONF
nginx -c "$WORK/nginx.conf"
sleep 1

URL_PATH=/Software/bench.html
curl -sf -o /dev/null "http://127.0.0.1:$ORVANE_PORT$URL_PATH"
curl -sf -o /dev/null "http://127.0.0.1:$NGINX_PORT$URL_PATH"

rate() { wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" "$1" | awk '/Requests\/sec/ {print $2}'; }
echo "file: $SIZE bytes, $CONNECTIONS connections, ${DURATION}s each, 2 server threads each"
ORVANE_RATE=$(rate "http://127.0.0.1:$ORVANE_PORT$URL_PATH")
NGINX_RATE=$(rate "http://127.0.0.1:$NGINX_PORT$URL_PATH")
echo "orvane serve: $ORVANE_RATE requests/s"
echo "nginx:        $NGINX_RATE requests/s"
python3 -c "print('ratio orvane/nginx: %.2f (goal >= 0.50)' % ($ORVANE_RATE / $NGINX_RATE))"
