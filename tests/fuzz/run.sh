#!/usr/bin/env bash
# Builds the fuzz targets with clang (a build of their own, in DIR: build/fuzz/ of the project
# root by default; the CTest entry passes a directory of the build that registered it) and
# runs each for a few seconds on its saved corpus, then replays the saved regression inputs.
#   tests/fuzz/run.sh [--build-dir DIR] [--seconds N] [--build-only]
# Exit status 0 when every target ran without a crash, 1 when one crashed (its input is left in
# DIR/crashes/<target>/) or a saved regression input fails again, 2 when a target could not be
# built (the others still run). Inputs of fixed crashes are kept in tests/fuzz/regressions/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

build=$root/build/fuzz
seconds=5
build_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    *) echo "usage: tests/fuzz/run.sh [--build-dir DIR] [--seconds N] [--build-only]" >&2; exit 2 ;;
  esac
done

targets=(fuzz_msgprobe_args fuzz_wire_frames fuzz_mqsc fuzz_display fuzz_pcf fuzz_pcf_file
  fuzz_admprobe_args fuzz_admprobe_mqsc fuzz_listener fuzz_mqai_buffers fuzz_rfh2)

cxx=$(command -v clang++ || command -v clang++-14) || { echo "fuzz: clang++ not found" >&2; exit 2; }
cc=$(command -v clang || command -v clang-14) || { echo "fuzz: clang not found" >&2; exit 2; }
log=$build/build.log
mkdir -p "$build"
# The programs are relinked every time, so that a target whose build fails now is never run
# from an older binary; the others are still built and run.
for t in "${targets[@]}"; do rm -f "$build/$t"; done
status=0
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
         -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" &&
       cmake --build "$build" -j 6 -- -k 0 "${targets[@]}"; } >"$log" 2>&1; then
  echo "fuzz: the fuzz build failed; its log is $log:" >&2
  grep -E "error|FAILED" "$log" | head -20 >&2
  status=2
fi
[ "$build_only" = 1 ] && exit $status

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${targets[@]}"; do
  if [ ! -x "$build/$t" ]; then
    echo "fuzz: $t was not built" >&2
    continue
  fi
  corpus=$here/corpus/$t
  crashes=$build/crashes/$t
  work=$build/corpus/$t      # new inputs of this run, kept out of the source tree
  mkdir -p "$crashes" "$work"
  dict=()
  [ -f "$here/dict/$t.dict" ] && dict=(-dict="$here/dict/$t.dict")
  start=$SECONDS
  if "$build/$t" "${dict[@]}" -max_total_time="$seconds" -runs=2000000 -max_len=4096 -timeout=10 \
       -rss_limit_mb=2048 -close_fd_mask=3 -artifact_prefix="$crashes/" \
       "$work" "$corpus" >"$build/$t.log" 2>&1; then
    runs=$(grep -Eo '#[0-9]+' "$build/$t.log" | tail -1)
    echo "fuzz: $t ok (${runs:-#?} runs, $((SECONDS - start)) s)"
  else
    echo "fuzz: $t FAILED; input in $crashes/, log $build/$t.log:" >&2
    grep -E "ERROR|SUMMARY|runtime error" "$build/$t.log" | head -5 >&2
    [ "$status" = 0 ] && status=1
  fi
  reg=$here/regressions/$t
  if [ -d "$reg" ] && [ -n "$(ls -A "$reg" 2>/dev/null)" ]; then
    for f in "$reg"/*; do
      if ! "$build/$t" "$f" >"$build/$t.regression.log" 2>&1; then
        echo "fuzz: $t regression $(basename "$f") FAILED again; log $build/$t.regression.log" >&2
        [ "$status" = 0 ] && status=1
      fi
    done
  fi
done
exit $status
