#!/usr/bin/env bash
# The anchor of the generation benchmark: Hugo (Debian's package) building a
# site of the same shape as the demo site — SOFTWARE + ARTICLES pages in two
# sections of 60 categories each, a category's list paginated by 20, every
# page with a box of the ten newest pages of its category — on every core.
# Prints "hugo: FILES files in S s = R files/s".
#
#   bench/hugo_anchor.sh [SOFTWARE] [ARTICLES]
set -euo pipefail
SOFTWARE=${1:-20000}
ARTICLES=${2:-20000}
command -v hugo >/dev/null || { apt-get update -qq && apt-get install -y -qq hugo >/dev/null; }
WORK=$(mktemp -d /tmp/orvane-hugo.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
python3 - "$WORK" "$SOFTWARE" "$ARTICLES" <<'PY'
import os, sys
root, counts = sys.argv[1], {'software': int(sys.argv[2]), 'article': int(sys.argv[3])}
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'w', encoding='utf-8').write(text)
write(f'{root}/config.toml', 'baseURL = "http://localhost/"\ntitle = "下载站"\npaginate = 20\n'
      'disableKinds = ["taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]\n')
body = '这是一段软件介绍的正文，说明它能做什么、怎样安装和使用。' * 30
for section, n in counts.items():
    write(f'{root}/content/{section}/_index.md', f'---\ntitle: {section}\n---\n')
    for c in range(60):
        write(f'{root}/content/{section}/c{c}/_index.md', f'---\ntitle: 分类{c}\n---\n')
    for i in range(n):
        write(f'{root}/content/{section}/c{i % 60}/{i}.md',
              f'---\ntitle: "名称 {i} 1.{i % 9}"\ndate: 2026-01-{1 + i % 28:02d}\n---\n{body}\n')
head = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>{{ .Title }}</title></head><body>'
        '<div class="top">{{ range .Site.Sections }}<a href="{{ .RelPermalink }}">{{ .Title }}</a> {{ end }}</div>')
write(f'{root}/layouts/_default/single.html', head +
      '<h1>{{ .Title }}</h1><div>{{ .Date.Format "2006-01-02" }}</div><div>{{ .Content }}</div>'
      '<ul>{{ range first 10 .CurrentSection.Pages }}<li><a href="{{ .RelPermalink }}">{{ .Title }}</a></li>{{ end }}</ul>'
      '</body></html>')
write(f'{root}/layouts/_default/list.html', head +
      '<h1>{{ .Title }}</h1><ul>{{ range .Paginator.Pages }}<li><a href="{{ .RelPermalink }}">{{ .Title }}</a> '
      '{{ .Date.Format "2006-01-02" }} {{ .Summary | plainify | truncate 80 }}</li>{{ end }}</ul>'
      '{{ template "_internal/pagination.html" . }}</body></html>')
write(f'{root}/layouts/index.html', head +
      '<ul>{{ range first 50 .Site.RegularPages.ByDate.Reverse }}<li><a href="{{ .RelPermalink }}">{{ .Title }}</a></li>'
      '{{ end }}</ul></body></html>')
PY
start=$(date +%s.%N)
hugo --quiet -s "$WORK" -d "$WORK/public" >/dev/null
end=$(date +%s.%N)
files=$(find "$WORK/public" -type f -name '*.html' | wc -l)
python3 -c "import sys; f, s = int(sys.argv[1]), float(sys.argv[2]); print('hugo: %d files in %.2f s = %.0f files/s' % (f, s, f / s))" \
  "$files" "$(python3 -c "print($end - $start)")"
