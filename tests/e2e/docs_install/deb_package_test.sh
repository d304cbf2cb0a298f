#!/usr/bin/env bash
# The Debian package from start to end, without root and without the network: cpack builds it
# from the build tree; dpkg installs it into a scratch root with a scratch package database
# that holds only the packages it declares as dependencies (copied from this machine's
# database), so a dependency left undeclared fails the install; the main steps of the demo
# run from the installed files alone; dpkg removes it and the scratch root is empty again.
#
#   deb_package_test.sh BUILD_DIR CPACK_PROGRAM
set -euo pipefail

build=$1
cpack=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/deb-test.XXXXXX")
root=$scratch/root
admin=$scratch/dpkg
export QMGR_HOME=$scratch/home
unset MQSERVER MQCLNTCF LD_LIBRARY_PATH

cleanup() {
  if [ -x "$root/usr/bin/qmgrctl" ]; then
    "$root/usr/bin/qmgrctl" stop DEB.QM --immediate >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Compares a command's standard output, standard error and exit status with what is expected,
# after masking time stamps, elapsed times, pids and generated ids.
expect() {
  local want_status=$1 want_out=$2 want_err=$3
  shift 3
  local out err status=0
  out=$("$@" 2>"$scratch/stderr") || status=$?
  err=$(cat "$scratch/stderr")
  local mask='s/\[[0-9][0-9]\/[0-9][0-9]\/[0-9][0-9] [0-9:]*\.[0-9]*\]/[TIMESTAMP]/g;
              s/Elapsed time = [0-9.]* sec/Elapsed time = <ELAPSED> sec/;
              s/pid [0-9]*/pid <PID>/'
  out=$(sed "$mask" <<<"$out")
  err=$(sed "$mask" <<<"$err")
  [ "$status" = "$want_status" ] || fail "$*: exit status $status, expected $want_status; stderr: $err"
  [ "$out" = "$want_out" ] || fail "$*: standard output differs:
--- got
$out
--- expected
$want_out"
  [ "$err" = "$want_err" ] || fail "$*: standard error differs:
--- got
$err
--- expected
$want_err"
}

# Build the package.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = msgprobe ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libsqlite3' <<<"$depends" || fail "no SQLite dependency in '$depends'"
grep -q 'libssl' <<<"$depends" || fail "no OpenSSL dependency in '$depends'"

# The file list: programs, libraries, compatibility libraries, headers in a directory of their
# own (never straight in include/, where they would shadow IBM's), pages and completion.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
for f in /usr/bin/msgprobe /usr/bin/qmgrctl /usr/bin/qmgrd /usr/include/msgprobe/cmqc.h \
         /usr/include/msgprobe/cmqxc.h /usr/include/msgprobe/cmqcfc.h \
         /usr/share/man/man1/msgprobe.1 /usr/share/man/man1/qmgrctl.1 /usr/share/man/man8/qmgrd.8 \
         /usr/share/man/man7/qmgr-standin.7 /usr/share/bash-completion/completions/msgprobe \
         /usr/share/bash-completion/completions/qmgrctl; do
  grep -qx -- "$f" "$scratch/files" || fail "$f not in the package"
done
for lib in libqmgrclient.so qmgr-compat/libmqm_r.so qmgr-compat/libmqic_r.so qmgr-compat/libmqm.so \
           qmgr-compat/libmqic.so; do
  grep -qE "^/usr/lib(/[a-z0-9_-]+)?/$lib\$" "$scratch/files" || fail "$lib not in the package"
done
if grep -qE '^/usr/include/[^/]+\.h$' "$scratch/files"; then
  fail "headers straight in /usr/include"
fi
if grep -q '^/usr/bin/admprobe$' "$scratch/files"; then
  for f in /usr/bin/admprobec /usr/share/man/man1/admprobe.1 /usr/share/man/man1/admprobec.1 \
           /usr/share/bash-completion/completions/admprobe /usr/share/bash-completion/completions/admprobec; do
    grep -qx -- "$f" "$scratch/files" || fail "$f not in the package"
  done
fi

# A package database that knows only the declared dependencies, as this machine has them.
mkdir -p "$root" "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
for dep in $(tr ',' '\n' <<<"$depends" | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g'); do
  dpkg-query -s "$dep" >>"$admin/status" 2>/dev/null || fail "dependency $dep is not installed here"
  echo >>"$admin/status"
  # Their file lists stay empty: the scratch root holds none of their files.
  : >"$admin/info/$dep.list"
  : >"$admin/info/$dep:$(dpkg --print-architecture).list"
done
dpkg_scratch=(dpkg --root="$root" --admindir="$admin" --force-not-root --force-script-chrootless
              --log=/dev/null)
"${dpkg_scratch[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i failed"; }

# Every system library the installed programs and libraries need comes from a declared
# dependency; the project's own library is found inside the install.
bin=$root/usr/bin
for elf in "$bin"/msgprobe "$bin"/qmgrctl "$bin"/qmgrd $(find "$root/usr/lib" -name '*.so'); do
  ldd "$elf" >"$scratch/ldd" || fail "ldd $elf"
  ! grep -q 'not found' "$scratch/ldd" || { cat "$scratch/ldd" >&2; fail "$elf: a library is not found"; }
  while read -r path; do
    case "$path" in
      "$root"/*) continue ;;
    esac
    owner=$(dpkg-query -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1) || true
    [ -n "$owner" ] || owner=$(dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1) || true
    grep -qw -- "$owner" <<<"$depends" || fail "$elf needs $path from '$owner', not a declared dependency"
  done < <(awk '/=>/ && $3 ~ /^\// {print $3}' "$scratch/ldd")
done
grep -q "libqmgrclient.so => $root/" < <(ldd "$bin/msgprobe") || fail "msgprobe does not use the installed library"

# The demo's main steps, from the installed files.
port=0
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
[ "$port" -ne 0 ] || fail "no free port"

expect 0 "Queue manager DEB.QM created." "" "$bin/qmgrctl" create DEB.QM --port "$port"
expect 0 "Queue manager DEB.QM started (pid <PID>)." "" "$bin/qmgrctl" start DEB.QM
# The installed qmgrctl started the installed qmgrd.
pid=$(cat "$QMGR_HOME/DEB.QM/qmgrd.pid")
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$bin/qmgrd")" ] || fail "qmgrctl started another qmgrd"
expect 0 "     1 : DEFINE QLOCAL(DEMO.Q)
QMS1001I: Queue DEMO.Q defined.
QMS0001I: 1 commands read, 1 succeeded, 0 failed." "" \
  "$bin/qmgrctl" mqsc DEB.QM < <(echo "DEFINE QLOCAL(DEMO.Q)")
expect 0 "[TIMESTAMP] 1: message length: 5 put message: hello
[TIMESTAMP] 2: message length: 5 put message: hello
Elapsed time = <ELAPSED> sec" "" "$bin/msgprobe" -qm DEB.QM -q DEMO.Q -m hello -n 2
"$bin/msgprobe" -qm DEB.QM -q DEMO.Q -br -n 2 >"$scratch/browse" || fail "browse failed"
[ "$(grep -c "^data length: 5$" "$scratch/browse")" = 2 ] || fail "browse: $(cat "$scratch/browse")"
if [ -x "$bin/admprobe" ]; then
  out=$("$bin/admprobe" que -qm DEB.QM -q DEMO.Q CURDEPTH) || fail "admprobe que failed: $out"
  grep -q 'CURDEPTH(2)' <<<"$out" || fail "admprobe que: $out"
fi
expect 0 "[TIMESTAMP] 1: message length: 5 get message : hello
[TIMESTAMP] 2: message length: 5 get message : hello
Elapsed time = <ELAPSED> sec" "" "$bin/msgprobe" -qm DEB.QM -q DEMO.Q -n 2
expect 0 "Queue manager DEB.QM stopped." "" "$bin/qmgrctl" stop DEB.QM
# The page is read whole before it is searched: a grep -q ending at its first match would let
# man die of SIGPIPE while it still writes, and pipefail would fail the test for it.
out=$(man -l "$root/usr/share/man/man1/msgprobe.1" 2>&1) || fail "man msgprobe: $out"
grep -q 'test driver for IBM MQ' <<<"$out" || fail "man msgprobe: $out"

# Removal leaves nothing behind.
"${dpkg_scratch[@]}" -r msgprobe >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r failed"; }
left=$(find "$root" -mindepth 1)
[ -z "$left" ] || fail "left after removal: $left"
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' msgprobe 2>/dev/null || true)
case "$status" in
  ""|"un "*|"rc "*) ;;
  *) fail "package still recorded as '$status'" ;;
esac
echo "package $(basename "$deb"): built, installed, demo run, removed"
