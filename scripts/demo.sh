#!/usr/bin/env bash
# Does all set-up, builds, and runs the main job on the stand-in queue manager.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
bin=build/bin
"$bin/msgprobe" || true
