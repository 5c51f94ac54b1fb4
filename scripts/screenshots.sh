#!/usr/bin/env bash
# Takes the screenshots that the README shows (docs/*.png) from the real windows under Xvfb: the
# form program and the processing dialog, then the demo's steps in Czech and in English. Needs a
# build (scripts/build.sh) and the package xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
xvfb-run -a -s "-screen 0 1024x800x24" "$root/build/bin/take_screenshots" "$root/docs"
exec xvfb-run -a -s "-screen 0 1024x800x24" "$root/build/bin/take_demo_screenshots" "$root/docs"
