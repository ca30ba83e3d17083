#!/usr/bin/env bash
# Builds the Debian package of the program with CPack.
#
#   scripts/package.sh [BUILD_DIR [OUTPUT_DIR]]
#
# BUILD_DIR (default build/) is configured when it is not yet, the program is
# built there (Release), and the .deb is written to OUTPUT_DIR (default
# BUILD_DIR). Its Depends come from the shared libraries the program links
# (dpkg-shlibdeps) plus what it loads at run time. Install it with
#   sudo apt install ./varembra-rss-submitter_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
out=$(realpath -m "${2:-$build}")

for tool in cmake cpack dpkg-shlibdeps dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target rss-submitter manpage
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out"
# CPack leaves its staging folder beside the package.
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
