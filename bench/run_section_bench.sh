#!/usr/bin/env bash
# Times `orvane generate all` on a demo site of 20,000 software records and
# 20,000 articles (files per second for each kind of page, the whole time and
# peak memory), the time per article page at 5,000 and at 20,000 articles, and
# the cost of one list page in a category of 1,000 and one of 10,000 records
# in both sections; and a second `generate all` over the written, unchanged
# site against the first.
#
#   bench/run_section_bench.sh                                   SQLite
#   bash scripts/pg_cluster.sh env ENGINE=postgresql bench/run_section_bench.sh
#   (QUICK=1 stops after the whole-site runs)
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
count_files() { find "$1" -type f -iname "$2" 2>/dev/null | wc -l; }
rate() { python3 -c "print('%.0f' % ($1 / $2) if $2 > 0 else 'n/a')"; }

ENGINE=${ENGINE:-sqlite}
DB=()
if [[ $ENGINE == postgresql ]]; then
  [[ -n "${ORVANE_TEST_PG:-}" ]] || { echo "run under scripts/pg_cluster.sh for PostgreSQL" >&2; exit 1; }
  DB=(--db "$ORVANE_TEST_PG")
fi
site="$WORK/site"
"$ORVANE" demo --software 20000 --articles 20000 --site "$site" "${DB[@]}" >/dev/null 2>&1
[[ $ENGINE == postgresql ]] && psql -q "$ORVANE_TEST_PG" -c "vacuum analyze" -c "checkpoint"
sync
/usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$ORVANE" generate all --site "$site" >"$WORK/out" 2>"$WORK/err" ||
  { cat "$WORK/out" "$WORK/err"; exit 1; }
read -r total_seconds kb user sys < <(tail -1 "$WORK/time")
www="$site/www"
total_files=0
echo "generate all on 20,000 software records and 20,000 articles (steps of a phase run side by side,"
echo "so a step's time is its wall time next to the others):"
report() {  # label, step pattern, file count
  local seconds
  seconds=$(step_seconds "$2" "$WORK/out")
  printf '  %-24s %6d files in %7.2f s = %s files/s\n' "$1" "$3" "$seconds" "$(rate "$3" "$seconds")"
  total_files=$((total_files + $3))
}
report "software detail pages" "softinfo" "$(count_files "$www/Software" '[0-9]*.html')"
report "article pages" "article" "$(count_files "$www/Article" '[0-9]*.html')"
report "software category pages" "sorting all orders" "$(count_files "$www/Sorting" '*.html')"
report "article listing pages" "listing all orders" "$(count_files "$www/Listing" '*.html')"
report "latest software" "latest" "$(count_files "$www/Software" 'Latenew*.html')"
report "recommended software" "commend" "$(count_files "$www/Software" 'Commend_*.html')"
report "hot software" "hot" "$(count_files "$www/Software" 'Hotsoft_*.html')"
report "latest articles" "newarticle" "$(count_files "$www/Article" 'NewArticle*.html')"
report "hot articles" "hotarticle" "$(count_files "$www/Article" 'HotArticle_*.html')"
report "software home page" "index" 1
report "article home page" "articleindex" 1
report "top-list scripts" "topjs (software|articles)" "$(count_files "$www/JS" '*.JS')"
echo "whole site ($ENGINE): $total_files files in ${total_seconds} s = $(rate "$total_files" "$total_seconds") files/s," \
  "${user} s user + ${sys} s system CPU, peak memory $((kb / 1024)) MB"

# The anchor: Hugo on a site of the same shape (HUGO=0 leaves it out).
if [[ ${HUGO:-1} == 1 ]]; then
  hugo_line=$(bash bench/hugo_anchor.sh 20000 20000)
  echo "$hugo_line"
  python3 -c "import re, sys; h = float(re.search(r'= ([0-9.]+) files/s', sys.argv[1]).group(1)); o = float(sys.argv[2]) / float(sys.argv[3]); print('orvane/hugo files per second: %.2fx (goal >= 3)' % (o / h))" \
    "$hugo_line" "$total_files" "$total_seconds"
fi

# The same run again over the written site, nothing changed in between.
sync
/usr/bin/time -f "%e %M %U %S" -o "$WORK/time2" "$ORVANE" generate all --site "$site" >/dev/null 2>&1
read -r again_seconds _ again_user again_sys < <(tail -1 "$WORK/time2")
echo "again over the unchanged site: ${again_seconds} s (${again_user} s user + ${again_sys} s system CPU)," \
  "$(python3 -c "print('%.2f' % ($again_seconds / $total_seconds))")x the first run (goal <= 0.3)"
[[ -n "${QUICK:-}" ]] && exit 0

# Record pages of each section alone, on every core: pages per second.
for kind in softinfo article; do
  "$ORVANE" generate "$kind" --all --site "$site" >"$WORK/alone" 2>/dev/null
  seconds=$(step_seconds "$kind" "$WORK/alone")
  pages=$(grep -o "^$kind: [0-9]*" "$WORK/alone" | grep -o '[0-9]*$')
  printf '%s pages alone: %d in %.2f s = %s pages/s\n' "$kind" "$pages" "$seconds" "$(rate "$pages" "$seconds")"
done

# Time per article page at 5,000 and at 20,000 articles (one worker, so the
# figure is the cost of a page, not of the machine's cores): wall time, and
# the CPU time the command used (the wall time of this machine's disk varies
# from run to run).
per_article_ms() {  # site
  /usr/bin/time -f "%U %S" -o "$WORK/art-cpu" "$ORVANE" generate article --all --jobs 1 --site "$1" >"$WORK/art" 2>/dev/null
  local seconds pages cpu
  seconds=$(step_seconds "article" "$WORK/art")
  pages=$(count_files "$1/www/Article" '[0-9]*.html')
  cpu=$(awk '{print $1 + $2}' "$WORK/art-cpu" | tail -1)
  python3 -c "print('%.3f %.3f' % (1000.0 * $seconds / $pages, 1000.0 * $cpu / $pages))"
}
small_site="$WORK/small"
"$ORVANE" demo --software 10 --articles 5000 --site "$small_site" >/dev/null 2>&1
read -r wall5k cpu5k < <(per_article_ms "$small_site")
read -r wall20k cpu20k < <(per_article_ms "$site")
echo "article page: $wall5k ms ($cpu5k ms CPU) at 5,000 articles, $wall20k ms ($cpu20k ms CPU) at 20,000:" \
  "$(python3 -c "print('%.2fx wall, %.2fx CPU' % ($wall20k / $wall5k, $cpu20k / $cpu5k))") (goal <= 1.3)"

# One category of 1,000 and one of 10,000 records in each section: time per
# list page.
cat_site="$WORK/categories"
"$ORVANE" demo --software 11000 --articles 11000 --site "$cat_site" >/dev/null 2>&1
read -r soft_small soft_large art_small art_large < <(python3 - "$cat_site/data/site.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def split(table, key, cat, tree, tree_key):
    leaves = [r[0] for r in db.execute(f"select {tree_key} from {tree} where Child = 0 and depth > 0 order by {tree_key} limit 2")]
    ids = [r[0] for r in db.execute(f"select {key} from {table} where isLock = 0 order by {key}")]
    db.execute(f"update {table} set {cat} = ? where {key} <= ?", (leaves[0], ids[999]))
    db.execute(f"update {table} set {cat} = ? where {key} > ?", (leaves[1], ids[999]))
    return leaves
s = split("OV_SoftInfo", "softid", "sortid", "OV_SoftSort", "sortid")
a = split("OV_Article", "ID", "classid", "OV_Class", "classid")
db.commit()
print(s[0], s[1], a[0], a[1])
PY
)
per_page() {  # kind, step label, folder, category id
  "$ORVANE" generate "$1" --ids "$4-$4" --jobs 1 --site "$cat_site" >"$WORK/cat$4" 2>/dev/null
  local seconds pages
  seconds=$(step_seconds "$2" "$WORK/cat$4")
  pages=$(count_files "$cat_site/www/$3/Catalog$4" '*.html')
  python3 -c "print('%.3f %d' % (1000.0 * $seconds / $pages, $pages))"
}
for section in software articles; do
  if [[ $section == software ]]; then
    args=(sorting "sorting Indate" Sorting); small=$soft_small; large=$soft_large
  else
    args=(listing "listing Indate" Listing); small=$art_small; large=$art_large
  fi
  read -r small_ms small_pages < <(per_page "${args[@]}" "$small")
  read -r large_ms large_pages < <(per_page "${args[@]}" "$large")
  echo "$section: category of 1,000 records: $small_pages pages, $small_ms ms/page;" \
    "of 10,000: $large_pages pages, $large_ms ms/page" \
    "($(python3 -c "print('%.2f' % ($large_ms / $small_ms))")x, goal <= 1.5)"
done
