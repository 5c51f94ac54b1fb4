#!/usr/bin/env bash
# Installs the Debian packages of the named lists that are not installed yet:
#   deps.sh build          scripts/packages-build.txt: building and running
#   deps.sh build test     and scripts/packages-test.txt: tests, benchmarks, installed checks
#   deps.sh build package  and scripts/packages-package.txt: building the Debian packages
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- build
wanted=()
for list in "$@"; do
  [ -f "$here/packages-$list.txt" ] || { echo "deps.sh: no package list '$list'" >&2; exit 64; }
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^\s*#' "$here/packages-$list.txt" | grep -v '^\s*$')
done
# A package counts as there when it is installed or an installed package provides it (Node.js
# packages that carry their own npm provide "npm" and conflict with Debian's).
provided=$(dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | grep '^install ok installed|' |
  cut -d'|' -f2 | tr ',' '\n' | sed 's/(.*//; s/^ *//; s/ *$//')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    grep -qxF "$p" <<<"$provided" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
