#!/usr/bin/env bash
# What publishing a change costs on a large static site (50,000 + 50,000 demo
# records by default): `orvane generate changed` timed after one record's
# text is edited (each section), after a new article, and after the site name
# changed (against a full `orvane generate all`); then the server's own
# publishing: how long a record edit takes to show on its static page with no
# button pressed. Every change goes through the back-end pages. At the end
# the static site must equal, byte for byte, what a full `generate all`
# writes from the same database.
#
#   bench/run_changed_bench.sh
#   SOFTWARE=5000 ARTICLES=5000 bench/run_changed_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
for tool in sqlite3 curl; do
  command -v $tool >/dev/null || { apt-get update -qq && apt-get install -y -qq $tool; }
done
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null
O=$PWD/build-bench/orvane
WORK=$(mktemp -d /tmp/orvane-changed-bench.XXXXXX)
SERVER=
trap '[[ -n $SERVER ]] && kill $SERVER 2>/dev/null; rm -rf "$WORK"' EXIT
site="$WORK/site"
SOFTWARE=${SOFTWARE:-50000} ARTICLES=${ARTICLES:-50000}
db="$site/data/site.db"

now() { date +%s.%N; }
seconds() { python3 -c "print('%.2f' % ($2 - $1))"; }

echo "== a demo site of $SOFTWARE + $ARTICLES records"
$O passwd admin --password bench-secret --site "$site" >/dev/null
printf 'login_code = 0\nauto_publish = 0\nlisten = 127.0.0.1:0\n' >>"$site/data/site.conf"
# The first start takes the server's address as the site's (which every page
# shows): done here, before there are pages, not in the middle of the runs.
start_server() {
  $O serve --site "$site" >"$WORK/serve.out" 2>&1 &
  SERVER=$!
  for _ in $(seq 100); do grep -q '^site:' "$WORK/serve.out" && break; sleep 0.1; done
  base=$(sed -n 's/^site: *\(http:[^ ]*\)/\1/p' "$WORK/serve.out" | head -1)
}
stop_server() { kill $SERVER; wait $SERVER 2>/dev/null || true; SERVER=; }
start_server
stop_server
$O demo --software "$SOFTWARE" --articles "$ARTICLES" --site "$site" >/dev/null 2>&1
start=$(now)
$O generate all --site "$site" >/dev/null 2>&1
all_time=$(seconds "$start" "$(now)")
echo "generate all: $all_time s"

# A record form as the edit page posts it: everything as stored but the
# description (GBK, as the site reads forms).
edit_form() {  # query fields
  sqlite3 "$db" "$1" | python3 -c '
import sys, urllib.parse
row = sys.stdin.read().rstrip("\n").split("|")
print(urllib.parse.urlencode(dict(zip(sys.argv[1].split(","), row)), encoding="gbk"))' "$2"
}
software_form() {  # softid
  edit_form "select softid, rootid || ',' || sortid || ',x', SoftName, SoftVer, RunSystem, SoftType, SoftSize, impower, Language, Grades, isCommend, isTop, isMember, MoneyNum, Contact, Homepage, PreviewImg, softimg, Decode from OV_SoftInfo where softid = $1" \
    "softid,sortid,softname,softver,RunSystem,SoftType,SoftSize,impower,Language,Grades,isCommend,isTop,isMember,MoneyNum,Contact,Homepage,PreviewImg,Softimg,Decode"
}
article_form() {  # id
  edit_form "select ID, rootid || ',' || classid || ',x', title, ArticleType, writer, source, isTop, isCommend, isImg, images from OV_Article where ID = $1" \
    "id,classid,topic,ArticleType,writer,source,isTop,isCommend,isImg,images"
}
call_page() {  # prog-id member path form [query]
  $O call "$1" "$2" --as-admin --path "$3" --query "${5:-}" --form "$4" --site "$site" >/dev/null
}
time_changed() {  # label
  local start
  start=$(now)
  $O generate changed --site "$site" >"$WORK/changed.out" 2>&1
  printf '%-34s %8s s   %s\n' "$1" "$(seconds "$start" "$(now)")" \
    "$(grep -oE '^[a-z ]+: [0-9]+ written' "$WORK/changed.out" | tr '\n' ' ')"
}

echo
echo "== generate changed after one change"
soft=$(sqlite3 "$db" "select softid from OV_SoftInfo where isLock = 0 order by softid limit 1 offset 100")
call_page OrvaneAsp.Admin_Software Init_Software /admin/admin_software.asp \
  "action=modify&SizeUnit=KB&content1=edited+in+the+benchmark&isCreateHtml=no&$(software_form "$soft")"
time_changed "one software record's text"

art=$(sqlite3 "$db" "select ID from OV_Article where isLock = 0 order by ID limit 1 offset 100")
call_page OrvaneAsp.Admin_Article Init_Article /admin/admin_article.asp \
  "action=modify&content1=edited+in+the+benchmark&isCreateHtml=no&$(article_form "$art")"
time_changed "one article's text"

class=$(sqlite3 "$db" "select rootid || ',' || classid || ',x' from OV_Class where depth > 0 order by classid limit 1")
type=$(sqlite3 "$db" "select ArticleType from OV_Article limit 1")
call_page OrvaneAsp.Admin_Article Init_Article /admin/admin_article.asp \
  "$(python3 -c 'import sys, urllib.parse; print(urllib.parse.urlencode({"action": "save", "classid": sys.argv[1], "topic": "基准测试新文章", "ArticleType": sys.argv[2], "writer": "bench", "source": "bench", "content1": "基准测试的正文", "isTop": "0", "isCommend": "0", "isImg": "0", "images": "", "isCreateHtml": "no"}, encoding="gbk"))' "$class" "$type")"
time_changed "a new article"

call_page OrvaneSite.AdminSetting Run /admin/admin_setting.asp \
  "$(python3 -c 'import urllib.parse; print(urllib.parse.urlencode({"set0": "基准测试站"}, encoding="gbk"))')" action=save
time_changed "the site name"
echo "(generate all took $all_time s on an empty web root; see the end for one over the written site)"

echo
echo "== the server's own publishing"
sed -i 's/^auto_publish = 0$/auto_publish = 1/' "$site/data/site.conf"
start_server
jar="$WORK/cookies"
# Back-end writes carry the session's form token and come from the site.
token() { curl -s -b "$jar" -c "$jar" "$1" | grep -o 'name="ov_token" value="[^"]*"' | head -1 | sed 's/.*value="//; s/"$//'; }
curl -s -b "$jar" -c "$jar" -o /dev/null -H "Referer: ${base}admin/login.asp" \
  -d "username=admin&password=bench-secret&ov_token=$(token "${base}admin/login.asp")" "${base}admin/login.asp?action=login"
form_token=$(token "${base}admin/admin_software.asp?action=add")
soft=$(sqlite3 "$db" "select softid from OV_SoftInfo where isLock = 0 order by softid limit 1 offset 200")
page="$site/www/$(sqlite3 "$db" "select 'Software/Catalog' || sortid || '/' || softid || '.html' from OV_SoftInfo where softid = $soft")"
start=$(now)
curl -s -b "$jar" -o /dev/null -H "Referer: ${base}admin/admin_software.asp" \
  --data "action=modify&SizeUnit=KB&content1=published+by+the+server&isCreateHtml=no&ov_token=$form_token&$(software_form "$soft")" \
  "${base}admin/admin_software.asp"
shown=
for _ in $(seq 600); do
  if grep -q 'published by the server' "$page" 2>/dev/null; then shown=$(seconds "$start" "$(now)"); break; fi
  sleep 0.05
done
echo "a record edit shows on its static page after ${shown:-more than 30} s (auto_publish_delay = 3)"
for _ in $(seq 600); do
  [[ $(sqlite3 "$db" "select count(*) from OV_PublishState where name = 'run_now'") == 0 ]] && break
  sleep 0.1
done
stop_server

echo
cp -a "$site/www" "$WORK/after-changed"
start=$(now)
$O generate all --site "$site" >/dev/null 2>&1
echo "generate all over the written site (what the site name's run compares with): $(seconds "$start" "$(now)") s"
if diff -r -q "$WORK/after-changed" "$site/www" >"$WORK/diff" 2>&1; then
  echo "the static site equals a full generate all"
else
  echo "differences from a full generate all:"; head -20 "$WORK/diff"
fi
