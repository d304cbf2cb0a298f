#!/usr/bin/env bash
# Does all set-up, builds, and runs every test.
#   scripts/test.sh             the default configuration (build/)
#   scripts/test.sh --sanitize  the same suite under ASan+UBSan (build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-asan

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc 2>/dev/null || echo 2)
# A skipped test (GTEST_SKIP) is reported as skipped by CTest and fails the run: a suite that
# skips cannot look green.
log="$dir/Testing/suite.log"
mkdir -p "$dir/Testing"
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
if grep -q "^The following tests did not run:" "$log"; then
  echo "test.sh: tests were skipped (listed above); a skipped test is not a pass" >&2
  [ "$status" = 0 ] && status=1
fi
exit "$status"
