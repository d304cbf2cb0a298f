// How the client library reaches a queue manager: a stream carrying frames. Local bindings use
// shared-memory rings set up over the queue manager's Unix socket (or the socket itself, when
// the rings are refused or QMGR_LOCAL_TRANSPORT=socket); the TCP transport of client bindings
// provides the same operations.
#pragma once

#include "qmgr/wire/conname.h"
#include "qmgr/wire/frame.h"

#include <cmqc.h>

#include <memory>
#include <string>
#include <vector>

struct ClTransport;
struct WireTls;
struct WireShmEnd;

// What a client channel asks of TLS (no CipherSpec: plain TCP). Filled by the route from the
// MQCD, the MQSCO, the environment and the client configuration file.
struct ClTlsSettings {
    std::string cipherSpec;             // MQCD SSLCipherSpec
    std::string channel;                // the channel asked for, named in the server-name
                                        // extension (the queue manager may present its CERTLABL)
    std::string peerName;               // MQCD SSLPeerName (checked against the queue manager's)
    std::string keyRepository;          // MQSCO KeyRepository, MQSSLKEYR or SSLKeyRepository
    std::string keyRepoPassword;        // MQSCO KeyRepoPassword, MQKEYRPWD or the file's
                                        // (empty: the stash); wiped by the route
    std::string certLabel;              // the personal certificate to present
    int labelGiven = 0;                 // 1: named by the application or configuration (a
                                        // missing one is an error); 0: IBM's default label
    std::vector<std::string> ocspUrls;  // MQAIR records of type MQAIT_OCSP
    int crlLdap = 0;                    // MQAIR records of type MQAIT_CRL_LDAP were given
    int ocspCheckExtensions = 1;        // OCSPCheckExtensions (YES): ask the certificate's responder
    int ocspAuthentication = 0;         // OCSPAuthentication: 0 REQUIRED, 1 WARN, 2 OPTIONAL
    MQLONG recordError = 0;             // what is wrong with the MQSCO's TLS fields or records,
                                        // reported only when the channel uses TLS
};

struct ClTransportOps {
    const char* name;
    // Sends one whole frame. Returns WIRE_OK or WIRE_IO_ERROR.
    int (*send)(ClTransport* t, std::span<const uint8_t> frame);
    // Sends a finished frame, its referenced blocks straight from where they are.
    int (*send_frame)(ClTransport* t, const WireWriter* w);
    // Receives the next frame (payload valid until the next receive). Returns a WireStatus.
    int (*recv)(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload);
    // Ends the stream; the transport can be reused for a new connect afterwards.
    void (*close)(ClTransport* t);
    // Wakes a receive blocked in another thread (it then fails). Safe from any thread.
    void (*abort)(ClTransport* t);
};

// Unmaps and frees a transport's rings (also when a connection is dropped without a close).
struct ClShmFree {
    void operator()(WireShmEnd* end) const;
};

struct ClTransport {
    const ClTransportOps* ops = nullptr;
    int fd = -1;
    WireInput in;
    WireTls* tls = nullptr;            // the TLS stream over fd, when the channel has one
    std::unique_ptr<WireShmEnd, ClShmFree> shm;  // local bindings: the rings the frames travel in
};

// Connects to a Unix socket path. Returns 0, or the errno of the failure.
int cl_transport_unix_connect(const std::string& path, ClTransport* t);
// Connects local bindings: the Unix socket, then the queue manager's shared-memory rings over
// it unless QMGR_LOCAL_TRANSPORT=socket (a queue manager that refuses them leaves the socket).
// Returns 0, or the errno of the failure.
int cl_transport_local_connect(const std::string& path, ClTransport* t);
// Connects over TCP to one host of a connection name, bound to the local address when one is
// given, and runs the TLS handshake and checks when tls names a CipherSpec. Returns 0, or 1
// with *refused 1 for a transport failure (nothing listens, no route, unknown host) and 0
// when the local address could not be bound, and *reason the MQRC_* to report
// (MQRC_HOST_NOT_AVAILABLE, or the TLS failure's: key repository, peer name, revoked, ...).
int cl_transport_tcp_connect(const WireHostPort& to, const WireLocalAddress& local, const ClTlsSettings* tls,
                             ClTransport* t, int* refused, MQLONG* reason);
