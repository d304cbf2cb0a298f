#!/usr/bin/env bash
# cmake --install into a scratch prefix: everything lands in its usual place, the headers in a
# directory of their own, the programs find the project's library relative to themselves (no
# path of the build tree is left in them), and the installed tree still works after it is
# moved elsewhere.
#
#   install_prefix_test.sh BUILD_DIR CMAKE_PROGRAM
set -euo pipefail

build=$1
cmake=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$scratch/first/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
# The library directory of this configuration: lib, lib64 or lib/<triplet>.
libdir=$(cd "$prefix" && find . -name libqmgrclient.so -not -path '*/qmgr-compat/*' | head -1)
[ -n "$libdir" ] || fail "libqmgrclient.so not installed"
libdir=$(dirname "${libdir#./}")
for f in bin/msgprobe bin/qmgrctl bin/qmgrd "$libdir/libqmgrclient.so" "$libdir/qmgr-compat/libmqm_r.so" \
         "$libdir/qmgr-compat/libmqic_r.so" include/msgprobe/cmqc.h include/msgprobe/cmqxc.h \
         share/man/man1/msgprobe.1 share/man/man1/qmgrctl.1 share/man/man8/qmgrd.8 \
         share/man/man7/qmgr-standin.7 share/bash-completion/completions/msgprobe \
         share/bash-completion/completions/qmgrctl; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
if ls "$prefix"/include/*.h >/dev/null 2>&1; then
  fail "headers straight in include/"
fi
if [ -e "$prefix/bin/admprobe" ]; then
  for f in bin/admprobec share/man/man1/admprobe.1 share/man/man1/admprobec.1 \
           share/bash-completion/completions/admprobe share/bash-completion/completions/admprobec; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
  done
fi

# No path of the build tree in the installed programs and libraries.
for elf in "$prefix"/bin/* $(find "$prefix/$libdir" -name '*.so'); do
  if readelf -d "$elf" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$elf still refers to the build tree: $(readelf -d "$elf" | grep -E 'R(UN)?PATH')"
  fi
done

# Runs the installed programs of a prefix: the version, the usage, and the library they load.
check_runs() {
  local p=$1 out status
  out=$("$p/bin/qmgrctl" --version) || fail "qmgrctl --version from $p"
  [[ "$out" == "qmgrctl (msgprobe) "* ]] || fail "qmgrctl --version: $out"
  status=0
  out=$("$p/bin/msgprobe" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "msgprobe from $p: exit status $status: $out"
  [ "$(head -1 <<<"$out")" = "USAGE:" ] || fail "msgprobe usage from $p: $(head -3 <<<"$out")"
  # ldd's whole output first: with pipefail, a grep -q that ends at its first match would let
  # ldd die of SIGPIPE while it still writes, and fail the pipeline though the line was there.
  out=$(ldd "$p/bin/msgprobe") || fail "ldd of msgprobe in $p"
  grep -qF "libqmgrclient.so => $p/" <<<"$out" || fail "msgprobe in $p does not load its own library: $out"
}
check_runs "$prefix"
mv "$prefix" "$scratch/moved"
check_runs "$scratch/moved"
echo "installed under a scratch prefix ($libdir), moved, still runs"
