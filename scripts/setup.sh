#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the site use, and the
# browser tests' npm packages.
# Quick when everything is already there: apt runs only for missing packages,
# npm only when the lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ clang cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libcurl4-openssl-dev
  libsqlite3-dev libpq-dev postgresql
  libsodium-dev libgd-dev libboost-dev zlib1g-dev
  nginx-light libxml2-utils
  chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The browser tests run on Node.js; a machine that already has node (and npm) keeps its own.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The browser tests' packages (the browser itself is Debian's chromium above).
# The copy of the lock file in node_modules marks what was installed last.
browser=tests/browser
if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.installed-lock.json"; then
  echo "setup: installing the browser tests' npm packages"
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$browser/package-lock.json" "$browser/node_modules/.installed-lock.json"
fi
