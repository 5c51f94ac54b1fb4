#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" build test
QUENDEL_CMAKE_ARGS="-DQUENDEL_TESTS=ON ${QUENDEL_CMAKE_ARGS:-}" bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$(nproc)" "$@"
