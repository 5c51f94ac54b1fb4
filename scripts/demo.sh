#!/usr/bin/env bash
# The main job: installs what is missing for building and running, builds the programs (no
# tests, no benchmarks), and starts the host with the MSS simulator inside it (rahost --demo).
# Extra arguments go to rahost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" build
QUENDEL_CMAKE_ARGS="-DQUENDEL_TESTS=OFF ${QUENDEL_CMAKE_ARGS:-}" bash "$root/scripts/build.sh"
exec "$root/build/bin/rahost" --demo "$@"
