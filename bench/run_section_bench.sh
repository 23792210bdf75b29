#!/usr/bin/env bash
# Times `orvane generate all` on a demo site of 20,000 software records and
# 20,000 articles (pages per second for each kind of page and in total), and
# the cost of one category page in a category of 1,000 and one of 10,000
# records.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
command -v /usr/bin/time >/dev/null || { apt-get update -qq && apt-get install -y -qq time; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null
ORVANE=$PWD/build-bench/orvane

WORK=$(mktemp -d /tmp/orvane-section-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# Seconds a step took, from the command's summary line ("KIND: ... done in S s").
step_seconds() {
  python3 -c 'import re, sys
print(sum(float(m.group(1)) for line in open(sys.argv[2])
          if re.match("(" + sys.argv[1] + "): ", line) for m in [re.search(r"done in ([0-9.e+-]+) s", line)] if m))' "$1" "$2"
}
count_files() { find "$1" -type f -name "$2" 2>/dev/null | wc -l; }

site="$WORK/site"
"$ORVANE" demo --software 20000 --articles 20000 --site "$site" >/dev/null 2>&1
/usr/bin/time -f "%e %M" -o "$WORK/time" "$ORVANE" generate all --site "$site" >"$WORK/out" 2>/dev/null || true
read -r total_seconds kb < <(tail -1 "$WORK/time")
www="$site/www"
total_pages=0
report() {  # label, step pattern, file count
  local seconds rate
  seconds=$(step_seconds "$2" "$WORK/out")
  rate=$(python3 -c "print('%.0f' % ($3 / $seconds) if $seconds > 0 else 'n/a')")
  printf '%-22s %6d files in %7.2f s = %s files/s\n' "$1" "$3" "$seconds" "$rate"
  total_pages=$((total_pages + $3))
}
report "detail pages" "softinfo" "$(count_files "$www/Software" '[0-9]*.html')"
report "category pages" "sorting all orders" "$(count_files "$www/Sorting" '*.html')"
report "latest pages" "latest" "$(count_files "$www/Software" 'Latenew*.html')"
report "recommended pages" "commend" "$(count_files "$www/Software" 'Commend_*.html')"
report "hot pages" "hot" "$(count_files "$www/Software" 'Hotsoft_*.html')"
report "home page" "index" 1
report "top-list scripts" "topjs (software|articles)" "$(count_files "$www/JS" '*.JS')"
echo "whole section: $total_pages files in ${total_seconds}s (goal < 60 s), peak memory $((kb / 1024)) MB"

# One category of 1,000 and one of 10,000 records: time per list page.
cat_site="$WORK/categories"
"$ORVANE" demo --software 11000 --articles 10 --site "$cat_site" >/dev/null 2>&1
read -r small large < <(python3 - "$cat_site/data/site.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
leaves = [r[0] for r in db.execute("select sortid from OV_SoftSort where Child = 0 and depth > 0 order by sortid limit 2")]
ids = [r[0] for r in db.execute("select softid from OV_SoftInfo where isLock = 0 order by softid")]
db.execute("update OV_SoftInfo set sortid = ? where softid <= ?", (leaves[0], ids[999]))
db.execute("update OV_SoftInfo set sortid = ? where softid > ?", (leaves[1], ids[999]))
db.commit()
print(leaves[0], leaves[1])
PY
)
per_page() {  # category id
  "$ORVANE" generate sorting --ids "$1-$1" --site "$cat_site" >"$WORK/cat$1" 2>/dev/null
  local seconds pages
  seconds=$(step_seconds "sorting Indate" "$WORK/cat$1")
  pages=$(count_files "$cat_site/www/Sorting/Catalog$1" '*.html')
  python3 -c "print('%.3f %d' % (1000.0 * $seconds / $pages, $pages))"
}
read -r small_ms small_pages < <(per_page "$small")
read -r large_ms large_pages < <(per_page "$large")
echo "category of 1,000 records: $small_pages pages, $small_ms ms/page; of 10,000: $large_pages pages, $large_ms ms/page"
python3 -c "print('time per page at 10,000 / at 1,000: %.2f (goal <= 1.5)' % ($large_ms / $small_ms))"
