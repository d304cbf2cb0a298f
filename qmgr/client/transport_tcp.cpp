// The client-bindings transport: frames over a TCP stream to a queue manager's listener, in
// TLS when the channel definition names a CipherSpec. Every TLS failure becomes the reason
// code IBM's client gives for it; nothing falls back to plain text.
#include "qmgr/client/transport.h"
#include "qmgr/wire/tcp.h"
#include "qmgr/wire/tls.h"

#include <sys/socket.h>
#include <unistd.h>

// How long a handshake and an OCSP responder may take.
constexpr int CL_TLS_HANDSHAKE_TIMEOUT = 60;
constexpr int CL_OCSP_TIMEOUT = 10;

static int cl_tcp_send(ClTransport* t, std::span<const uint8_t> frame)
{
    return wire_write_stream(t->fd, wire_tls_stream(t->tls), frame);
}

static int cl_tcp_send_frame(ClTransport* t, const WireWriter* w)
{
    return wire_write_frame(t->fd, wire_tls_stream(t->tls), w);
}

static int cl_tcp_recv(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload)
{
    return wire_read_frame(&t->in, h, payload);
}

static void cl_tcp_close(ClTransport* t)
{
    if (t->fd >= 0)
        close(t->fd);
    t->fd = -1;
    wire_tls_free(t->tls);
    t->tls = nullptr;
    t->in = WireInput();
}

static void cl_tcp_abort(ClTransport* t)
{
    if (t->fd >= 0)
        shutdown(t->fd, SHUT_RDWR);
}

static const ClTransportOps CL_TCP_OPS = {"tcp", cl_tcp_send, cl_tcp_send_frame, cl_tcp_recv, cl_tcp_close, cl_tcp_abort};

// The reason for a repository that could not be used.
static MQLONG cl_tls_repo_reason(int status)
{
    return status == WIRE_TLS_REPO_NO_LABEL ? MQRC_SSL_INITIALIZATION_ERROR : MQRC_KEY_REPOSITORY_ERROR;
}

// Runs the handshake and the checks of the client's end on a connected socket. Returns
// MQRC_NONE with *out the stream, or the reason.
static MQLONG cl_tls_start(int fd, const ClTlsSettings& s, WireTls** out)
{
    *out = nullptr;
    const WireCipherSpec* cipherSpec = wire_tls_cipher_find(s.cipherSpec);
    if (cipherSpec == nullptr)
        return MQRC_SSL_INITIALIZATION_ERROR;
    if (!s.peerName.empty() && wire_tls_dn_check(s.peerName) != 0)
        return MQRC_SSL_PEER_NAME_ERROR;
    if (s.recordError != 0)
        return s.recordError;
    if (s.keyRepository.empty())
        return MQRC_KEY_REPOSITORY_ERROR;
    // The stand-in speaks no LDAP: a CRL that can only come from an LDAP server cannot be had.
    if (s.crlLdap)
        return MQRC_SSL_CERT_STORE_ERROR;
    std::string err;
    WireTlsRepo* repo = nullptr;
    int st = wire_tls_repo_load(s.keyRepository, s.keyRepoPassword, &repo, &err);
    if (st != WIRE_TLS_REPO_OK)
        return cl_tls_repo_reason(st);
    // A label names one certificate among labelled ones: a repository whose certificates carry
    // no labels cannot be configured by one, as IBM's client reports for such an environment.
    if (s.labelGiven && !wire_tls_repo_labelled(repo)) {
        wire_tls_repo_free(repo);
        return MQRC_CERT_LABEL_NOT_ALLOWED;
    }
    WireTlsConfig cfg;
    cfg.cipher = cipherSpec;
    cfg.label = s.certLabel;
    cfg.requireLabel = s.labelGiven;
    if (!s.channel.empty())
        cfg.serverName = wire_tls_channel_sni(s.channel);
    WireTlsCtx* ctx = nullptr;
    st = wire_tls_ctx_new(repo, cfg, &ctx, &err);
    wire_tls_repo_free(repo);
    if (st != WIRE_TLS_REPO_OK)
        return cl_tls_repo_reason(st);
    WireTls* t = nullptr;
    int hs = wire_tls_handshake(ctx, fd, CL_TLS_HANDSHAKE_TIMEOUT, &t, &err);
    wire_tls_ctx_free(ctx);
    if (hs == WIRE_TLS_REVOKED)
        return MQRC_SSL_CERTIFICATE_REVOKED;
    if (hs != WIRE_TLS_OK)
        return MQRC_SSL_INITIALIZATION_ERROR;
    WireTlsPeer peer;
    wire_tls_peer(t, &peer);
    if (!s.peerName.empty() && (!peer.hasCert || wire_tls_dn_match(s.peerName, peer.subjectDn) != 0)) {
        wire_tls_free(t);
        return MQRC_SSL_PEER_NAME_MISMATCH;
    }
    if (!s.ocspUrls.empty() || s.ocspCheckExtensions) {
        // Without responders of the application's and without one named by the certificate
        // there is nothing to ask; with them, the first that answers decides.
        int ocsp = wire_tls_ocsp_check(t, s.ocspUrls, s.ocspCheckExtensions, CL_OCSP_TIMEOUT, &err);
        int asked = !s.ocspUrls.empty() || err != "no OCSP responder to ask";
        if (ocsp == 1 || (ocsp == 2 && asked && s.ocspAuthentication == 0)) {
            wire_tls_free(t);
            return ocsp == 1 ? MQRC_SSL_CERTIFICATE_REVOKED : MQRC_SSL_INITIALIZATION_ERROR;
        }
    }
    *out = t;
    return MQRC_NONE;
}

int cl_transport_tcp_connect(const WireHostPort& to, const WireLocalAddress& local, const ClTlsSettings* tls,
                             ClTransport* t, int* refused, MQLONG* reason)
{
    std::string err;
    *reason = MQRC_HOST_NOT_AVAILABLE;
    int fd = wire_connect_tcp(to, local, &err, refused);
    if (fd < 0)
        return 1;
    WireTls* stream = nullptr;
    if (tls != nullptr && !tls->cipherSpec.empty()) {
        MQLONG rc = cl_tls_start(fd, *tls, &stream);
        if (rc != MQRC_NONE) {
            close(fd);
            *refused = 0;
            *reason = rc;
            return 1;
        }
    }
    t->ops = &CL_TCP_OPS;
    t->fd = fd;
    t->in = WireInput();
    t->in.fd = fd;
    t->tls = stream;
    t->in.stream = wire_tls_stream(stream);
    return 0;
}
