#!/usr/bin/env bash
# Runs every benchmark (never part of the tests or CI) and ends with their RATIO lines, each
# marked met or NOT met. The in-process benchmarks (putreq, getreq, transfer) give their RATIO
# lines by instructions under callgrind, which the load of a shared machine does not move; they
# also run as they are for CPU times, printed as informative lines. ostrel and polling measure
# whole programs (CPU time, memory, wake-ups) and start an Xvfb of their own without a display.
#   scripts/bench.sh [--no-build]
# The build directory is build/ at the repository root, or $QUENDEL_BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENDEL_BUILD_DIR:-$root/build}
bin=$build/bin

if [ "${1:-}" != "--no-build" ]; then
  cmake --build "$build" --target putreq_bench getreq_bench transfer_bench ostrel_bench polling_bench \
    gui_stall_bench
fi
for tool in valgrind Xvfb; do
  command -v "$tool" >/dev/null || { echo "bench.sh: $tool is missing (scripts/packages-test.txt)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
: >"$results"

echo "# $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), $(free -g | awk '/Mem:/ {print $2}') GiB;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"

for name in putreq getreq transfer; do
  echo "## $name: instructions (callgrind)"
  BENCH_CALLGRIND_OUT=$work/$name.cg valgrind -q --tool=callgrind --dump-instr=no \
    --callgrind-out-file="$work/$name.cg" "$bin/${name}_bench" 5 | tee -a "$results"
  echo "## $name: CPU time (informative)"
  "$bin/${name}_bench" 7 | sed 's/^RATIO /(cpu time) /'
done

echo "## ostrel: alone, at a steady state after the page is ready, under X11"
"$bin/ostrel_bench" 5 | tee -a "$results" || echo "ostrel_bench did not measure (see above)"
echo "## polling: a host waiting 30 s for the next poll"
"$bin/polling_bench" 3 | tee -a "$results" || echo "polling_bench did not measure (see above)"
echo "## gui_stall: the GUI thread during exchanges with a 10000-bit finite-field TLS server"
"$bin/gui_stall_bench" 5 | tee -a "$results" || echo "gui_stall_bench did not measure (see above)"

echo "# load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "## goals"
# RATIO <name> <value> (goal <=<limit>)
awk '/^RATIO / { limit = $5; sub(/^<=/, "", limit); sub(/\)$/, "", limit);
                 printf "%s %s\n", $0, ($3 + 0 <= limit + 0) ? "met" : "NOT met" }' "$results"
# A goal whose benchmark did not get to measure it is not met either.
for name in putreq_1KB putreq_100KB getreq_2KB getreq_1MB transfer_1cert transfer_bundle \
  poll_reused ostrel_pss_vs_default_view ostrel_pss_over_bare_MiB ostrel_cpu_xvfb polling_cpu_ms \
  polling_voluntary_wakeups_per_s; do
  grep -q "^RATIO $name " "$results" || echo "RATIO $name - (not measured) NOT met"
done
