#!/usr/bin/env bash
# The main job: installs what is missing for building and running, builds the programs the demo
# runs (rahost, the plug-in, ostrel), and starts the host with the MSS simulator inside it
# (rahost --demo). An existing build/ keeps its settings (its tests stay as they were); a new one
# is configured without tests and benchmarks. Extra arguments go to rahost, for example
# --demo-language en.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" build
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DQUENDEL_TESTS=OFF -DQUENDEL_BENCH=OFF \
    ${QUENDEL_CMAKE_ARGS:-}
fi
cmake --build "$root/build" --target rahost ostrel quendel
exec "$root/build/bin/rahost" --demo "$@"
