#!/usr/bin/env bash
# Tests an installation (the Debian packages, or cmake --install into PREFIX) as its users meet
# it: the installed rahost, with the plug-in and the form program where it looks for them by
# default, completes a reactivation against the installed mss-simulator; the installed
# quendel-check passes every step against it and fails at the MSS server step against a plain
# web page; help, version and a wrong option need no display, and without one the programs that
# open windows say so; the example host builds with pkg-config and with find_package
# against the installed files and lists the generators; the desktop entries and the AppStream
# metainfo validate.
#
#   bash scripts/installed-test.sh [PREFIX]     (default /usr)
set -euo pipefail
prefix=${1:-/usr}
bin=$prefix/bin
work=$(mktemp -d)
simulator=
plain=
cleanup() {
  for pid in $simulator $plain; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "installed-test: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "versions, help and a wrong option without a display"
header=$(find "$prefix/include/quendel" -name ra_plugin.h)
version=$(sed -n 's/^#define QUENDEL_VERSION_STRING "\(.*\)"$/\1/p' "$header")
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${nodisplay[@]}" "$bin/rahost" --version)" = "rahost $version" ] || fail "rahost --version"
[ "$("$bin/mss-simulator" --version)" = "mss-simulator $version" ] || fail "mss-simulator --version"
"${nodisplay[@]}" "$bin/rahost" --help | grep -q -- 'QUENDEL_REACTIVATON' || fail "rahost --help"
[ "$("${nodisplay[@]}" "$bin/ostrel" --version)" = "ostrel $version" ] || fail "ostrel --version"
"${nodisplay[@]}" "$bin/ostrel" --help | grep -q -- 'reqfile=' || fail "ostrel --help"
for program in rahost ostrel; do
  set +e
  "${nodisplay[@]}" "$bin/$program" 2>"$work/err"
  code=$?
  set -e
  [ "$code" = 69 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "$program without a display: exit $code"
done
set +e
"${nodisplay[@]}" "$bin/rahost" --no-such-option 2>"$work/err"
code=$?
set -e
[ "$code" = 64 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "rahost with a wrong option: exit $code"

step "a reactivation: the installed rahost, plug-in and simulator"
"$bin/mss-simulator" --port 0 --ca-out "$work/ca.pem" \
  --service-request 900001=STATE_SREQUIREMENT_WAIT_FOR_CA_ID >"$work/simulator.log" 2>&1 &
simulator=$!
for _ in $(seq 100); do
  grep -q '^Service request: 900001' "$work/simulator.log" && break
  kill -0 "$simulator" 2>/dev/null || fail "mss-simulator ended: $(cat "$work/simulator.log")"
  sleep 0.1
done
url=$(sed -n 's/^MSS simulator listening at //p' "$work/simulator.log")
[ -n "$url" ] || fail "mss-simulator did not start"
cat >"$work/rahost.cfg" <<CFG
[GENERAL]
DEF_LANGDLL_CODE=EN
[OPTIONS]
OPT_LOGGING=1
OPT_USEIEPARAMS=0
[HTTP]
TIMEOUT=30
CAFILE=$work/ca.pem
[PLUGINS]
RAPLUGIN_KAVISTO_MSS_URL=$url
RAPLUGIN_KAVISTO_CERTTYPE=KAVISTO
RAPLUGIN_KAVISTO_RACERTTYPE=KAVISTO_RA
RAPLUGIN_KAVISTO_SYSTEM=INSTALLED_TEST
RAPLUGIN_KAVISTO_COMMPERIOD=1
CFG
# No --plugin and no --form-dir: the installed defaults (the plug-in's private folder; the form
# program beside rahost, where an activation looks for it).
[ -x "$bin/ostrel" ] || fail "no form program beside rahost"
QT_QPA_PLATFORM=offscreen timeout 120 "$bin/rahost" --config "$work/rahost.cfg" \
  --generate QUENDEL_REACTIVATON --request-number 900001 --output "$work/request.xml" \
  2>"$work/rahost.log" || fail "rahost --generate: $(cat "$work/rahost.log")"
grep -q '<ReqId>900001</ReqId>' "$work/request.xml" || fail "no request number in the request"
grep -q 'BEGIN CERTIFICATE REQUEST' "$work/request.xml" || fail "no PKCS#10 in the request"

step "the connection check against the installed simulator"
"${nodisplay[@]}" "$bin/quendel-check" --lang en "$work/rahost.cfg" >"$work/check.txt" ||
  fail "quendel-check: exit $?: $(cat "$work/check.txt")"
grep -q '^OK  *MSS server: ' "$work/check.txt" || fail "quendel-check: $(cat "$work/check.txt")"
grep -q '^FAILED' "$work/check.txt" && fail "quendel-check: $(cat "$work/check.txt")"
"$bin/mss-simulator" --port 0 --ca-out "$work/plain-ca.pem" --plain-page >"$work/plain.log" 2>&1 &
plain=$!
for _ in $(seq 100); do
  grep -q '^MSS simulator listening at ' "$work/plain.log" && break
  sleep 0.1
done
plain_url=$(sed -n 's/^MSS simulator listening at //p' "$work/plain.log")
mkdir "$work/plain"
sed -e "s|^RAPLUGIN_KAVISTO_MSS_URL=.*|RAPLUGIN_KAVISTO_MSS_URL=$plain_url|" \
  -e "s|^CAFILE=.*|CAFILE=$work/plain-ca.pem|" "$work/rahost.cfg" >"$work/plain/rahost.cfg"
set +e
"$bin/quendel-check" --json "$work/plain/rahost.cfg" >"$work/plain.json"
code=$?
set -e
kill "$plain" && wait "$plain" 2>/dev/null || true
plain=
[ "$code" = 1 ] || fail "quendel-check against a plain page: exit $code"
grep -q '"id": "application", "status": "failed"' "$work/plain.json" ||
  fail "quendel-check against a plain page: $(cat "$work/plain.json")"

list_generators() {
  QT_QPA_PLATFORM=offscreen timeout 60 "$1" "$work/rahost.cfg" >"$work/list" ||
    fail "$1 ended with $?"
  grep -q '^QUENDEL_REACTIVATON' "$work/list" || fail "$1 lists no reactivation"
}
examples=$prefix/share/doc/quendel-dev/examples
pc=$(find "$prefix/lib" -path '*/pkgconfig/quendel.pc' | head -n 1)
[ -n "$pc" ] || fail "no quendel.pc"

step "the example host, built with pkg-config"
export PKG_CONFIG_PATH=$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
# The folder as a host hands it to the plug-in: plain, absolute, with its closing '/'.
[ "$(pkg-config --variable=formprogramdir quendel)" = "$(realpath "$bin")/" ] ||
  fail "pkg-config formprogramdir: $(pkg-config --variable=formprogramdir quendel)"
c++ -std=c++17 -Wall -Wextra -Werror "$examples/minimal-host.cpp" -o "$work/minimal-host" \
  $(pkg-config --cflags --libs quendel Qt6Widgets) \
  -DQUENDEL_PLUGIN="\"$(pkg-config --variable=plugin quendel)\"" \
  -DQUENDEL_FORM_PROGRAM_DIR="\"$(pkg-config --variable=formprogramdir quendel)\""
list_generators "$work/minimal-host"

step "the example host, built with find_package"
cmake -S "$examples" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/cmake.log" || fail "cmake: $(cat "$work/cmake.log")"
cmake --build "$work/cmake-build" >>"$work/cmake.log" || fail "build: $(cat "$work/cmake.log")"
list_generators "$work/cmake-build/minimal-host"

step "desktop entries and AppStream metainfo"
desktop-file-validate "$prefix"/share/applications/org.quendel.*.desktop
appstreamcli validate --no-net "$prefix/share/metainfo/org.quendel.rahost.metainfo.xml"
for page in rahost ostrel mss-simulator quendel-check; do
  ls "$prefix/share/man/man1/$page.1"* >/dev/null || fail "no manual page $page"
done
ls "$prefix/share/doc/quendel/README"* >/dev/null || fail "no README for administrators"
echo "installed-test: all passed"
