#!/usr/bin/env bash
# Measures msgprobe and the stand-in queue manager on this machine and prints one line per
# figure: its rate (or size) and its ratio against a reference measured in the same run.
#   bench/run.sh            the full run (100,000 messages per timed msgprobe run)
#   bench/run.sh --quick    the same figures with small counts, to try the harness
#   BENCH_BUILD=DIR bench/run.sh ...   measure the programs of an existing build in DIR
#                                      instead of building the release configuration
#   BENCH_CHART=FILE bench/run.sh ...  where the SVG chart of the scaling figures goes
#                                      (default bench/scaling.svg)
# It builds the release configuration (build-release/), creates and starts a queue manager in
# a temporary QMGR_HOME, defines the benchmark queue, and always stops and removes it at the
# end. A figure that cannot be measured yet is printed as "not available (<reason>)"; the run
# goes on. Every msgprobe run is checked by the queue depth afterwards, so that failed calls
# are never counted as work. With gnuplot installed it also draws the scaling figures as an
# SVG chart (bench/chart.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

count=100000      # messages of each timed non-persistent run
pcount=2000       # messages of each persistent run
bigcount=200      # 1 MB messages of each large-message run
memsmall=1000     # the two -n counts of the peak-memory figures
membig=1000000
deepn=100000      # depth of the queue of the matching-get figures
mintime=2         # seconds of each Google Benchmark reference
case "${1:-}" in
  --quick) count=4000; pcount=400; membig=20000; mintime=0.3; deepn=10000; bigcount=20 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick]" >&2; exit 2 ;;
esac

build=${BENCH_BUILD:-$root/build-release}
bin=$build/bin
bb=$build/bench
qm=BENCH.QM
q=BENCH.Q
qm2=BENCH.QM2     # the receiving end of the message-channel figures

if [ -z "${BENCH_BUILD:-}" ]; then
  echo "bench: building the release configuration (build-release/)" >&2
  log=${TMPDIR:-/tmp}/bench-build.$$.log
  if ! scripts/build.sh --release >"$log" 2>&1; then
    echo "bench: the release build reported errors (log: $log); measuring what was built" >&2
  else
    rm -f "$log"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
export QMGR_HOME=$work/home
mkdir -m 700 "$QMGR_HOME"
unset MQSERVER
started=0
started2=0
cleanup() {
  if [ "$started" = 1 ]; then
    "$bin/qmgrctl" stop "$qm" --immediate --timeout 20 >/dev/null 2>&1
  fi
  if [ "$started2" = 1 ]; then
    "$bin/qmgrctl" stop "$qm2" --immediate --timeout 20 >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- printing --------------------------------------------------------------------------

declare -A fig     # figure name -> value, for the ratios of later figures

# figure NAME VALUE UNIT [REFERENCE]: prints one figure, with its ratio against REFERENCE
# (a figure printed before) or marked as a reference itself, and keeps its line for the chart.
figure() {
  local name=$1 value=$2 unit=$3 ref=${4:-}
  fig[$name]=$value
  figure_line "$name" "$value" "$unit" "$ref" | tee -a "$work/figures.txt"
}

# figure_line NAME VALUE UNIT REFERENCE: the line of one figure.
figure_line() {
  local name=$1 value=$2 unit=$3 ref=$4
  if [ -z "$ref" ]; then
    printf '%-46s %12.0f %-6s (reference)\n' "$name" "$value" "$unit"
  elif [ -n "${fig[$ref]:-}" ]; then
    awk -v n="$name" -v v="$value" -v u="$unit" -v r="$ref" -v rv="${fig[$ref]}" \
      'BEGIN { printf "%-46s %12.0f %-6s %7.3f x %s\n", n, v, u, (rv > 0 ? v / rv : 0), r }'
  else
    printf '%-46s %12.0f %-6s (no reference: %s not available)\n' "$name" "$value" "$unit" "$ref"
  fi
}

# na NAME REASON: the figure could not be measured.
na() {
  printf '%-46s not available (%s)\n' "$1" "$2"
}

# ---- helpers ---------------------------------------------------------------------------

have() { [ -x "$1" ]; }

depth() { "$bb/bench_qdepth" "$qm" "$q" 2>/dev/null; }

clear_queue() {
  printf 'CLEAR QLOCAL(%s)\n' "$q" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
}

# gb_value OUTPUT NAME: the rate of benchmark NAME in the output of a Google Benchmark
# program, empty when it is missing or failed.
gb_value() {
  awk -v n="$2" '$1 == n && $2 != "error" { print $2 }' <<<"$1"
}

# gb_error OUTPUT NAME: why benchmark NAME failed, empty when it did not.
gb_error() {
  awk -v n="$2" '$1 == n && $2 == "error" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' <<<"$1"
}

# gb_figure OUTPUT BENCHNAME FIGURE UNIT [REFERENCE]
gb_figure() {
  local v e
  v=$(gb_value "$1" "$2")
  if [ -n "$v" ]; then
    figure "$3" "$v" "$4" "${5:-}"
  else
    e=$(gb_error "$1" "$2")
    na "$3" "${e:-no result}"
  fi
}

# timed_na FIGURE REASON: a failed timed run; printed unless timed_print is 0.
timed_print=1
timed_na() {
  last_reason=$2
  [ "$timed_print" = 1 ] && na "$1" "$2"
  return 0
}

# timed FIGURE UNIT REFERENCE DIRECTION EXPECTED [ENV=VALUE...] -- ARGS...: runs msgprobe
# with ARGS (output to /dev/null) and prints EXPECTED/seconds as the figure, after checking
# that the queue depth went up (DIRECTION +) or down (-) by exactly EXPECTED messages.
# Sets last_rss to the run's peak resident memory in KB, or last_reason when it failed.
# With timed_print 0 nothing is printed.
timed() {
  local name=$1 unit=$2 ref=$3 dir=$4 expected=$5
  shift 5
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  last_rss=
  last_reason=
  if ! have "$bin/msgprobe"; then timed_na "$name" "msgprobe was not built"; return 1; fi
  local before after moved result secs rss status
  before=$(depth) || { timed_na "$name" "queue depth cannot be inquired"; return 1; }
  result=$(env "${envs[@]}" "$bb/bench_measure" --err "$work/stderr" -- "$bin/msgprobe" "$@")
  read -r secs rss status <<<"$result"
  after=$(depth) || { timed_na "$name" "queue depth cannot be inquired"; return 1; }
  if [ "$dir" = + ]; then moved=$((after - before)); else moved=$((before - after)); fi
  if [ "$moved" -ne "$expected" ]; then
    local why
    why=$(head -c 200 "$work/stderr" | tr '\n' ' ' | sed 's/ *$//')
    timed_na "$name" "exit status $status, $moved of $expected messages${why:+: $why}"
    return 1
  fi
  last_rss=$rss
  [ "$timed_print" = 1 ] || return 0
  figure "$name" "$(awk -v n="$expected" -v s="$secs" 'BEGIN { print (s > 0 ? n / s : 0) }')" "$unit" "$ref"
}

# ---- the queue manager -----------------------------------------------------------------

if ! have "$bin/qmgrctl" || ! have "$bin/qmgrd" || ! have "$bb/bench_qdepth"; then
  echo "bench: qmgrctl, qmgrd or the benchmark helpers were not built; nothing to measure" >&2
  exit 1
fi
port=$("$bb/bench_free_port") || port=1414
if ! "$bin/qmgrctl" create "$qm" --port "$port" >"$work/ctl.log" 2>&1 ||
   ! "$bin/qmgrctl" start "$qm" >>"$work/ctl.log" 2>&1; then
  echo "bench: the queue manager could not be created and started:" >&2
  cat "$work/ctl.log" >&2
  exit 1
fi
started=1
if ! printf 'DEFINE QLOCAL(%s) MAXDEPTH(%d) DEFPSIST(NO)\n' "$q" $((membig + count + 1000)) |
     "$bin/qmgrctl" mqsc "$qm" >>"$work/ctl.log" 2>&1; then
  echo "bench: the benchmark queue could not be defined:" >&2
  cat "$work/ctl.log" >&2
  exit 1
fi

msg=$(head -c 1024 /dev/zero | tr '\0' 'm')   # the 1 KB text of every message

# ---- physical references -----------------------------------------------------------------

echo "# physical references"
out=$("$bb/bench_roundtrip" --benchmark_min_time="$mintime" 2>&1)
gb_figure "$out" unix_roundtrip_1k "unix socket round trip 1 KB" "rt/s"
gb_figure "$out" tcp_roundtrip_1k "tcp loopback round trip 1 KB" "rt/s" "unix socket round trip 1 KB"
gb_figure "$out" unix_copy_1m "unix socket copy 1 MB" "/s"
out=$("$bb/bench_fsync" --dir="$QMGR_HOME" --benchmark_min_time="$mintime" 2>&1)
gb_figure "$out" fsync_4k "write+fsync 4 KB (queue manager's disk)" "/s"

# ---- the minimal MQI loop ----------------------------------------------------------------

echo "# minimal MQI loop (local bindings)"
out=$("$bb/bench_mqi_loop" --qm="$qm" --q="$q" --count="$count" --pcount="$pcount" 2>&1)
gb_figure "$out" put_np "mqi loop put 1 KB non-persistent" "msg/s" "unix socket round trip 1 KB"
gb_figure "$out" get_np "mqi loop get 1 KB non-persistent" "msg/s" "unix socket round trip 1 KB"
gb_figure "$out" put_p_commit1 "mqi loop put persistent, commit every 1" "msg/s" "write+fsync 4 KB (queue manager's disk)"
gb_figure "$out" get_p_commit1 "mqi loop get persistent, commit every 1" "msg/s" "write+fsync 4 KB (queue manager's disk)"
gb_figure "$out" put_p_commit100 "mqi loop put persistent, commit every 100" "msg/s" "write+fsync 4 KB (queue manager's disk)"
gb_figure "$out" get_p_commit100 "mqi loop get persistent, commit every 100" "msg/s" "write+fsync 4 KB (queue manager's disk)"
clear_queue
# The same loop with local bindings held to the Unix socket (no shared-memory rings).
out=$(QMGR_LOCAL_TRANSPORT=socket "$bb/bench_mqi_loop" --qm="$qm" --q="$q" --count="$count" \
      --benchmark_filter=_np 2>&1)
gb_figure "$out" put_np "mqi loop put 1 KB over the socket" "msg/s" "unix socket round trip 1 KB"
gb_figure "$out" get_np "mqi loop get 1 KB over the socket" "msg/s" "unix socket round trip 1 KB"
clear_queue

# ---- large messages ----------------------------------------------------------------------

echo "# large messages (1 MB, local bindings)"
out=$("$bb/bench_mqi_loop" --qm="$qm" --q="$q" --count="$bigcount" --size=1048576 --benchmark_filter=_np 2>&1)
gb_figure "$out" put_np "mqi loop put 1 MB non-persistent" "msg/s" "unix socket copy 1 MB"
gb_figure "$out" get_np "mqi loop get 1 MB non-persistent" "msg/s" "unix socket copy 1 MB"
clear_queue
out=$(QMGR_LOCAL_TRANSPORT=socket "$bb/bench_mqi_loop" --qm="$qm" --q="$q" --count="$bigcount" --size=1048576 \
      --benchmark_filter=_np 2>&1)
gb_figure "$out" put_np "mqi loop put 1 MB over the socket" "msg/s" "unix socket copy 1 MB"
gb_figure "$out" get_np "mqi loop get 1 MB over the socket" "msg/s" "unix socket copy 1 MB"
clear_queue

# ---- msgprobe, local bindings ------------------------------------------------------------

echo "# msgprobe (local bindings, whole process)"
timed "msgprobe put 1 KB non-persistent" "msg/s" "mqi loop put 1 KB non-persistent" + "$count" \
  -- -qm "$qm" -q "$q" -m "$msg" -n "$count"
timed "msgprobe get 1 KB non-persistent" "msg/s" "mqi loop get 1 KB non-persistent" - "$count" \
  -- -qm "$qm" -q "$q" -n "$count" -r
clear_queue
# Puts that do not wait for their answers, and gets served from messages sent ahead.
timed "msgprobe put 1 KB asynchronous" "msg/s" "msgprobe put 1 KB non-persistent" + "$count" \
  -- -qm "$qm" -q "$q" -m "$msg" -n "$count" MQPMO_ASYNC_RESPONSE
timed "msgprobe get 1 KB read-ahead" "msg/s" "msgprobe get 1 KB non-persistent" - "$count" \
  -- -qm "$qm" -q "$q" -n "$count" -r MQOO_READ_AHEAD
clear_queue
loops=$((pcount / 100))
timed "msgprobe put persistent, commit every 100" "msg/s" "mqi loop put persistent, commit every 100" + \
  $((loops * 100)) -- -qm "$qm" -q "$q" -m "$msg" -n 100 -c "$loops" MQPER_PERSISTENT MQPMO_SYNCPOINT
clear_queue

# ---- client connections ------------------------------------------------------------------

echo "# client connections (TCP listener on port $port)"
conn="127.0.0.1($port)"
client_reason=
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  client_reason="the queue manager does not listen on TCP port $port yet"
else
  out=$("$bb/bench_mqi_loop" --qm="$qm" --q="$q" --count="$count" --conn="$conn" \
        --benchmark_filter=_np 2>&1)
  case $? in
    0) ;;
    3) client_reason="client connections do not use TCP yet" ;;
    *) client_reason=$(head -1 <<<"$out") ;;
  esac
fi
if [ -z "$client_reason" ]; then
  gb_figure "$out" put_np "mqi loop client put 1 KB non-persistent" "msg/s" "tcp loopback round trip 1 KB"
  gb_figure "$out" get_np "mqi loop client get 1 KB non-persistent" "msg/s" "tcp loopback round trip 1 KB"
  clear_queue
  timed "msgprobe client put 1 KB (MQSERVER)" "msg/s" "mqi loop client put 1 KB non-persistent" + "$count" \
    "MQSERVER=SYSTEM.DEF.SVRCONN/TCP/$conn" -- -qm "$qm" -q "$q" -m "$msg" -n "$count"
  timed "msgprobe client get 1 KB (MQSERVER)" "msg/s" "mqi loop client get 1 KB non-persistent" - "$count" \
    "MQSERVER=SYSTEM.DEF.SVRCONN/TCP/$conn" -- -qm "$qm" -q "$q" -n "$count" -r
  timed "msgprobe client put 1 KB (-x)" "msg/s" "mqi loop client put 1 KB non-persistent" + "$count" \
    -- -qm "$qm" -q "$q" -m "$msg" -n "$count" -x "$conn" -ch SYSTEM.DEF.SVRCONN
  timed "msgprobe client get 1 KB (-x)" "msg/s" "mqi loop client get 1 KB non-persistent" - "$count" \
    -- -qm "$qm" -q "$q" -n "$count" -r -x "$conn" -ch SYSTEM.DEF.SVRCONN
  clear_queue
  timed "msgprobe client put 1 KB asynchronous (-x)" "msg/s" "msgprobe client put 1 KB (-x)" + "$count" \
    -- -qm "$qm" -q "$q" -m "$msg" -n "$count" -x "$conn" -ch SYSTEM.DEF.SVRCONN MQPMO_ASYNC_RESPONSE
  timed "msgprobe client get 1 KB read-ahead (-x)" "msg/s" "msgprobe client get 1 KB (-x)" - "$count" \
    -- -qm "$qm" -q "$q" -n "$count" -r -x "$conn" -ch SYSTEM.DEF.SVRCONN MQOO_READ_AHEAD
  clear_queue
  # The same over TLS (channel TLS.SVRCONN, both repositories made by the setup script), as a
  # ratio of the plain TCP runs above.
  tls_args=(-x "$conn" -ch TLS.SVRCONN -cs ANY_TLS12_OR_HIGHER -kr "$work/tls/client/key" MQCNO_VERSION_4 MQCD_VERSION_7)
  if PATH="$bin:$PATH" scripts/tls-setup.sh "$qm" "$work/tls" >/dev/null 2>&1; then
    timed "msgprobe client put 1 KB over TLS (-x)" "msg/s" "msgprobe client put 1 KB (-x)" + "$count" \
      -- -qm "$qm" -q "$q" -m "$msg" -n "$count" "${tls_args[@]}"
    timed "msgprobe client get 1 KB over TLS (-x)" "msg/s" "msgprobe client get 1 KB (-x)" - "$count" \
      -- -qm "$qm" -q "$q" -n "$count" -r "${tls_args[@]}"
    clear_queue
  else
    na "msgprobe client put 1 KB over TLS (-x)" "scripts/tls-setup.sh failed (openssl missing?)"
    na "msgprobe client get 1 KB over TLS (-x)" "scripts/tls-setup.sh failed (openssl missing?)"
  fi
else
  for f in "mqi loop client put 1 KB non-persistent" "mqi loop client get 1 KB non-persistent" \
           "msgprobe client put 1 KB (MQSERVER)" "msgprobe client get 1 KB (MQSERVER)" \
           "msgprobe client put 1 KB (-x)" "msgprobe client get 1 KB (-x)" \
           "msgprobe client put 1 KB over TLS (-x)" "msgprobe client get 1 KB over TLS (-x)"; do
    na "$f" "$client_reason"
  done
fi

# ---- scaling -----------------------------------------------------------------------------

# Every scaling run moves the same total: count messages, count/k per thread.
echo "# scaling with -nt (threads sharing one connection) and -ni (own connections)"
for opt in nt ni; do
  for k in 1 2 4 8 32; do
    [ "$opt" = nt ] && [ "$k" = 32 ] && continue
    per=$((count / k))
    extra=()
    [ "$opt" = nt ] && extra=(MQCNO_HANDLE_SHARE_BLOCK)
    ref="msgprobe put -$opt 1"
    [ "$k" = 1 ] && ref="msgprobe put 1 KB non-persistent"
    timed "msgprobe put -$opt $k" "msg/s" "$ref" + $((per * k)) \
      -- -qm "$qm" -q "$q" -m "$msg" -n "$per" -"$opt" "$k" "${extra[@]}"
    ref="msgprobe get -$opt 1"
    [ "$k" = 1 ] && ref="msgprobe get 1 KB non-persistent"
    d=$(depth) || d=0
    if [ "$d" -gt 0 ]; then
      timed "msgprobe get -$opt $k" "msg/s" "$ref" - "$d" \
        -- -qm "$qm" -q "$q" -n "$per" -r -"$opt" "$k" "${extra[@]}"
    else
      na "msgprobe get -$opt $k" "nothing was put to get"
    fi
    clear_queue
  done
done

# ---- peak memory -------------------------------------------------------------------------

echo "# peak resident memory of msgprobe (1-byte messages)"
timed_print=0
for n in "$memsmall" "$membig"; do
  for op in put get; do
    ref="msgprobe peak RSS $op -n $memsmall"
    [ "$n" = "$memsmall" ] && ref=
    if [ "$op" = put ]; then
      timed "msgprobe peak RSS put -n $n" KB "" + "$n" -- -qm "$qm" -q "$q" -m x -n "$n"
    else
      timed "msgprobe peak RSS get -n $n" KB "" - "$n" -- -qm "$qm" -q "$q" -n "$n"
    fi
    if [ -n "$last_rss" ]; then
      figure "msgprobe peak RSS $op -n $n" "$last_rss" KB "$ref"
    else
      na "msgprobe peak RSS $op -n $n" "$last_reason"
    fi
  done
  clear_queue
done
timed_print=1
clear_queue

# ---- many connections and deep queues -----------------------------------------------------

# mt_figures OUTPUT: the figures of one bench_mqi_mt run (NAME FIGURE UNIT REFERENCE ...).
mt_figures() {
  local out=$1; shift
  while [ $# -ge 4 ]; do
    gb_figure "$out" "$1" "$2" "$3" "$4"
    shift 4
  done
}

echo "# many connections, deep queues (bench_mqi_mt, local bindings)"
if ! have "$bb/bench_mqi_mt"; then
  for f in "persistent put+commit, 1 connection" "persistent put+commit, 16 connections" \
           "mqi loop put 1 KB, 16 threads, own connections" "mqi loop put 1 KB, 16 threads, 16 queues" \
           "msgprobe put -ni 16" \
           "get by MsgId, message at the head" "get by MsgId, message at the tail" \
           "get by CorrelId, message at the tail" "get at depth $deepn, no expiry" \
           "get at depth $deepn, every message expiring" "request/reply, 8 requesters" \
           "request/reply, 96 requesters" "request/reply, 96 requesters, async puts"; do
    na "$f" "bench_mqi_mt was not built"
  done
else
  clear_queue
  for n in 1 16; do
    ref="write+fsync 4 KB (queue manager's disk)"
    out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=commit --q="$q" --conns="$n" --count=$((pcount * 2)) 2>&1)
    s=""; [ "$n" != 1 ] && s="s"
    gb_figure "$out" "commit_$n" "persistent put+commit, $n connection$s" "msg/s" "$ref"
    clear_queue
  done
  fig_ratio() {  # a second ratio of a figure already printed
    awk -v n="$1" -v v="${fig[$1]:-0}" -v r="$2" -v rv="${fig[$2]:-0}" \
      'BEGIN { if (v > 0 && rv > 0) printf "%-46s %12s %-6s %7.3f x %s\n", "  (" n ")", "", "", v / rv, r }'
  }
  fig_ratio "persistent put+commit, 16 connections" "persistent put+commit, 1 connection"
  out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=put --q="$q" --conns=16 --count="$count" 2>&1)
  gb_figure "$out" put_16 "mqi loop put 1 KB, 16 threads, own connections" "msg/s" "mqi loop put 1 KB non-persistent"
  clear_queue
  # The same 16 connections, each on a queue of its own: what one queue's lock costs.
  for i in $(seq 0 15); do printf 'DEFINE QLOCAL(%s.%d) MAXDEPTH(%d) DEFPSIST(NO) REPLACE\n' "$q" "$i" $((count + 1000)); done |
    "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=put --q="$q" --conns=16 --queues=16 --count="$count" 2>&1)
  gb_figure "$out" put_16_q16 "mqi loop put 1 KB, 16 threads, 16 queues" "msg/s" "mqi loop put 1 KB non-persistent"
  fig_ratio "mqi loop put 1 KB, 16 threads, own connections" "mqi loop put 1 KB, 16 threads, 16 queues"
  for i in $(seq 0 15); do printf 'DELETE QLOCAL(%s.%d) PURGE\n' "$q" "$i"; done | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  per=$((count / 16))
  timed "msgprobe put -ni 16" "msg/s" "mqi loop put 1 KB, 16 threads, own connections" + $((per * 16)) \
    -- -qm "$qm" -q "$q" -m "$msg" -n "$per" -ni 16
  clear_queue
  deep=BENCH.DEEP
  printf 'DEFINE QLOCAL(%s) MAXDEPTH(%d) DEFPSIST(NO) REPLACE\n' "$deep" $((deepn + 1000)) |
    "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=match --q="$deep" --depth="$deepn" --count="$pcount" 2>&1)
  gb_figure "$out" match_head "get by MsgId, message at the head" "msg/s"
  gb_figure "$out" match_tail "get by MsgId, message at the tail" "msg/s" "get by MsgId, message at the head"
  gb_figure "$out" match_correl_tail "get by CorrelId, message at the tail" "msg/s" "get by MsgId, message at the head"
  printf 'CLEAR QLOCAL(%s)\nDEFINE QLOCAL(%s.EXP) MAXDEPTH(%d) DEFPSIST(NO) REPLACE\n' "$deep" "$deep" $((deepn + 1000)) |
    "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=expiry --q="$deep" --q2="$deep.EXP" --depth="$deepn" \
        --count=$((pcount * 10)) 2>&1)
  gb_figure "$out" expiry_none "get at depth $deepn, no expiry" "msg/s"
  gb_figure "$out" expiry_set "get at depth $deepn, every message expiring" "msg/s" "get at depth $deepn, no expiry"
  printf 'DELETE QLOCAL(%s) PURGE\nDELETE QLOCAL(%s.EXP) PURGE\n' "$deep" "$deep" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  printf 'DEFINE QLOCAL(BENCH.REQ) DEFPSIST(NO) MAXDEPTH(100000)\nDEFINE QLOCAL(BENCH.REPLY) DEFPSIST(NO) MAXDEPTH(100000)\n' |
    "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  for n in 8 96; do
    ref="request/reply, 8 requesters"; [ "$n" = 8 ] && ref=
    out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=reqrep --q=BENCH.REQ --reply=BENCH.REPLY --conns="$n" \
          --count=$((count / 5)) 2>&1)
    gb_figure "$out" "reqrep_$n" "request/reply, $n requesters" "rt/s" "$ref"
  done
  # The same with every request and reply put asynchronously.
  out=$("$bb/bench_mqi_mt" --qm="$qm" --mode=reqrep --q=BENCH.REQ --reply=BENCH.REPLY --conns=96 --async \
        --count=$((count / 5)) 2>&1)
  gb_figure "$out" reqrep_async_96 "request/reply, 96 requesters, async puts" "rt/s" "request/reply, 96 requesters"
fi

# ---- message channels --------------------------------------------------------------------

# A sender on BENCH.QM to a receiver on BENCH.QM2, plain and over TLS (both queue managers'
# certificates from the setup script, signed by one authority). Each figure puts its messages
# on the transmission queue with the channel stopped, then times from START CHANNEL until the
# target queue on BENCH.QM2 holds them all.
echo "# message channel (sender on $qm to a receiver on $qm2, batches of 50)"
chan_figures=("channel backlog 1 KB non-persistent" "channel backlog 1 KB non-persistent over TLS"
              "channel backlog 1 KB persistent" "channel backlog 1 KB persistent over TLS")
chan_reason=
port2=$("$bb/bench_free_port") || port2=1415
if ! "$bin/qmgrctl" create "$qm2" --port "$port2" >>"$work/ctl.log" 2>&1 ||
   ! "$bin/qmgrctl" start "$qm2" >>"$work/ctl.log" 2>&1; then
  chan_reason="the second queue manager could not be started"
else
  started2=1
  if ! PATH="$bin:$PATH" scripts/tls-setup.sh "$qm" "$work/tls" >/dev/null 2>&1 ||
     ! PATH="$bin:$PATH" scripts/tls-setup.sh "$qm2" "$work/tls" >/dev/null 2>&1; then
    chan_reason="scripts/tls-setup.sh failed (openssl missing?)"
  fi
fi
if [ -z "$chan_reason" ]; then
  printf '%s\n' "DEFINE QLOCAL(BENCH.IN) MAXDEPTH($((count + 1000))) REPLACE" \
    "DEFINE CHANNEL(BENCH.PLAIN) CHLTYPE(RCVR) REPLACE" \
    "DEFINE CHANNEL(BENCH.TLS) CHLTYPE(RCVR) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(REQUIRED) REPLACE" |
    "$bin/qmgrctl" mqsc "$qm2" >>"$work/ctl.log" 2>&1
  for c in PLAIN TLS; do
    ciph=; [ "$c" = TLS ] && ciph="SSLCIPH(ANY_TLS12_OR_HIGHER)"
    printf '%s\n' "DEFINE QLOCAL(BENCH.XQ.$c) USAGE(XMITQ) MAXDEPTH($((count + 1000))) REPLACE" \
      "DEFINE QREMOTE(BENCH.TO.$c) RNAME(BENCH.IN) RQMNAME($qm2) XMITQ(BENCH.XQ.$c) REPLACE" \
      "DEFINE CHANNEL(BENCH.$c) CHLTYPE(SDR) CONNAME('127.0.0.1($port2)') XMITQ(BENCH.XQ.$c) $ciph REPLACE" |
      "$bin/qmgrctl" mqsc "$qm" >>"$work/ctl.log" 2>&1
  done
fi

# channel_run FIGURE REFERENCE CHANNEL N [MSGPROBE OPTIONS...]: one channel figure.
channel_run() {
  local name=$1 ref=$2 chl=$3 n=$4
  shift 4
  local xq=BENCH.XQ.${chl#BENCH.} d t0 t1 i
  "$bin/msgprobe" -qm "$qm" -q "BENCH.TO.${chl#BENCH.}" -m "$msg" -n "$n" "$@" >/dev/null 2>&1
  d=$("$bb/bench_qdepth" "$qm" "$xq" 2>/dev/null) || d=0
  if [ "$d" -ne "$n" ]; then
    na "$name" "$d of $n messages reached the transmission queue"
    printf 'CLEAR QLOCAL(%s)\n' "$xq" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
    return
  fi
  t0=$(date +%s.%N)
  printf 'START CHANNEL(%s)\n' "$chl" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  for ((i = 0; i < 12000; i++)); do
    d=$("$bb/bench_qdepth" "$qm2" BENCH.IN 2>/dev/null) || d=0
    [ "$d" -ge "$n" ] && break
    sleep 0.02
  done
  t1=$(date +%s.%N)
  printf 'STOP CHANNEL(%s) MODE(FORCE)\n' "$chl" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
  printf 'CLEAR QLOCAL(BENCH.IN)\n' | "$bin/qmgrctl" mqsc "$qm2" >/dev/null 2>&1
  if [ "$d" -lt "$n" ]; then
    na "$name" "$d of $n messages arrived in 4 minutes"
    return
  fi
  figure "$name" "$(awk -v n="$n" -v a="$t0" -v b="$t1" 'BEGIN { print (b > a ? n / (b - a) : 0) }')" "msg/s" "$ref"
}

if [ -z "$chan_reason" ]; then
  channel_run "channel backlog 1 KB non-persistent" "msgprobe put 1 KB non-persistent" BENCH.PLAIN "$count"
  channel_run "channel backlog 1 KB non-persistent over TLS" "channel backlog 1 KB non-persistent" BENCH.TLS "$count"
  channel_run "channel backlog 1 KB persistent" "" BENCH.PLAIN "$pcount" MQPER_PERSISTENT
  channel_run "channel backlog 1 KB persistent over TLS" "channel backlog 1 KB persistent" BENCH.TLS "$pcount" MQPER_PERSISTENT
else
  for f in "${chan_figures[@]}"; do na "$f" "$chan_reason"; done
fi

# ---- one message channel between two queue managers ----------------------------------------

# fsyncs QMGR...: the fsync and fdatasync calls the qmgrd processes of the queue managers make
# while the command after "--" runs (strace attached to all their threads); empty when they
# cannot be counted here.
fsyncs() {
  local pids=() n
  while [ "$1" != "--" ]; do
    pids+=(-p "$(cat "$QMGR_HOME/$1/qmgrd.pid" 2>/dev/null)"); shift
  done
  shift
  have /usr/bin/strace || return 0
  strace -f -c -e trace=fsync,fdatasync "${pids[@]}" -o "$work/strace.txt" 2>/dev/null &
  local tracer=$!
  sleep 1
  "$@" >/dev/null 2>&1
  kill -INT "$tracer" 2>/dev/null
  wait "$tracer" 2>/dev/null
  n=$(awk '$NF == "fsync" || $NF == "fdatasync" { s += $4 } END { print s + 0 }' "$work/strace.txt" 2>/dev/null)
  grep -q "calls" "$work/strace.txt" 2>/dev/null && echo "$n"
}

echo "# one message channel, SDR to RCVR, batch 50 (bench_channel, local bindings at both ends)"
if ! have "$bb/bench_channel"; then
  na "channel 1 KB non-persistent" "bench_channel was not built"
else
  # The TLS figures above may have started the partner already, on port2.
  if [ "${started2:-0}" != 1 ]; then
    port2=$("$bb/bench_free_port") || port2=1415
  fi
  if [ "${started2:-0}" = 1 ] || { "$bin/qmgrctl" create "$qm2" --port "$port2" >>"$work/ctl.log" 2>&1 &&
     "$bin/qmgrctl" start "$qm2" >>"$work/ctl.log" 2>&1; }; then
    started2=1
    big=$((count + pcount + 1000))
    printf 'DEFINE QLOCAL(BENCH.LQ) MAXDEPTH(%d)
DEFINE QLOCAL(%s) USAGE(XMITQ) MAXDEPTH(%d)
DEFINE QREMOTE(BENCH.RQ) RNAME(BENCH.TQ) RQMNAME(%s) XMITQ(%s)
DEFINE CHANNEL(BENCH.CHL) CHLTYPE(SDR) CONNAME('"'"'127.0.0.1(%s)'"'"') XMITQ(%s) BATCHSZ(50) DISCINT(0)
' \
      "$big" "$qm2" "$big" "$qm2" "$qm2" "$port2" "$qm2" | "$bin/qmgrctl" mqsc "$qm" >>"$work/ctl.log" 2>&1
    printf 'DEFINE QLOCAL(BENCH.TQ) MAXDEPTH(%d)
DEFINE CHANNEL(BENCH.CHL) CHLTYPE(RCVR) BATCHSZ(50)
' "$big" |
      "$bin/qmgrctl" mqsc "$qm2" >>"$work/ctl.log" 2>&1
    printf 'START CHANNEL(BENCH.CHL)
' | "$bin/qmgrctl" mqsc "$qm" >>"$work/ctl.log" 2>&1
    local_ref="queue to queue put+get 1 KB non-persistent"
    out=$("$bb/bench_channel" --put-qm="$qm" --put-q=BENCH.LQ --get-qm="$qm" --get-q=BENCH.LQ --count="$count" \
          --persistent=0 --name=local_np 2>&1)
    gb_figure "$out" local_np "$local_ref" "msg/s"
    out=$("$bb/bench_channel" --put-qm="$qm" --put-q=BENCH.RQ --get-qm="$qm2" --get-q=BENCH.TQ --count="$count" \
          --persistent=0 --name=channel_np 2>&1)
    gb_figure "$out" channel_np "channel 1 KB non-persistent" "msg/s" "$local_ref"
    local_pref="queue to queue 1 KB persistent, commit 50"
    out=$("$bb/bench_channel" --put-qm="$qm" --put-q=BENCH.LQ --get-qm="$qm" --get-q=BENCH.LQ \
          --count="$pcount" --persistent=1 --batch=50 --name=local_p 2>&1)
    gb_figure "$out" local_p "$local_pref" "msg/s"
    out=$("$bb/bench_channel" --put-qm="$qm" --put-q=BENCH.RQ --get-qm="$qm2" --get-q=BENCH.TQ \
          --count="$pcount" --persistent=1 --batch=50 --name=channel_p 2>&1)
    gb_figure "$out" channel_p "channel 1 KB persistent, batch 50" "msg/s" "$local_pref"
    # Persistent batches must not cost an fsync per message: count them over a run (untimed,
    # the tracer slows it), at both ends and for the putting and getting applications too.
    n=$(fsyncs "$qm" "$qm2" -- "$bb/bench_channel" --put-qm="$qm" --put-q=BENCH.RQ --get-qm="$qm2" \
        --get-q=BENCH.TQ --count="$pcount" --persistent=1 --batch=50 --name=channel_p)
    if [ -n "$n" ]; then
      awk -v n="$n" -v m="$pcount" 'BEGIN { printf "%-46s %12.3f %-6s (%d fsyncs, %d messages)\n",
        "fsyncs per persistent message over the channel", n / m, "/msg", n, m }'
    else
      na "fsyncs per persistent message over the channel" "strace cannot attach here"
    fi
  else
    na "channel 1 KB non-persistent" "the partner queue manager could not be created and started"
  fi
fi

# ---- resident memory of the queue manager with deep queues ----------------------------------

# qmgrd_rss: the resident memory of the running qmgrd in KB (empty when it cannot be read).
qmgrd_rss() {
  local pid
  pid=$(cat "$QMGR_HOME/$qm/qmgrd.pid" 2>/dev/null) || return 0
  awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null
}

echo "# resident memory of qmgrd, $membig persistent and $membig non-persistent 100-byte messages"
mem=BENCH.MEM
printf 'DEFINE QLOCAL(%s) MAXDEPTH(%d) DEFPSIST(NO) REPLACE\n' "$mem" $((2 * membig + 1000)) |
  "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1
rss=$(qmgrd_rss)
if [ -z "$rss" ]; then
  for f in "qmgrd RSS, idle" "qmgrd RSS, deep queue" "qmgrd RSS, deep queue drained"; do
    na "$f" "the resident memory of qmgrd cannot be read"
  done
else
  figure "qmgrd RSS, idle" "$rss" KB
  body=$(head -c 100 /dev/zero | tr '\0' 'm')
  saved_q=$q; q=$mem; timed_print=0
  per=1000; loops=$((membig / per))
  ok=1
  timed "fill persistent" "" "" + $((per * loops)) \
    -- -qm "$qm" -q "$mem" -m "$body" -n "$per" -c "$loops" MQPER_PERSISTENT MQPMO_SYNCPOINT || ok=0
  [ "$ok" = 1 ] && { timed "fill non-persistent" "" "" + "$membig" -- -qm "$qm" -q "$mem" -m "$body" -n "$membig" || ok=0; }
  if [ "$ok" = 1 ]; then
    figure "qmgrd RSS, deep queue" "$(qmgrd_rss)" KB "qmgrd RSS, idle"
    d=$(depth) || d=0
    # Got under syncpoint, 1,000 to a connection (committed as it disconnects), so that the
    # persistent gets share their store transactions.
    if timed "drain" "" "" - $((d / per * per)) -- -qm "$qm" -q "$mem" -n "$per" -c $((d / per)) MQGMO_SYNCPOINT; then
      figure "qmgrd RSS, deep queue drained" "$(qmgrd_rss)" KB "qmgrd RSS, idle"
    else
      na "qmgrd RSS, deep queue drained" "$last_reason"
    fi
  else
    na "qmgrd RSS, deep queue" "$last_reason"
    na "qmgrd RSS, deep queue drained" "$last_reason"
  fi
  timed_print=1; q=$saved_q
fi
printf 'DELETE QLOCAL(%s) PURGE\n' "$mem" | "$bin/qmgrctl" mqsc "$qm" >/dev/null 2>&1

# ---- the chart ---------------------------------------------------------------------------

bench/chart.sh "$work/figures.txt" "${BENCH_CHART:-$root/bench/scaling.svg}"
exit 0
