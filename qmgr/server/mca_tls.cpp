// TLS on message channels: the calling end (SDR, SVR) is the TLS client, asks for its channel
// by name (the server-name extension) and presents the queue manager's certificate (the
// channel's CERTLABL when it has one); the receiving end is the listener's session, whose
// handshake ran before the bind (tls_server.cpp, which presents the named channel's CERTLABL),
// checked here against the receiving channel's SSLCIPH, SSLCAUTH and SSLPEER once the bind
// names it.
//
// The channel agents write frames with mca_send(fd, ...): the TLS stream of a connected channel
// socket is found by its descriptor in a table kept here. A stream the sender made is owned by
// the table and freed by mca_tls_forget; a receiving session's stream stays its session's, and
// the session forgets it before it closes the descriptor, so that a number reused by a later
// connection never finds a stale stream. The table also keeps what the handshake settled, which
// DISPLAY CHSTATUS shows.
#include "qmgr/server/log.h"
#include "qmgr/server/mca_internal.h"
#include "qmgr/wire/tls.h"

#include <cmqcfc.h>

#include <map>
#include <mutex>

namespace {

// The partner must answer within this while the channel waits for a reply (as on plain TCP).
constexpr int MCA_TLS_TIMEOUT_S = 60;

struct McaTlsEntry {
    WireTls* tls = nullptr;
    int owned = 0;
    int protocol = 0;
    std::string cipherSpec;      // IBM's name of what was negotiated
    std::string cipher;          // OpenSSL's name of it
    std::string peerDn, issuerDn;
};

std::mutex g_lock;
std::map<int, McaTlsEntry> g_streams;

void remember(int fd, WireTls* t, int owned, int protocol, const std::string& cipher, const std::string& peerDn,
              const std::string& issuerDn)
{
    McaTlsEntry e;
    e.tls = t;
    e.owned = owned;
    e.protocol = protocol;
    e.cipherSpec = wire_tls_cipher_ibm_name(protocol, cipher);
    e.cipher = cipher;
    e.peerDn = peerDn;
    e.issuerDn = issuerDn;
    std::lock_guard<std::mutex> lock(g_lock);
    g_streams[fd] = e;
}

}  // namespace

WireStream* mca_tls_stream(int fd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_streams.find(fd);
    return it == g_streams.end() ? nullptr : wire_tls_stream(it->second.tls);
}

void mca_tls_forget(int fd)
{
    WireTls* owned = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_streams.find(fd);
        if (it == g_streams.end())
            return;
        if (it->second.owned)
            owned = it->second.tls;
        g_streams.erase(it);
    }
    wire_tls_free(owned);
}

void mca_tls_status_fields(int fd, QmObject* row)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_streams.find(fd);
    if (it == g_streams.end())
        return;
    const McaTlsEntry& e = it->second;
    row->strs[MQCACH_SSL_CIPHER_SPEC] = e.cipherSpec;
    row->ints[MQIACH_SECURITY_PROTOCOL] = e.protocol >= WIRE_TLS_V13 ? MQSECPROT_TLSV13 : MQSECPROT_TLSV12;
    row->strs[MQCACH_SSL_SHORT_PEER_NAME] = e.peerDn;
    row->strs[MQCACH_SSL_CERT_ISSUER_NAME] = e.issuerDn;
    // The secret key is never renegotiated here (SSLRKEYC is not acted on): no resets to show.
    row->ints[MQIACH_SSL_KEY_RESETS] = 0;
    row->strs[MQCACH_SSL_KEY_RESET_DATE] = "";
    row->strs[MQCACH_SSL_KEY_RESET_TIME] = "";
    row->strs[MQCACH_SSL_CERT_USER_ID] = "";
}

int mca_secure_socket(QsServer* srv, int fd, const QmObject& channel, int isSender, std::string* err)
{
    (void)isSender;
    QsTlsChannel chl;
    chl.name = mca_str(channel, MQCACH_CHANNEL_NAME);
    if (chl.name.empty())
        chl.name = channel.name;
    chl.sslciph = mca_str(channel, MQCACH_SSL_CIPHER_SPEC);
    if (chl.sslciph.empty())
        return 0;  // plain: a receiver that wants TLS refuses the bind
    chl.sslpeer = mca_str(channel, MQCACH_SSL_PEER_NAME);
    chl.certlabl = mca_str(channel, MQCA_CERT_LABEL);
    WireTls* t = nullptr;
    std::string why;
    if (qs_tls_wrap(srv, fd, 0, chl, MCA_TLS_TIMEOUT_S, &t, &why) != 0) {
        *err = "TLS with the partner failed: " + why;
        return 1;
    }
    wire_tls_set_timeout(t, MCA_TLS_TIMEOUT_S);
    WireTlsPeer peer;
    wire_tls_peer(t, &peer);
    remember(fd, t, 1, peer.protocol, peer.cipher, peer.subjectDn, peer.issuerDn);
    return 0;
}

int32_t mca_secure_session(QsSession* s, const QmObject& channel, std::string* err)
{
    std::string sslciph = mca_str(channel, MQCACH_SSL_CIPHER_SPEC);
    std::string sslpeer = mca_str(channel, MQCACH_SSL_PEER_NAME);
    MQLONG sslcauth = mca_int(channel, MQIACH_SSL_CLIENT_AUTH, MQSCA_REQUIRED);
    if (sslciph.empty() && s->tls == nullptr)
        return 0;
    if (sslciph.empty()) {
        *err = "the partner started TLS and this channel has no SSLCIPH";
        return MQRC_SSL_INITIALIZATION_ERROR;
    }
    if (s->tls == nullptr) {
        *err = "the channel requires TLS (SSLCIPH(" + sslciph + ")) and the partner did not start it";
        return MQRC_SSL_INITIALIZATION_ERROR;
    }
    int bad = qs_tls_check_peer(sslciph, sslcauth, sslpeer, 1, s->tlsProtocol, s->tlsCipher, s->tlsHasCert,
                                s->tlsPeerDn, err);
    if (bad == QS_TLS_BAD_PEER_NAME)
        return MQRC_SSL_PEER_NAME_MISMATCH;
    if (bad == QS_TLS_NO_CERT)
        return MQRC_CHANNEL_SSL_ERROR;
    if (bad != 0)
        return MQRC_SSL_INITIALIZATION_ERROR;
    // Bound: an idle channel may stay quiet for long (the sender's heartbeats keep it alive).
    wire_tls_set_timeout(s->tls, 0);
    {
        // A requester's own connection is known already: its connect made (and owns) the stream.
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_streams.count(s->fd) != 0)
            return 0;
    }
    remember(s->fd, s->tls, 0, s->tlsProtocol, s->tlsCipher, s->tlsHasCert ? s->tlsPeerDn : std::string(),
             s->tlsHasCert ? s->tlsIssuerDn : std::string());
    return 0;
}

void mca_tls_session_view(int fd, QsSession* s)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_streams.find(fd);
    if (it == g_streams.end())
        return;
    const McaTlsEntry& e = it->second;
    s->tls = e.tls;
    s->tlsProtocol = e.protocol;
    s->tlsCipher = e.cipher;
    s->tlsHasCert = e.peerDn.empty() ? 0 : 1;
    s->tlsPeerDn = e.peerDn;
    s->tlsIssuerDn = e.issuerDn;
}

const char* mca_refusal_text(int32_t rc)
{
    switch (rc) {
    case MQRC_UNKNOWN_CHANNEL_NAME: return "the channel is not defined there";
    case MQRC_CHANNEL_CONFIG_ERROR: return "its channel there is not of a matching type";
    case MQRC_CHANNEL_NOT_AVAILABLE: return "its channel there is stopped";
    case MQRC_CHANNEL_BLOCKED: return "the channel there is blocked by a channel authentication record";
    case MQRC_SSL_INITIALIZATION_ERROR:
        return "the TLS settings do not match (SSLCIPH differs, or only one end uses TLS)";
    case MQRC_SSL_PEER_NAME_MISMATCH: return "this queue manager's certificate does not match SSLPEER there";
    case MQRC_CHANNEL_SSL_ERROR: return "this end presented no certificate and the channel there requires one";
    default: return "refused";
    }
}
