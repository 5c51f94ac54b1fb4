#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts the host with the MSS simulator
# inside it (rahost --demo). Extra arguments go to rahost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
exec "$root/build/bin/rahost" --demo "$@"
