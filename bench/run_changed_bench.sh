#!/usr/bin/env bash
# Times `orvane generate changed` after one record of a 20,000 + 20,000 demo
# site is edited in the back end (its description, through admin_software.asp
# and admin_article.asp), and checks that the static site is then the same,
# byte for byte apart from the run times written into pages, as a full
# `orvane generate all` writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
command -v sqlite3 >/dev/null || { apt-get update -qq && apt-get install -y -qq sqlite3; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null
O=./build-bench/orvane
WORK=$(mktemp -d /tmp/orvane-changed-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
site="$WORK/site"
SOFTWARE=${SOFTWARE:-20000} ARTICLES=${ARTICLES:-20000}
$O demo --software "$SOFTWARE" --articles "$ARTICLES" --site "$site" >/dev/null 2>&1
$O generate all --site "$site" >/dev/null 2>&1 || true

# Keeps everything of a record form but its description, as the edit form posts it.
edit_form() {  # section id
  sqlite3 "$site/data/site.db" "$1" | python3 -c '
import sys, urllib.parse
row = sys.stdin.read().rstrip("\n").split("|")
print(urllib.parse.urlencode(dict(zip(sys.argv[1].split(","), row)), encoding="gbk"))' "$2"
}
time_changed() {  # label
  local start end
  start=$(date +%s.%N)
  $O generate changed --site "$site" >"$WORK/changed.out" 2>&1 || true
  end=$(date +%s.%N)
  python3 -c "print('$1: generate changed took %.2f s' % ($end - $start))"
  grep -E '^[a-z ]+: [0-9]+ written' "$WORK/changed.out" | sed 's/^/  /' || true
}

soft=$(sqlite3 "$site/data/site.db" "select softid from OV_SoftInfo where isLock = 0 order by softid limit 1 offset 100")
form=$(edit_form "select softid, rootid || ',' || sortid || ',x', SoftName, SoftVer, RunSystem, SoftType, SoftSize, impower, Language, Grades, isCommend, isTop, isMember, MoneyNum, Contact, Homepage, PreviewImg, softimg, Decode from OV_SoftInfo where softid = $soft" \
  "softid,sortid,softname,softver,RunSystem,SoftType,SoftSize,impower,Language,Grades,isCommend,isTop,isMember,MoneyNum,Contact,Homepage,PreviewImg,Softimg,Decode")
$O call OrvaneAsp.Admin_Software Init_Software --as-admin --path /admin/admin_software.asp \
  --form "action=modify&SizeUnit=KB&content1=edited+in+the+benchmark&isCreateHtml=no&$form" --site "$site" >/dev/null
time_changed "software record $soft"

art=$(sqlite3 "$site/data/site.db" "select ID from OV_Article where isLock = 0 order by ID limit 1 offset 100")
form=$(edit_form "select ID, rootid || ',' || classid || ',x', title, ArticleType, writer, source, isTop, isCommend, isImg, images from OV_Article where ID = $art" \
  "id,classid,topic,ArticleType,writer,source,isTop,isCommend,isImg,images")
$O call OrvaneAsp.Admin_Article Init_Article --as-admin --path /admin/admin_article.asp \
  --form "action=modify&content1=edited+in+the+benchmark&isCreateHtml=no&$form" --site "$site" >/dev/null
time_changed "article $art"

# The same site written whole must equal what the changed run left.
cp -a "$site/www" "$WORK/after-changed"
$O generate all --site "$site" >/dev/null 2>&1 || true
if diff -r -q -I 'Processed in\|执行时间\|页面执行' "$WORK/after-changed" "$site/www" >"$WORK/diff" 2>&1; then
  echo "the static site equals a full generate all"
else
  echo "differences from a full generate all:"; head -20 "$WORK/diff"
fi
