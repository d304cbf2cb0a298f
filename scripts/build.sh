#!/usr/bin/env bash
# Configures and builds one configuration.
#   scripts/build.sh            default build in build/
#   scripts/build.sh --sanitize AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/build.sh --release  optimised build in build-release/ (used by the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DMQ_WERROR=ON)
case "${1:-}" in
  --sanitize) dir=build-asan; args+=(-DMQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  --release)  dir=build-release; args+=(-DCMAKE_BUILD_TYPE=Release -DMQ_BUILD_TESTS=OFF) ;;
  "") ;;
  *) echo "usage: scripts/build.sh [--sanitize|--release]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -- -k 0
