// How a connect reaches its queue manager: the choice of bindings, the client channel
// definition (MQCD), MQSERVER, the security parameters (MQCSP), the reconnection choice, and
// opening a connection's stream along its route.
//
// Choice of bindings, in this order:
//   1. MQCONNX with an MQCNO of version 2 or more whose ClientConnPtr (or ClientConnOffset)
//      gives an MQCD: client bindings to its ConnectionName list over its ChannelName;
//   2. otherwise, when MQSERVER is set and not empty: client bindings as it says;
//   3. otherwise local bindings to the named (or default) queue manager's Unix socket.
// MQCNO_LOCAL_BINDING skips 1 and 2; MQCNO_CLIENT_BINDING without 1 or 2 fails with
// MQRC_CLIENT_CONN_ERROR.
//
// A client queue-manager name that starts with '*' accepts whatever queue manager answers
// (the rest of the name is not checked); a blank name accepts any too.
//
// Reconnection (client bindings only): MQCNO_RECONNECT / _Q_MGR / _DISABLED as given;
// MQCNO_RECONNECT_AS_DEF takes DefRecon of the client configuration file ($MQCLNTCF, CHANNELS
// stanza) or else the MQCD's DefReconnect (version 10 or more); DISABLED there wins over the
// application's option.
#include "qmgr/client/client.h"
#include "qmgr/client/client_ini.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/tls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

ClRoute::~ClRoute()
{
    for (std::string* secret : {&password, &tls.keyRepoPassword}) {
        volatile char* p = secret->data();
        for (size_t i = 0; i < secret->size(); i++)
            p[i] = 0;
    }
}

// The program's name, sent as the connection's application name.
static std::string cl_appl_name()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    const char* slash = strrchr(buf, '/');
    return slash != nullptr ? slash + 1 : buf;
}

// The user name of the process (sent by client bindings as the client's user).
static std::string cl_user_name()
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || found == nullptr)
        return std::to_string(static_cast<long>(geteuid()));
    return pw.pw_name;
}

// Resolves the name given by the application to a local queue manager that exists.
// Returns MQRC_NONE and sets *name, or MQRC_Q_MGR_NAME_ERROR.
static MQLONG cl_resolve_local(const std::string& given, std::string* name)
{
    std::string n = given;
    if (n.empty() && qmpath_default_name(&n) != 0)
        return MQRC_Q_MGR_NAME_ERROR;
    if (!qmpath_name_valid(n))
        return MQRC_Q_MGR_NAME_ERROR;
    struct stat st;
    if (stat(qmpath_dir(n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return MQRC_Q_MGR_NAME_ERROR;
    *name = n;
    return MQRC_NONE;
}

// A fixed-length MQ text field as a string without trailing blanks or NULs.
static std::string cl_field(const char* f, size_t n) { return qmpath_name_from_field(f, n); }

// Length in bytes of an MQCD of a version (0 when the version is not valid).
static size_t cl_cd_length(MQLONG version)
{
    static const MQLONG LENGTHS[] = {MQCD_LENGTH_1, MQCD_LENGTH_2, MQCD_LENGTH_3,  MQCD_LENGTH_4,
                                     MQCD_LENGTH_5, MQCD_LENGTH_6, MQCD_LENGTH_7,  MQCD_LENGTH_8,
                                     MQCD_LENGTH_9, MQCD_LENGTH_10, MQCD_LENGTH_11, MQCD_LENGTH_12};
    if (version < 1 || version > 12)
        return 0;
    return static_cast<size_t>(LENGTHS[version - 1]);
}

// Reads the client channel definition of an MQCNO into the route. *defReconnect receives the
// MQCD's DefReconnect (MQRCN_NO when its version has none). Returns MQRC_NONE or the reason.
static MQLONG cl_route_from_cd(const MQCNO* cno, ClRoute* route, MQLONG* defReconnect)
{
    const char* at = static_cast<const char*>(cno->ClientConnPtr);
    if (at == nullptr)
        at = reinterpret_cast<const char*>(cno) + cno->ClientConnOffset;
    MQLONG version = 0;
    memcpy(&version, at + offsetof(MQCD, Version), sizeof version);
    size_t len = cl_cd_length(version);
    if (len == 0)
        return MQRC_CD_ERROR;
    MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
    memcpy(&cd, at, len);
    if (cd.ChannelType != MQCHT_CLNTCONN || cd.TransportType != MQXPT_TCP)
        return MQRC_CD_ERROR;
    route->channel = cl_field(cd.ChannelName, sizeof cd.ChannelName);
    std::string conname = version >= MQCD_VERSION_2 ? cl_field(cd.ConnectionName, sizeof cd.ConnectionName)
                                                    : cl_field(cd.ShortConnectionName, sizeof cd.ShortConnectionName);
    if (wire_parse_conname_list(conname, &route->hosts) != 0)
        return MQRC_HOST_NOT_AVAILABLE;
    if (version >= MQCD_VERSION_7 &&
        wire_parse_local_address(cl_field(cd.LocalAddress, sizeof cd.LocalAddress), &route->local) != 0)
        return MQRC_CD_ERROR;
    if (version >= MQCD_VERSION_7) {
        route->tls.cipherSpec = cl_field(cd.SSLCipherSpec, sizeof cd.SSLCipherSpec);
        if (cd.SSLPeerNameLength < 0 || cd.SSLPeerNameLength > MQ_SSL_PEER_NAME_LENGTH)
            return MQRC_SSL_PEER_NAME_ERROR;
        if (cd.SSLPeerNameLength > 0 && cd.SSLPeerNamePtr != nullptr) {
            std::string peer(static_cast<const char*>(cd.SSLPeerNamePtr), static_cast<size_t>(cd.SSLPeerNameLength));
            route->tls.peerName = peer.substr(0, peer.find('\0'));
            while (!route->tls.peerName.empty() && route->tls.peerName.back() == ' ')
                route->tls.peerName.pop_back();
        }
    }
    if (version >= MQCD_VERSION_11) {
        std::string label = cl_field(cd.CertificateLabel, sizeof cd.CertificateLabel);
        if (!label.empty())
            route->tls.certLabel = label, route->tls.labelGiven = 1;
    }
    if (cd.MaxMsgLength < 0)
        return MQRC_CD_ERROR;
    route->maxMsgLength = cd.MaxMsgLength;
    *defReconnect = version >= MQCD_VERSION_10 ? cd.DefReconnect : MQRCN_NO;
    return MQRC_NONE;
}

// The MaxMsgLength of the channel MQSERVER defines (IBM's client uses 100 MB, so that the
// SVRCONN channel's MAXMSGL decides).
constexpr MQLONG CL_MQSERVER_MAX_MSG_LENGTH = 104857600;

// Reads MQSERVER into the route. Returns MQRC_NONE or MQRC_CLIENT_CONN_ERROR.
static MQLONG cl_route_from_mqserver(const char* text, ClRoute* route)
{
    route->maxMsgLength = CL_MQSERVER_MAX_MSG_LENGTH;
    std::string conname;
    if (wire_parse_mqserver(text, &route->channel, &conname) != 0 ||
        wire_parse_conname_list(conname, &route->hosts) != 0)
        return MQRC_CLIENT_CONN_ERROR;
    return MQRC_NONE;
}

// Copies a counted text given by pointer or by offset from the structure's start.
static int cl_csp_text(const MQCSP* csp, MQPTR ptr, MQLONG offset, MQLONG length, size_t max, std::string* out)
{
    out->clear();
    if (length < 0 || static_cast<size_t>(length) > max)
        return 1;
    if (length == 0)
        return 0;
    const char* at = static_cast<const char*>(ptr);
    if (at == nullptr && offset > 0)
        at = reinterpret_cast<const char*>(csp) + offset;
    if (at == nullptr)
        return 1;
    out->assign(at, static_cast<size_t>(length));
    return 0;
}

// Reads the security parameters of an MQCNO of version 5 or more. Returns MQRC_NONE or
// MQRC_CSP_ERROR.
static MQLONG cl_route_csp(const MQCNO* cno, ClRoute* route)
{
    const MQCSP* csp = cno->SecurityParmsPtr;
    if (csp == nullptr && cno->SecurityParmsOffset > 0)
        csp = reinterpret_cast<const MQCSP*>(reinterpret_cast<const char*>(cno) + cno->SecurityParmsOffset);
    if (csp == nullptr)
        return MQRC_NONE;
    MQLONG version = 0;
    memcpy(&version, reinterpret_cast<const char*>(csp) + 4, sizeof version);
    if (memcmp(csp->StrucId, MQCSP_STRUC_ID, 4) != 0 || version < MQCSP_VERSION_1 || version > MQCSP_VERSION_3)
        return MQRC_CSP_ERROR;
    if (csp->AuthenticationType != MQCSP_AUTH_NONE && csp->AuthenticationType != MQCSP_AUTH_USER_ID_AND_PWD)
        return MQRC_CSP_ERROR;
    route->authType = csp->AuthenticationType;
    if (csp->AuthenticationType == MQCSP_AUTH_NONE)
        return MQRC_NONE;
    if (cl_csp_text(csp, csp->CSPUserIdPtr, csp->CSPUserIdOffset, csp->CSPUserIdLength, WIRE_MAX_USER, &route->user) != 0 ||
        cl_csp_text(csp, csp->CSPPasswordPtr, csp->CSPPasswordOffset, csp->CSPPasswordLength, WIRE_MAX_PASSWORD,
                    &route->password) != 0)
        return MQRC_CSP_ERROR;
    // A user id shorter than its field may be padded with blanks or NULs.
    while (!route->user.empty() && (route->user.back() == ' ' || route->user.back() == '\0'))
        route->user.pop_back();
    return MQRC_NONE;
}

// Reads the TLS configuration of an MQCNO of version 4 or more, as IBM's client does before
// connecting: the MQSCO and each of its authentication-information records must carry their
// StrucId and a known Version; the key repository, the certificate label (version 5), the
// repository's password (version 6) and the OCSP and CRL records go into the route (their
// faults are kept for a channel that uses TLS). Returns MQRC_NONE, MQRC_SSL_CONFIG_ERROR
// (pointer and offset both given), MQRC_SCO_ERROR or MQRC_AIR_ERROR.
static MQLONG cl_route_check_sco(const MQCNO* cno, ClRoute* route)
{
    const char* base = reinterpret_cast<const char*>(cno);
    if (cno->SSLConfigPtr != nullptr && cno->SSLConfigOffset != 0)
        return MQRC_SSL_CONFIG_ERROR;
    const MQSCO* sco = cno->SSLConfigPtr;
    if (sco == nullptr && cno->SSLConfigOffset > 0)
        sco = reinterpret_cast<const MQSCO*>(base + cno->SSLConfigOffset);
    if (sco == nullptr)
        return MQRC_NONE;
    MQLONG version = 0;
    memcpy(&version, reinterpret_cast<const char*>(sco) + 4, sizeof version);
    if (memcmp(sco->StrucId, MQSCO_STRUC_ID, 4) != 0 || version < MQSCO_VERSION_1 ||
        version > MQSCO_CURRENT_VERSION || sco->AuthInfoRecCount < 0)
        return MQRC_SCO_ERROR;
    ClTlsSettings& tls = route->tls;
    tls.keyRepository = cl_field(sco->KeyRepository, sizeof sco->KeyRepository);
    if (version >= MQSCO_VERSION_5) {
        std::string label = cl_field(sco->CertificateLabel, sizeof sco->CertificateLabel);
        if (!label.empty() && !tls.labelGiven)
            tls.certLabel = label, tls.labelGiven = 1;
    }
    if (version >= MQSCO_VERSION_6 && sco->KeyRepoPasswordLength != 0) {
        const char* at = static_cast<const char*>(sco->KeyRepoPasswordPtr);
        if (at == nullptr && sco->KeyRepoPasswordOffset > 0)
            at = reinterpret_cast<const char*>(sco) + sco->KeyRepoPasswordOffset;
        if (at == nullptr || sco->KeyRepoPasswordLength < 0 || sco->KeyRepoPasswordLength > 1024)
            tls.recordError = MQRC_KEY_REPOSITORY_ERROR;
        else
            tls.keyRepoPassword.assign(at, static_cast<size_t>(sco->KeyRepoPasswordLength));
    }
    if (sco->AuthInfoRecCount == 0)
        return MQRC_NONE;
    const MQAIR* air = sco->AuthInfoRecPtr;
    if (air == nullptr && sco->AuthInfoRecOffset > 0)
        air = reinterpret_cast<const MQAIR*>(reinterpret_cast<const char*>(sco) + sco->AuthInfoRecOffset);
    if (air == nullptr)
        return MQRC_AIR_ERROR;
    for (MQLONG i = 0; i < sco->AuthInfoRecCount; i++) {
        MQLONG airVersion = 0;
        memcpy(&airVersion, reinterpret_cast<const char*>(&air[i]) + 4, sizeof airVersion);
        if (memcmp(air[i].StrucId, MQAIR_STRUC_ID, 4) != 0 || airVersion < MQAIR_VERSION_1 ||
            airVersion > MQAIR_CURRENT_VERSION)
            return MQRC_AIR_ERROR;
        // The records matter only to a channel with TLS: their faults are kept until then.
        if (air[i].AuthInfoType == MQAIT_OCSP && airVersion >= MQAIR_VERSION_2)
            tls.ocspUrls.push_back(cl_field(air[i].OCSPResponderURL, sizeof air[i].OCSPResponderURL));
        else if (air[i].AuthInfoType == MQAIT_OCSP && tls.recordError == 0)
            tls.recordError = MQRC_AIR_ERROR;  // the responder's URL is a version-2 field
        else if (air[i].AuthInfoType == MQAIT_CRL_LDAP)
            tls.crlLdap = 1;
        else if (tls.recordError == 0)
            tls.recordError = MQRC_AUTH_INFO_TYPE_ERROR;
    }
    return MQRC_NONE;
}

// Completes the TLS settings from the environment and the client configuration file, in
// IBM's order: what the application gave first, then MQSSLKEYR, MQCERTLABL and MQKEYRPWD,
// then the SSL stanza, then IBM's default label "ibmwebspheremq" and the user name in lower
// case (a default label that is not in the repository means no certificate is presented).
static void cl_route_tls_defaults(ClTlsSettings* tls)
{
    const WireClientIniSsl& ini = cl_client_ini().ssl;
    const char* env = getenv("MQSSLKEYR");
    if (tls->keyRepository.empty() && env != nullptr)
        tls->keyRepository = env;
    if (tls->keyRepository.empty())
        tls->keyRepository = ini.keyRepository;
    env = getenv("MQCERTLABL");
    if (!tls->labelGiven && env != nullptr && env[0] != '\0')
        tls->certLabel = env, tls->labelGiven = 1;
    if (!tls->labelGiven && !ini.certificateLabel.empty())
        tls->certLabel = ini.certificateLabel, tls->labelGiven = 1;
    if (!tls->labelGiven) {
        tls->certLabel = "ibmwebspheremq";
        for (char ch : cl_user_name())
            tls->certLabel += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    }
    env = getenv("MQKEYRPWD");
    if (tls->keyRepoPassword.empty() && env != nullptr)
        tls->keyRepoPassword = env;
    if (tls->keyRepoPassword.empty())
        tls->keyRepoPassword = ini.keyRepositoryPassword;
    if (ini.ocspCheckExtensions >= 0)
        tls->ocspCheckExtensions = ini.ocspCheckExtensions;
    if (ini.ocspAuthentication >= 0)
        tls->ocspAuthentication = ini.ocspAuthentication;
}

// The reconnection of a client connection from the options and the defaults.
static int cl_route_reconnect(MQLONG options, MQLONG cdDefault)
{
    const WireClientIni& ini = cl_client_ini();
    MQLONG def = ini.defRecon >= 0 ? ini.defRecon : cdDefault;
    if (def == MQRCN_DISABLED || (options & MQCNO_RECONNECT_DISABLED))
        return 0;
    if (options & MQCNO_RECONNECT)
        return MQCNO_RECONNECT;
    if (options & MQCNO_RECONNECT_Q_MGR)
        return MQCNO_RECONNECT_Q_MGR;
    if (def == MQRCN_YES)
        return MQCNO_RECONNECT;
    if (def == MQRCN_Q_MGR)
        return MQCNO_RECONNECT_Q_MGR;
    return 0;
}

MQLONG cl_route_build(PMQCHAR pQMgrName, PMQCNO cno, ClRoute* route)
{
    std::string given = qmpath_name_from_field(pQMgrName, MQ_Q_MGR_NAME_LENGTH);
    MQLONG options = cno != nullptr ? cno->Options : 0;
    route->options = options;
    route->applName = cl_appl_name();
    // MQCNO version 7 lets the application name itself (the connection's application tag).
    if (cno != nullptr && cno->Version >= MQCNO_VERSION_7) {
        std::string own = qmpath_name_from_field(cno->ApplName, sizeof cno->ApplName);
        if (!own.empty())
            route->applName = own;
    }
    MQLONG rc = MQRC_NONE;
    if (cno != nullptr && cno->Version >= MQCNO_VERSION_5)
        rc = cl_route_csp(cno, route);
    if (rc == MQRC_NONE && cno != nullptr && cno->Version >= MQCNO_VERSION_4)
        rc = cl_route_check_sco(cno, route);
    if (rc != MQRC_NONE)
        return rc;
    MQLONG cdDefault = MQRCN_NO;
    int hasCd = cno != nullptr && cno->Version >= MQCNO_VERSION_2 &&
                (cno->ClientConnPtr != nullptr || cno->ClientConnOffset > 0);
    const char* server = getenv("MQSERVER");
    if (!(options & MQCNO_LOCAL_BINDING) && hasCd) {
        rc = cl_route_from_cd(cno, route, &cdDefault);
        route->client = 1;
    } else if (!(options & MQCNO_LOCAL_BINDING) && server != nullptr && server[0] != '\0') {
        rc = cl_route_from_mqserver(server, route);
        route->client = 1;
    } else if (options & MQCNO_CLIENT_BINDING) {
        return MQRC_CLIENT_CONN_ERROR;
    } else {
        return cl_resolve_local(given, &route->qmName);
    }
    if (rc != MQRC_NONE)
        return rc;
    cl_route_tls_defaults(&route->tls);
    // A client checks the name it was given (if any) against the queue manager that answers.
    if (!given.empty() && given[0] == '*')
        given.clear();
    if (!given.empty() && !qmpath_name_valid(given))
        return MQRC_Q_MGR_NAME_ERROR;
    route->qmName = given;
    route->reconnect = cl_route_reconnect(options, cdDefault);
    return MQRC_NONE;
}

// Sends WIRE_CONN on a fresh stream and reads the reply into c. Returns the completion and
// reason; *transport is set to 1 when the stream failed.
static void cl_session_conn(ClConn* c, MQLONG* cc, MQLONG* rc, int* transport)
{
    const ClRoute& route = c->route;
    *transport = 0;
    std::string clientUser = cl_user_name();
    // Room for the whole request first: growing the buffer after the password is in it would
    // leave a copy of the password in freed memory.
    c->w.buf.reserve(WIRE_HEADER_SIZE + 64 + route.qmName.size() + route.applName.size() + route.channel.size() +
                     route.user.size() + route.password.size() + clientUser.size());
    cl_request(c, WIRE_CONN);
    c->reqClass = CL_REQ_NO_RECONNECT;
    wire_put_string(&c->w, route.qmName);
    wire_put_i32(&c->w, route.options);
    wire_put_string(&c->w, route.applName);
    wire_put_i32(&c->w, static_cast<int32_t>(getpid()));
    wire_put_i32(&c->w, static_cast<int32_t>(syscall(SYS_gettid)));
    wire_put_string(&c->w, route.client ? route.channel : std::string());
    wire_put_i32(&c->w, route.authType);
    wire_put_string(&c->w, route.user);
    wire_put_string(&c->w, route.password);
    wire_put_string(&c->w, clientUser);
    wire_put_i32(&c->w, route.client ? route.maxMsgLength : 0);
    WireReader r;
    // Until the queue manager has answered, whatever listens there is a stranger: its reply
    // may not make this process reserve a large buffer.
    c->t.in.maxPayload = 64u * 1024u;
    int failed = cl_exchange(c, &r, cc, rc);
    c->t.in.maxPayload = WIRE_MAX_PAYLOAD;
    // The request held the password: clear it from the reusable buffer.
    memset(c->w.buf.data(), 0, c->w.buf.size());
    if (failed != 0) {
        *transport = 1;
        // A TLS stream that the queue manager ended with an alert refused this end's
        // certificate (TLS 1.3 tells so only after the handshake).
        *cc = MQCC_FAILED;
        *rc = c->t.tls != nullptr && wire_tls_alerted(c->t.tls) ? MQRC_SSL_INITIALIZATION_ERROR
                                                                 : MQRC_Q_MGR_NOT_AVAILABLE;
        return;
    }
    if (*cc == MQCC_FAILED)
        return;
    int64_t id = 0, key = 0;
    int32_t maxMsgLength = 0;
    std::string name, qmid;
    wire_get_i64(&r, &id);
    wire_get_string(&r, &name, WIRE_MAX_NAME);
    wire_get_i64(&r, &key);
    wire_get_string(&r, &qmid, WIRE_MAX_NAME);
    wire_get_i32(&r, &maxMsgLength);
    if (r.bad || maxMsgLength < 0) {
        *transport = 1;
        *cc = MQCC_FAILED, *rc = MQRC_Q_MGR_NOT_AVAILABLE;
        return;
    }
    c->id = id;
    c->eventKey = key;
    c->qmName = name;
    c->qmId = qmid;
    c->maxMsgLength = route.client ? maxMsgLength : 0;
}

// Reasons after which the next host of a connection name list is tried.
static int cl_try_next(MQLONG rc)
{
    static const MQLONG NEXT[] = {MQRC_HOST_NOT_AVAILABLE, MQRC_Q_MGR_NOT_AVAILABLE, MQRC_Q_MGR_QUIESCING,
                                  MQRC_Q_MGR_STOPPING,     MQRC_RECONNECT_QMID_MISMATCH, 0};
    for (const MQLONG* p = NEXT; *p != 0; p++)
        if (*p == rc)
            return 1;
    return 0;
}

void cl_session_open(ClConn* c, int sameQmId, MQLONG* cc, MQLONG* rc)
{
    c->route.tls.channel = c->route.channel;
    const ClRoute& route = c->route;
    std::string wantedId = c->qmId;
    int transport = 0;
    if (!route.client) {
        if (cl_transport_local_connect(qmpath_socket(route.qmName), &c->t) != 0) {
            *cc = MQCC_FAILED, *rc = MQRC_Q_MGR_NOT_AVAILABLE;
            return;
        }
        c->broken = 0;
        cl_session_conn(c, cc, rc, &transport);
        if (*cc == MQCC_FAILED)
            c->t.ops->close(&c->t);
        return;
    }
    *cc = MQCC_FAILED, *rc = MQRC_HOST_NOT_AVAILABLE;
    for (size_t i = 0; i < route.hosts.size(); i++) {
        int refused = 0;
        MQLONG reason = MQRC_NONE;
        if (cl_transport_tcp_connect(route.hosts[i], route.local, &route.tls, &c->t, &refused, &reason) != 0) {
            *cc = MQCC_FAILED, *rc = reason;
            // A TLS failure is the configuration's or the queue manager's answer: another
            // address of the list would give the same.
            if (reason != MQRC_HOST_NOT_AVAILABLE)
                return;
            continue;
        }
        c->broken = 0;
        cl_session_conn(c, cc, rc, &transport);
        if (*cc != MQCC_FAILED && sameQmId && c->qmId != wantedId) {
            // Another queue manager answered: leave it without committing anything.
            c->t.ops->close(&c->t);
            c->qmId = wantedId;
            *cc = MQCC_FAILED, *rc = MQRC_RECONNECT_QMID_MISMATCH;
            continue;
        }
        if (*cc != MQCC_FAILED) {
            c->hostIndex = i;
            return;
        }
        c->t.ops->close(&c->t);
        if (!cl_try_next(*rc))
            return;
    }
}

int cl_transport_reach(ClConn* c, ClTransport* t)
{
    const ClRoute& route = c->route;
    if (!route.client)
        return cl_transport_unix_connect(qmpath_socket(c->qmName), t) != 0 ? 1 : 0;
    if (c->hostIndex >= route.hosts.size())
        return 1;
    // A second stream binds the local host only: a fixed local port is the main stream's.
    WireLocalAddress local;
    local.host = route.local.host;
    int refused = 0;
    MQLONG reason = MQRC_NONE;
    return cl_transport_tcp_connect(route.hosts[c->hostIndex], local, &route.tls, t, &refused, &reason) != 0 ? 1 : 0;
}
