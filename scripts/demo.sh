#!/usr/bin/env bash
# Does all set-up, builds, and runs the main job on the stand-in queue manager:
# create and start a queue manager, define a queue, put messages, browse them, display the queue
# with admprobe.
# Everything lives in a temporary QMGR_HOME that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
bin=$PWD/build/bin

QMGR_HOME=$(mktemp -d)
export QMGR_HOME
qm=DEMO.QM
cleanup() {
  "$bin/qmgrctl" stop "$qm" --immediate >/dev/null 2>&1 || true
  rm -rf "$QMGR_HOME"
}
trap cleanup EXIT

# A TCP port for the queue manager's listener that nothing answers on.
port=0
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done

# Shows a command, runs it, and shows its exit status when it is not 0; the demonstration goes on.
run() {
  echo "\$ $*"
  local status=0
  "$@" || status=$?
  [ "$status" -eq 0 ] || echo "(exit status $status)"
  echo
}

run "$bin/qmgrctl" create "$qm" --port "$port"
run "$bin/qmgrctl" start "$qm"
echo "\$ qmgrctl mqsc $qm <<< 'DEFINE QLOCAL(DEMO.Q)'"
echo "DEFINE QLOCAL(DEMO.Q) DESCR('msgprobe demonstration')" | "$bin/qmgrctl" mqsc "$qm"
echo
run "$bin/msgprobe" -qm "$qm" -q DEMO.Q -m "hello from msgprobe" -n 3 -ac
run "$bin/msgprobe" -qm "$qm" -q DEMO.Q -br -n 3
run "$bin/admprobe" que -qm "$qm" -q DEMO.Q CURDEPTH DESCR
run "$bin/qmgrctl" stop "$qm"
