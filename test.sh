#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

# Tests run on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
cd build
# The engine tests depend on a multi-process browser's timing; on a busy
# machine a test that failed is run once more before it counts as failed
# (every failure is still printed).
ctest --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2
