#!/usr/bin/env bash
# Builds the Debian packages quendel, quendel-host and quendel-dev from debian/ with the ordinary
# tools (dpkg-buildpackage, debhelper) and checks them with lintian; installs what is missing
# first. The packages land in build-deb/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" build package
# The packages carry the plug-in's version, which its public header states.
header_version=$(sed -n 's/^#define QUENDEL_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/quendel/ra_plugin.h")
package_version=$(cd "$root" && dpkg-parsechangelog -S Version)
if [ "${package_version%%-*}" != "$header_version" ]; then
  echo "package.sh: debian/changelog says $package_version, ra_plugin.h $header_version" >&2
  exit 1
fi
out=$root/build-deb
rm -rf "$out"
mkdir -p "$out/src"
# dpkg-buildpackage writes its results beside the source folder: build a copy inside build-deb/.
tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
  tar -C "$out/src" -xf -
(cd "$out/src" && dpkg-buildpackage -us -uc -b -J"$(nproc)")
rm -rf "$out/src"
lintian --fail-on error "$out"/*.changes
ls "$out"/*.deb
