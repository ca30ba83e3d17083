#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless.
# Exits non-zero when anything fails.
#
#   ./test.sh             the normal build (build/) and suite
#   ./test.sh --sanitize  our code built with AddressSanitizer and
#                         UndefinedBehaviorSanitizer (build-asan/), the whole
#                         suite run on it
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=1 ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

if [ "$sanitize" = 1 ]; then
  builddir=build-asan
  cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAREMBRA_SANITIZE=ON
  here="$(pwd)"
  # Suppressions name only faults inside Qt and the web engine; each is
  # explained in its file.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_init_order=1:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$here/scripts/sanitize/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitize/ubsan.supp:${UBSAN_OPTIONS:-}"
else
  builddir=build
  cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$builddir" -j"$(nproc)"

# Tests run on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
cd "$builddir"
# Each test runs once: a test that fails has found a fault, in itself or in
# the product.
ctest --output-on-failure -j"$(nproc)" --timeout 600
