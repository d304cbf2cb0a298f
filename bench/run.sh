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
memsmall=1000     # the two -n counts of the peak-memory figures
membig=1000000
deepn=100000      # depth of the queue of the matching-get figures
mintime=2         # seconds of each Google Benchmark reference
case "${1:-}" in
  --quick) count=4000; pcount=400; membig=20000; mintime=0.3; deepn=10000 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick]" >&2; exit 2 ;;
esac

build=${BENCH_BUILD:-$root/build-release}
bin=$build/bin
bb=$build/bench
qm=BENCH.QM
q=BENCH.Q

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
cleanup() {
  if [ "$started" = 1 ]; then
    "$bin/qmgrctl" stop "$qm" --immediate --timeout 20 >/dev/null 2>&1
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

# ---- msgprobe, local bindings ------------------------------------------------------------

echo "# msgprobe (local bindings, whole process)"
timed "msgprobe put 1 KB non-persistent" "msg/s" "mqi loop put 1 KB non-persistent" + "$count" \
  -- -qm "$qm" -q "$q" -m "$msg" -n "$count"
timed "msgprobe get 1 KB non-persistent" "msg/s" "mqi loop get 1 KB non-persistent" - "$count" \
  -- -qm "$qm" -q "$q" -n "$count" -r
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
           "request/reply, 96 requesters"; do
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
