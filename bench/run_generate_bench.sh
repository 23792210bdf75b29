#!/usr/bin/env bash
# Times `orvane generate softinfo --all` on demo sites of 5,000 and 20,000
# software records (20,000 articles each): pages per second, time per page at
# both sizes, and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
command -v /usr/bin/time >/dev/null || { apt-get update -qq && apt-get install -y -qq time; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target orvane >/dev/null

WORK=$(mktemp -d /tmp/orvane-generate-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
declare -A PER_PAGE
for n in ${SIZES:-5000 20000}; do
  site="$WORK/site$n"
  ./build-bench/orvane demo --software "$n" --articles 20000 --site "$site" 2>/dev/null
  /usr/bin/time -f "%e %M" -o "$WORK/time$n" ./build-bench/orvane generate softinfo --all --site "$site" \
    >"$WORK/out$n" 2>/dev/null || true
  read -r seconds kb < <(tail -1 "$WORK/time$n")
  pages=$(grep -o '^softinfo: [0-9]* written' "$WORK/out$n" | cut -d' ' -f2)
  rate=$(python3 -c "print('%.0f' % ($pages / $seconds))")
  PER_PAGE[$n]=$(python3 -c "print('%.3f' % (1000.0 * $seconds / $pages))")
  echo "$n records: $pages pages in ${seconds}s = $rate pages/s, ${PER_PAGE[$n]} ms/page, peak memory $((kb / 1024)) MB"
done
if [[ -n "${PER_PAGE[5000]:-}" && -n "${PER_PAGE[20000]:-}" ]]; then
  python3 -c "print('time per page at 20000 / at 5000: %.2f (goal <= 1.3)' % (${PER_PAGE[20000]} / ${PER_PAGE[5000]}))"
fi
