#!/usr/bin/env bash
# Configures and builds the whole tree into build/ at the repository root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja ${QUENDEL_CMAKE_ARGS:-}
cmake --build "$root/build"
