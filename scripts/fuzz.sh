#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ with clang (build-fuzz/) and runs
# each for SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>/ (not to the
# repository), its output to build-fuzz/logs/<target>.log and any crashing
# input to build-fuzz/artifacts/<target>/. Exits non-zero on any crash, leak,
# timeout or sanitizer report. A crashing input belongs in
# fuzz/regressions/<target>/ once its fault is fixed: the test suite replays
# those (tst_fuzzregressions).
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds="${1:-60}"
shift || true
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

build="$root/build-fuzz"
CXX="${CXX:-clang++}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAREMBRA_FUZZ=ON >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target fuzzers || exit 1

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

failed=0
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "$target: no such fuzz target" >&2
    failed=1
    continue
  fi
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs"
  log="$build/logs/$target.log"
  "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=2048 -report_slow_units=30 \
    -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  summary="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  # Slow inputs are written too (slow-unit-*): worth a look, not a fault.
  if [ $status -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$log" \
      || ls "$build/artifacts/$target" | grep -qv '^slow-unit-'; then
    echo "$target: FAILED (exit $status), see $log and $build/artifacts/$target/"
    grep -E 'ERROR:|runtime error:|failed:' "$log" | head -5
    failed=1
  else
    echo "$target: ok ${summary}"
  fi
done
exit $failed
