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
# Each test runs once: a test that fails has found a fault, in itself or in
# the product.
ctest --output-on-failure -j"$(nproc)" --timeout 600
