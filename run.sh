#!/usr/bin/env bash
# Installs what the build needs, builds the app (Release) into build/ and
# starts it from the repository root, so that rsssites.dat and help.htm here
# are found.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target rss-submitter

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): starting the app under Xvfb (xvfb-run)." >&2
  exec xvfb-run -a -s '-screen 0 1280x900x24' ./build/rss-submitter "$@"
fi
exec ./build/rss-submitter "$@"
