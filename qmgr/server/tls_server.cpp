// TLS at the queue manager's end of a channel: the key repository named by SSLKEYR with the
// personal certificate CERTLABL, the handshake of an accepted TCP stream, and the checks of
// a SVRCONN channel's SSLCIPH, SSLCAUTH and SSLPEER once the client has named its channel.
//
// A stream that begins with a TLS handshake record is a TLS client; any other is plain. The
// channel decides afterwards: a TLS channel refuses a plain client and a plain channel a TLS
// client, so that neither end ever falls back silently. Which channel a client wants is not
// known during the handshake, so the client is always asked for a certificate (it may send
// none); SSLCAUTH(REQUIRED) and SSLPEER are checked against what it sent.
//
// The repository is read at the first handshake and kept until SSLKEYR or CERTLABL changes or
// REFRESH SECURITY TYPE(SSL) (qs_tls_refresh); a handshake in progress keeps the context it
// started with. Why a handshake or a channel was refused goes to the log, never a password.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/shm_ring.h"
#include "qmgr/wire/tls.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

struct QsTlsCache {
    std::mutex lock;
    std::shared_ptr<WireTlsCtx> ctx;   // the accepting context (null until first needed)
    std::string keyr, label;           // what it was made from
    std::string error;                 // why the last attempt failed (logged once per attempt)
};

QsTlsCache g_tls;

void qs_tls_ctx_delete(WireTlsCtx* c) { wire_tls_ctx_free(c); }

}  // namespace

// The queue manager's key repository stem (SSLKEYR; blank: "ssl/key" in its directory).
static std::string qs_tls_keyr(QsServer* srv)
{
    std::string keyr;
    qmobj_get_str(srv->store, MQOT_Q_MGR, srv->qmName, MQCA_SSL_KEY_REPOSITORY, &keyr);
    if (keyr.empty())
        keyr = qmpath_dir(srv->qmName) + "/ssl/key";
    return keyr;
}

// The queue manager's certificate label (CERTLABL; blank: IBM's "ibmwebspheremq" followed by
// the queue manager's name in lower case).
static std::string qs_tls_label(QsServer* srv)
{
    std::string label;
    qmobj_get_str(srv->store, MQOT_Q_MGR, srv->qmName, MQCA_CERT_LABEL, &label);
    if (label.empty()) {
        label = "ibmwebspheremq";
        for (char c : srv->qmName)
            label += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return label;
}

// The certificate an inbound channel presents when the client asks for it by name (IBM's
// server-name form of the channel's name): the channel's own CERTLABL, when it has one.
static int qs_tls_choose_label(void* arg, const std::string& serverName, std::string* label)
{
    QsServer* srv = static_cast<QsServer*>(arg);
    std::string channel;
    MQLONG type = 0;
    if (wire_tls_sni_channel(serverName, &channel) != 0 ||
        qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return 0;
    if (type != MQCHT_RECEIVER && type != MQCHT_REQUESTER && type != MQCHT_SERVER && type != MQCHT_SVRCONN)
        return 0;
    std::string own;
    if (qmobj_get_str(srv->store, MQOT_CHANNEL, channel, MQCA_CERT_LABEL, &own) != 0)
        return 0;
    while (!own.empty() && own.back() == ' ')
        own.pop_back();
    if (own.empty())
        return 0;
    *label = own;
    return 1;
}

// A context from the repository, made again when the attributes changed. Returns it, or null
// with *err.
static std::shared_ptr<WireTlsCtx> qs_tls_server_ctx(QsServer* srv, std::string* err)
{
    std::string keyr = qs_tls_keyr(srv), label = qs_tls_label(srv);
    std::lock_guard<std::mutex> lock(g_tls.lock);
    if (g_tls.ctx && g_tls.keyr == keyr && g_tls.label == label)
        return g_tls.ctx;
    g_tls.ctx.reset();
    WireTlsRepo* repo = nullptr;
    if (wire_tls_repo_load(keyr, "", &repo, err) != WIRE_TLS_REPO_OK)
        return nullptr;
    WireTlsConfig cfg;
    cfg.server = 1;
    cfg.label = label;
    cfg.requireLabel = 1;
    cfg.chooseLabel = qs_tls_choose_label;
    cfg.chooseArg = srv;
    WireTlsCtx* c = nullptr;
    int rc = wire_tls_ctx_new(repo, cfg, &c, err);
    wire_tls_repo_free(repo);
    if (rc != WIRE_TLS_REPO_OK) {
        *err = "key repository " + keyr + ": " + *err;
        return nullptr;
    }
    g_tls.ctx = std::shared_ptr<WireTlsCtx>(c, qs_tls_ctx_delete);
    g_tls.keyr = keyr;
    g_tls.label = label;
    return g_tls.ctx;
}

MQLONG qs_tls_refresh(QsServer*, const std::string&)
{
    std::lock_guard<std::mutex> lock(g_tls.lock);
    g_tls.ctx.reset();
    g_tls.keyr.clear();
    g_tls.label.clear();
    qs_log("TLS key repository to be read again (REFRESH SECURITY TYPE(SSL))");
    return 0;
}

// After a refused handshake: the alert is sent; what the client sent meanwhile (a TLS 1.3
// client writes its first request before it learns that its certificate was refused) is read
// and dropped until the client closes, for a short time at most, so that the close does not
// reset the stream before the client has read the alert.
static void qs_tls_linger(int fd)
{
    shutdown(fd, SHUT_WR);
    char buf[4096];
    for (int i = 0; i < 64; i++) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            return;
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

int qs_tls_session_begin(QsSession* s)
{
    uint8_t first = 0;
    ssize_t n;
    do {
        n = recv(s->fd, &first, 1, MSG_PEEK);
    } while (n < 0 && errno == EINTR);
    if (n <= 0 || first != WIRE_TLS_RECORD_HANDSHAKE)
        return 0;  // plain (or nothing at all: the frame reader finds that out)
    std::string err;
    std::shared_ptr<WireTlsCtx> ctx = qs_tls_server_ctx(s->server, &err);
    if (!ctx) {
        qs_log("TLS handshake from %s refused: %s", s->peerAddress.c_str(), err.c_str());
        return 1;
    }
    WireTls* t = nullptr;
    int hs = wire_tls_handshake(ctx.get(), s->fd, QS_PRECONN_TIMEOUT, &t, &err);
    if (hs != WIRE_TLS_OK) {
        qs_log("TLS handshake from %s failed: %s", s->peerAddress.c_str(), err.c_str());
        qs_tls_linger(s->fd);
        return 1;
    }
    s->tls = t;
    s->in.stream = wire_tls_stream(t);
    wire_tls_set_timeout(t, QS_PRECONN_TIMEOUT);
    WireTlsPeer peer;
    wire_tls_peer(t, &peer);
    s->tlsProtocol = peer.protocol;
    s->tlsCipher = peer.cipher;
    s->tlsPeerDn = peer.hasCert ? peer.subjectDn : std::string();
    s->tlsIssuerDn = peer.hasCert ? peer.issuerDn : std::string();
    s->tlsHasCert = peer.hasCert;
    return 0;
}

int qs_tls_check_peer(const std::string& sslciph, MQLONG sslcauth, const std::string& sslpeer, int accepting,
                      int protocol, const std::string& cipher, int hasCert, const std::string& dn, std::string* why)
{
    const WireCipherSpec* cipherSpec = wire_tls_cipher_find(sslciph);
    if (cipherSpec == nullptr) {
        *why = "SSLCIPH(" + sslciph + ") is not a CipherSpec this queue manager knows";
        return QS_TLS_BAD_CIPHER;
    }
    if (!wire_tls_cipher_accepts(cipherSpec, protocol, cipher)) {
        *why = "the negotiated cipher " + wire_tls_cipher_ibm_name(protocol, cipher) + " does not match SSLCIPH(" +
               sslciph + ")";
        return QS_TLS_BAD_CIPHER;
    }
    if (!hasCert && ((accepting && sslcauth == MQSCA_REQUIRED) || !sslpeer.empty())) {
        *why = std::string("the partner sent no certificate and the channel requires one (") +
               (sslpeer.empty() ? "SSLCAUTH(REQUIRED)" : "SSLPEER") + ")";
        return QS_TLS_NO_CERT;
    }
    if (!sslpeer.empty()) {
        int m = wire_tls_dn_match(sslpeer, dn);
        if (m == 2) {
            *why = "SSLPEER(" + sslpeer + ") is not a valid distinguished-name pattern";
            return QS_TLS_BAD_PEER_NAME;
        }
        if (m != 0) {
            *why = "the certificate of '" + dn + "' does not match SSLPEER(" + sslpeer + ")";
            return QS_TLS_BAD_PEER_NAME;
        }
    }
    return 0;
}

MQLONG qs_tls_channel_check(QsSession* s, const std::string& channel)
{
    QsServer* srv = s->server;
    std::string sslciph, sslpeer;
    MQLONG sslcauth = MQSCA_REQUIRED;
    qmobj_get_str(srv->store, MQOT_CHANNEL, channel, MQCACH_SSL_CIPHER_SPEC, &sslciph);
    qmobj_get_str(srv->store, MQOT_CHANNEL, channel, MQCACH_SSL_PEER_NAME, &sslpeer);
    qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_SSL_CLIENT_AUTH, &sslcauth);
    if (sslciph.empty() && s->tls == nullptr)
        return MQRC_NONE;
    if (sslciph.empty()) {
        qs_log("connection refused from %s: channel '%s' has no SSLCIPH but the client started TLS",
               s->peerAddress.c_str(), channel.c_str());
        return MQRC_SSL_INITIALIZATION_ERROR;
    }
    if (s->tls == nullptr) {
        qs_log("connection refused from %s: channel '%s' requires TLS (SSLCIPH(%s)) and the client did not start it",
               s->peerAddress.c_str(), channel.c_str(), sslciph.c_str());
        return MQRC_Q_MGR_NOT_AVAILABLE;
    }
    std::string why;
    if (qs_tls_check_peer(sslciph, sslcauth, sslpeer, 1, s->tlsProtocol, s->tlsCipher, s->tlsHasCert, s->tlsPeerDn,
                          &why) != 0) {
        qs_log("connection refused from %s: channel '%s': %s", s->peerAddress.c_str(), channel.c_str(), why.c_str());
        return MQRC_SSL_INITIALIZATION_ERROR;
    }
    return MQRC_NONE;
}

int qs_tls_wrap(QsServer* srv, int fd, int accepting, const QsTlsChannel& chl, int timeoutSeconds, WireTls** out,
                std::string* why)
{
    *out = nullptr;
    const WireCipherSpec* cipherSpec = wire_tls_cipher_find(chl.sslciph);
    if (cipherSpec == nullptr) {
        *why = "SSLCIPH(" + chl.sslciph + ") is not a CipherSpec this queue manager knows";
        return 1;
    }
    std::shared_ptr<WireTlsCtx> ctx;
    WireTlsCtx* own = nullptr;
    if (accepting) {
        ctx = qs_tls_server_ctx(srv, why);
    } else {
        // The calling end offers only its channel's CipherSpec and presents the queue
        // manager's certificate (the channel's CERTLABL when it has one). A channel's own label
        // must be there; without the queue manager's, the handshake goes on with no
        // certificate, and a partner that requires one refuses it.
        WireTlsRepo* repo = nullptr;
        std::string keyr = qs_tls_keyr(srv);
        if (wire_tls_repo_load(keyr, "", &repo, why) != WIRE_TLS_REPO_OK) {
            *why = "key repository " + keyr + ": " + *why;
        } else {
            WireTlsConfig cfg;
            cfg.cipher = cipherSpec;
            cfg.label = chl.certlabl.empty() ? qs_tls_label(srv) : chl.certlabl;
            cfg.requireLabel = !chl.certlabl.empty();
            if (!chl.name.empty())
                cfg.serverName = wire_tls_channel_sni(chl.name);
            if (!cfg.requireLabel && !wire_tls_repo_has_label(repo, cfg.label))
                qs_log("TLS: no personal certificate labelled '%s' in %s: the channel presents none",
                       cfg.label.c_str(), keyr.c_str());
            if (wire_tls_ctx_new(repo, cfg, &own, why) == WIRE_TLS_REPO_OK)
                ctx = std::shared_ptr<WireTlsCtx>(own, qs_tls_ctx_delete);
            wire_tls_repo_free(repo);
        }
    }
    if (!ctx)
        return 1;
    WireTls* t = nullptr;
    if (wire_tls_handshake(ctx.get(), fd, timeoutSeconds, &t, why) != WIRE_TLS_OK)
        return 1;
    WireTlsPeer peer;
    wire_tls_peer(t, &peer);
    if (qs_tls_check_peer(chl.sslciph, chl.sslcauth, chl.sslpeer, accepting, peer.protocol, peer.cipher, peer.hasCert,
                          peer.subjectDn, why) != 0) {
        wire_tls_free(t);
        return 1;
    }
    *out = t;
    return 0;
}

WireStream* qs_session_stream(QsSession* s)
{
    if (s->tls != nullptr)
        return wire_tls_stream(s->tls);
    if (s->shm != nullptr)
        return &s->shm->stream;
    return nullptr;
}

int qs_session_write(QsSession* s, std::span<const uint8_t> bytes)
{
    return wire_write_stream(s->fd, qs_session_stream(s), bytes);
}

int qs_session_write_frame(QsSession* s, const WireWriter* w) { return wire_write_frame(s->fd, qs_session_stream(s), w); }
