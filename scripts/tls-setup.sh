#!/bin/sh
# Makes a test certificate authority, a certificate for a queue manager and one for a client,
# with openssl, and sets up both key repositories (PKCS#12 with an owner-only stash file):
#   the queue manager's  $QMGR_HOME/QM/ssl/key.p12 (label ibmwebspheremq<qm in lower case>)
#   the client's         DIR/client/key.p12         (label ibmwebspheremq<user in lower case>)
# When the queue manager runs, it also defines the channel TLS.SVRCONN with
# SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(REQUIRED) and refreshes the queue manager's TLS.
#
# With --ec the certificates' keys are elliptic-curve (P-256) keys, for the ECDHE_ECDSA_*
# CipherSpecs (and any TLS 1.3 one); without it they are RSA keys. The same DIR may serve
# several queue managers: their certificates are then signed by one authority, so that
# message channels between them can use TLS (each repository trusts DIR/ca/ca.crt).
#
# Usage: scripts/tls-setup.sh [--ec] QMNAME [DIR]      (DIR defaults to ./tls-QMNAME)
set -eu

keyalg="-newkey rsa:2048"
if [ $# -ge 1 ] && [ "$1" = "--ec" ]; then
    keyalg="-newkey ec -pkeyopt ec_paramgen_curve:P-256"
    shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 [--ec] QMNAME [DIR]" >&2
    exit 2
fi
qm=$1
dir=${2:-./tls-$qm}
home=${QMGR_HOME:-$HOME/.local/share/qmgr}
qmdir=$home/$qm
if [ ! -d "$qmdir" ]; then
    echo "$0: queue manager $qm not found in $home (qmgrctl create $qm first)" >&2
    exit 1
fi
command -v openssl >/dev/null || { echo "$0: openssl is not installed" >&2; exit 1; }

user=$(id -un)
lower() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }
qmlabel=ibmwebspheremq$(lower "$qm")
cllabel=ibmwebspheremq$(lower "$user")

umask 077
mkdir -p "$dir/ca" "$dir/client" "$qmdir/ssl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The certificate authority (kept in DIR/ca to sign more certificates later).
if [ ! -f "$dir/ca/ca.key" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 825 -sha256 -subj "/O=Stand-in/CN=Test CA $qm" \
        -keyout "$dir/ca/ca.key" -out "$dir/ca/ca.crt" 2>/dev/null
fi

# A certificate signed by the CA: cert NAME SUBJECT
cert() {
    # shellcheck disable=SC2086 # keyalg holds several words on purpose
    openssl req $keyalg -nodes -sha256 -subj "$2" -keyout "$work/$1.key" -out "$work/$1.csr" 2>/dev/null
    case $keyalg in
    *ec*) usage=digitalSignature ;;
    *) usage=digitalSignature,keyEncipherment ;;
    esac
    printf 'basicConstraints=CA:FALSE\nkeyUsage=%s\n' "$usage" > "$work/ext"
    openssl x509 -req -in "$work/$1.csr" -CA "$dir/ca/ca.crt" -CAkey "$dir/ca/ca.key" -CAcreateserial \
        -days 825 -sha256 -extfile "$work/ext" -out "$work/$1.crt" 2>/dev/null
}

# A PKCS#12 repository with its stash: repo STEM NAME LABEL
repo() {
    pass=$(openssl rand -hex 16)
    printf '%s\n' "$pass" > "$1.sth"
    chmod 600 "$1.sth"
    openssl pkcs12 -export -name "$3" -inkey "$work/$2.key" -in "$work/$2.crt" -certfile "$dir/ca/ca.crt" \
        -passout "file:$1.sth" -out "$1.p12"
    chmod 600 "$1.p12"
}

cert qm "/O=Stand-in/OU=QMGR/CN=$qm"
cert client "/O=Stand-in/OU=CLIENT/CN=$user"
repo "$qmdir/ssl/key" qm "$qmlabel"
repo "$dir/client/key" client "$cllabel"

if command -v qmgrctl >/dev/null && printf 'DEFINE CHANNEL(TLS.SVRCONN) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(REQUIRED) REPLACE\nREFRESH SECURITY TYPE(SSL)\n' |
    qmgrctl mqsc "$qm" >/dev/null 2>&1; then
    echo "channel TLS.SVRCONN defined on $qm (SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(REQUIRED))"
else
    echo "define the channel once $qm runs:"
    echo "  echo 'DEFINE CHANNEL(TLS.SVRCONN) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER)' | qmgrctl mqsc $qm"
fi
echo "queue manager repository: $qmdir/ssl/key.p12 (label $qmlabel)"
echo "client repository:        $dir/client/key.p12 (label $cllabel)"
echo "try:  msgprobe -qm $qm -q SYSTEM.DEFAULT.LOCAL.QUEUE -m hello -x 'localhost(PORT)' -ch TLS.SVRCONN \\"
echo "        -cs ANY_TLS12_OR_HIGHER -kr $dir/client/key MQCNO_VERSION_4 MQCD_VERSION_7"
