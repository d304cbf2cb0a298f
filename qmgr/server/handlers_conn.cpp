// Handlers of connection requests: connect, disconnect, the event channel, commit and back out.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tls.h"

#include "qmgr/engine/auth.h"
#include "qmgr/engine/chlauth.h"

#include <ctime>
#include <pwd.h>
#include <random>
#include <sys/random.h>
#include <unistd.h>

// The user name of a uid, at most 12 characters as UserIdentifier holds.
static std::string qs_user_name(uid_t uid)
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || found == nullptr)
        return std::to_string(uid);
    std::string name = pw.pw_name;
    return name.substr(0, 12);
}

// What a connecting application presented about itself and its credentials.
struct QsConnRequest {
    std::string qmName, applName, channel, cspUser, cspPassword, clientUser;
    int32_t options = 0, pid = 0, tid = 0, authType = -1;
    int32_t maxMsgLength = 0;  // the client channel definition's (0: no limit from the client)
};

// Wipes a password held in a string before the string is released.
static void qs_wipe(std::string* secret)
{
    volatile char* p = secret->data();
    for (size_t i = 0; i < secret->size(); i++)
        p[i] = 0;
    secret->clear();
}

// Where a session comes from, for the log: the client's address or the local process.
static std::string qs_peer_text(const QsSession* s)
{
    if (s->tcp)
        return s->peerAddress.empty() ? std::string("an unknown address") : s->peerAddress;
    return "local process " + std::to_string(static_cast<long>(s->peerPid));
}

// Checks the credentials of a connection as client authentication requires: a client
// connection must present a user id and a password that match; local bindings may present
// none, but what they present must match. Logs every failure with the user id and the peer
// (never the password) and how many failed in a row. Returns MQRC_NONE or MQRC_NOT_AUTHORIZED;
// *adopted is the user id the connection then runs as (empty: none adopted). With force set
// (a channel authentication record's CHCKCLNT) the check is made even when the queue manager
// does not require it.
static MQLONG qs_authenticate(QsSession* s, const QsConnRequest& q, int force, std::string* adopted)
{
    QsServer* srv = s->server;
    adopted->clear();
    if (!force && !auth_required(srv->store, srv->qmName))
        return MQRC_NONE;
    int presented = q.authType == MQCSP_AUTH_USER_ID_AND_PWD;
    if (!presented && !s->tcp)
        return MQRC_NONE;
    std::string peer = qs_peer_text(s);
    std::string user = presented && auth_user_valid(q.cspUser) ? q.cspUser : std::string();
    int ok = 0;
    if (!user.empty() && !q.cspPassword.empty()) {
        std::string err;
        int v = auth_verify(qmpath_db(srv->qmName), user, q.cspPassword, &err);
        if (v == 2)
            qs_log("authentication of user '%s' from %s could not be checked: %s", user.c_str(), peer.c_str(),
                   err.c_str());
        ok = v == 0;
    }
    std::string key = (user.empty() ? std::string("?") : user) + " from " + peer;
    int failures = 0;
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        if (ok) {
            srv->authFailures.erase(key);
        } else {
            failures = ++srv->authFailures[key];
            if (srv->authFailures.size() > 10000)
                srv->authFailures.clear();  // bounded: a flood of names must not grow it forever
        }
    }
    if (ok) {
        *adopted = user.substr(0, 12);
        return MQRC_NONE;
    }
    if (!presented)
        qs_log("connection refused: no user id and password from %s on channel '%s' (failure %d in a row)",
               peer.c_str(), q.channel.c_str(), failures);
    else if (user.empty())
        qs_log("connection refused: unusable user id from %s on channel '%s' (failure %d in a row)", peer.c_str(),
               q.channel.c_str(), failures);
    else
        qs_log("connection refused: authentication failed for user '%s' from %s (failure %d in a row)",
               user.c_str(), peer.c_str(), failures);
    return MQRC_NOT_AUTHORIZED;
}

// A random 64-bit value for the event channel's key.
static int64_t qs_random_key()
{
    int64_t v = 0;
    if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
        std::random_device rd;
        for (int i = 0; i < 4; i++)
            v = (v << 16) ^ static_cast<int64_t>(rd() & 0xffff);
    }
    return v != 0 ? v : 1;
}

static void qs_reply_connected(QsSession* s, MQLONG cc, MQLONG rc)
{
    QsServer* srv = s->server;
    qs_reply_codes(s, cc, rc);
    wire_put_i64(&s->out, s->id);
    wire_put_string(&s->out, srv->qmName);
    wire_put_i64(&s->out, s->eventKey);
    std::string qmid;
    qmobj_get_str(srv->store, MQOT_Q_MGR, srv->qmName, MQCA_Q_MGR_IDENTIFIER, &qmid);
    wire_put_string(&s->out, qmid);
    wire_put_i32(&s->out, s->maxMsgLength);
}

// The maximum message length of a client connection's channel, as IBM MQ negotiates it when a
// channel starts: the lower of the two ends. A SVRCONN channel's MAXMSGL of 0 stands for the
// queue manager's MAXMSGL; a client's 0 sets no limit of its own.
static int32_t qs_negotiated_max_msg_length(QsServer* srv, const std::string& channel, int32_t client)
{
    MQLONG server = 0;
    qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_MAX_MSG_LENGTH, &server);
    if (server <= 0) {
        server = 0;
        qmobj_get_int(srv->store, MQOT_Q_MGR, srv->qmName, MQIA_MAX_MSG_LENGTH, &server);
    }
    if (server <= 0 || server > static_cast<MQLONG>(WIRE_MAX_DATA))
        server = static_cast<MQLONG>(WIRE_MAX_DATA);
    return client > 0 && client < server ? client : server;
}

static int qs_connect_request(QsSession* s, QsConnRequest* qp);

int qs_handle_conn(QsSession* s, WireReader* r)
{
    QsConnRequest q;
    wire_get_string(r, &q.qmName, WIRE_MAX_NAME);
    wire_get_i32(r, &q.options);
    wire_get_string(r, &q.applName, WIRE_MAX_NAME);
    wire_get_i32(r, &q.pid);
    wire_get_i32(r, &q.tid);
    wire_get_string(r, &q.channel, WIRE_MAX_NAME);
    wire_get_i32(r, &q.authType);
    wire_get_string(r, &q.cspUser, WIRE_MAX_USER);
    wire_get_string(r, &q.cspPassword, WIRE_MAX_PASSWORD);
    wire_get_string(r, &q.clientUser, WIRE_MAX_NAME);
    wire_get_i32(r, &q.maxMsgLength);
    // The request's bytes held the password: they are not kept in the input buffer.
    wire_input_wipe_consumed(&s->in);
    if (!wire_reader_done(r)) {
        qs_wipe(&q.cspPassword);
        return QS_PROTOCOL_ERROR;
    }
    int st = qs_connect_request(s, &q);
    qs_wipe(&q.cspPassword);
    return st;
}

// Runs a parsed connect request. Returns a QsHandlerStatus.
static int qs_connect_request(QsSession* s, QsConnRequest* qp)
{
    const QsConnRequest& q = *qp;
    QsServer* srv = s->server;
    if (s->conn != nullptr) {
        qs_reply_connected(s, MQCC_WARNING, MQRC_ALREADY_CONNECTED);
        return QS_CONTINUE;
    }
    // A refused connect ends the session after its reply: the client starts again on a new
    // stream (so a client cannot try password after password on one stream).
    if (!q.qmName.empty() && q.qmName != srv->qmName) {
        qs_reply_codes(s, MQCC_FAILED, MQRC_Q_MGR_NAME_ERROR);
        return QS_END_AFTER_REPLY;
    }
    if (srv->state.load() != QS_RUNNING) {
        qs_reply_codes(s, MQCC_FAILED, srv->state.load() == QS_QUIESCING ? MQRC_Q_MGR_QUIESCING : MQRC_Q_MGR_STOPPING);
        return QS_END_AFTER_REPLY;
    }
    if (s->tcp) {
        MQLONG rc = qs_channel_admit(srv, q.channel);
        if (rc != MQRC_NONE) {
            qs_log("connection refused from %s: channel '%s' (reason %d)", qs_peer_text(s).c_str(), q.channel.c_str(),
                   static_cast<int>(rc));
            qs_reply_codes(s, MQCC_FAILED, rc);
            return QS_END_AFTER_REPLY;
        }
        rc = qs_tls_channel_check(s, q.channel);
        if (rc != MQRC_NONE) {
            qs_reply_codes(s, MQCC_FAILED, rc);
            return QS_END_AFTER_REPLY;
        }
    }
    // The user id a client connection runs as: the one it asserts, or the channel's MCAUSER
    // when set, then as the channel authentication records map it.
    std::string runAs = q.clientUser.substr(0, 12);
    int chlauth = s->tcp && qca_enabled(srv->store, srv->qmName);
    int forceAuth = 0;
    if (s->tcp) {
        std::string mca;
        if (qmobj_get_str(srv->store, MQOT_CHANNEL, q.channel, MQCACH_MCA_USER_ID, &mca) == 0 && !mca.empty())
            runAs = mca.substr(0, 12);
    }
    if (chlauth) {
        QcaVerdict v;
        qca_map(srv->store, q.channel, s->peerAddress, q.clientUser.substr(0, 12), runAs, &v);
        if (v.reason != MQRC_NONE) {
            qs_log("connection refused from %s on channel '%s' for user '%s': %s has USERSRC(NOACCESS)",
                   qs_peer_text(s).c_str(), q.channel.c_str(), q.clientUser.substr(0, 12).c_str(), v.rule.c_str());
            qs_reply_codes(s, MQCC_FAILED, v.reason);
            return QS_END_AFTER_REPLY;
        }
        if (v.warned)
            qs_log("connection from %s on channel '%s' for user '%s' would be refused by %s (WARN(YES))",
                   qs_peer_text(s).c_str(), q.channel.c_str(), q.clientUser.substr(0, 12).c_str(), v.rule.c_str());
        runAs = v.user;
        forceAuth = v.checkClient == MQCHK_REQUIRED ||
                    (v.checkClient == MQCHK_REQUIRED_ADMIN && qca_privileged(runAs));
    }
    std::string adopted;
    MQLONG arc = qs_authenticate(s, q, forceAuth, &adopted);
    if (arc != MQRC_NONE) {
        if (srv->mgr) {
            int presented = q.authType == MQCSP_AUTH_USER_ID_AND_PWD;
            std::string user = presented ? q.cspUser : s->tcp ? q.clientUser : qs_user_name(s->peerUid);
            qe_auth_connect_event(srv->mgr, user, presented ? q.cspUser.substr(0, 1024) : std::string(),
                                  q.applName, s->tcp ? s->peerAddress : std::string(), s->tcp ? q.channel : std::string());
        }
        // IBM's failure delay: a guess costs the guesser time, not the queue manager work.
        if (!qs_limits_failure_delay(s))
            return QS_REFUSED;
        qs_reply_codes(s, MQCC_FAILED, arc);
        return QS_END_AFTER_REPLY;
    }
    if (chlauth) {
        // Blocked users are checked against the user id the connection would run as.
        std::string rule;
        const std::string& finalUser = adopted.empty() ? runAs : adopted;
        if (qca_user_blocked(srv->store, q.channel, finalUser, &rule)) {
            qs_log("connection refused from %s on channel '%s': user '%s' is blocked by %s", qs_peer_text(s).c_str(),
                   q.channel.c_str(), finalUser.c_str(), rule.c_str());
            qs_reply_codes(s, MQCC_FAILED, MQRC_NOT_AUTHORIZED);
            return QS_END_AFTER_REPLY;
        }
        if (!rule.empty())
            qs_log("connection from %s on channel '%s': user '%s' would be blocked by %s (WARN(YES))",
                   qs_peer_text(s).c_str(), q.channel.c_str(), finalUser.c_str(), rule.c_str());
    }
    if (s->tcp) {
        QmObject chl;
        MQLONG maxInst = 999999999, maxInstC = 999999999;
        if (qmobj_find(srv->store, MQOT_CHANNEL, q.channel, &chl) == 0) {
            auto a = chl.ints.find(MQIACH_MAX_INSTANCES);
            if (a != chl.ints.end()) maxInst = a->second;
            auto b = chl.ints.find(MQIACH_MAX_INSTS_PER_CLIENT);
            if (b != chl.ints.end()) maxInstC = b->second;
        }
        std::lock_guard<std::mutex> lock(srv->lock);
        MQLONG irc = qs_limits_admit_instance(srv, s, q.channel, maxInst, maxInstC);
        if (irc != MQRC_NONE) {
            qs_reply_codes(s, MQCC_FAILED, irc);
            return QS_END_AFTER_REPLY;
        }
        // Counted as an instance from here on, so that concurrent connects see each other.
        s->channel = q.channel;
    }
    QeConnInfo info;
    info.applName = q.applName;
    if (!adopted.empty()) {
        info.userId = adopted;
        info.authenticated = 1;
    }
    else if (s->tcp)
        info.userId = runAs;
    else
        info.userId = qs_user_name(s->peerUid);
    info.pid = q.pid != 0 || s->tcp ? q.pid : static_cast<MQLONG>(s->peerPid);
    info.tid = q.tid;
    info.connectOptions = q.options;
    if (s->tcp) {
        info.channel = q.channel;
        info.connName = s->peerAddress;
    }
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    QeConn* conn = qe_connect(srv->mgr, info, &cc, &rc);
    if (conn == nullptr) {
        std::lock_guard<std::mutex> lock(srv->lock);
        s->channel.clear();
        qs_reply_codes(s, MQCC_FAILED, rc != MQRC_NONE ? rc : MQRC_UNEXPECTED_ERROR);
        return QS_END_AFTER_REPLY;
    }
    {
        std::lock_guard<std::mutex> lock(s->connLock);
        s->conn = conn;
    }
    // Connected: the limits of a stranger no longer apply.
    s->in.maxPayload = WIRE_MAX_PAYLOAD;
    if (s->tcp)
        s->maxMsgLength = qs_negotiated_max_msg_length(srv, q.channel, q.maxMsgLength);
    qs_session_set_timeout(s->fd, 0);
    if (s->tls != nullptr)
        wire_tls_set_timeout(s->tls, 0);
    s->eventKey = qs_random_key();
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        srv->mqiSessions++;
        if (s->tcp)
            s->channel = q.channel;
        s->connectedAt = time(nullptr);
    }
    if (s->tcp)
        qs_log("connection %lld started: client %s port %d on channel '%s', pid %d, application '%s', user '%s'",
               static_cast<long long>(s->id), s->peerAddress.c_str(), s->peerPort, q.channel.c_str(),
               static_cast<int>(info.pid), q.applName.c_str(), info.userId.c_str());
    else
        qs_log("connection %lld started: pid %d, application '%s', user '%s'", static_cast<long long>(s->id),
               static_cast<int>(info.pid), q.applName.c_str(), info.userId.c_str());
    qs_reply_connected(s, cc, rc);
    return QS_CONTINUE;
}

int qs_handle_disc(QsSession* s, WireReader* r)
{
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    qs_session_disconnect(s, 1);
    qs_log("connection %lld ended: disconnected", static_cast<long long>(s->id));
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    return QS_END_AFTER_REPLY;
}

int qs_handle_events(QsSession* s, WireReader* r)
{
    int64_t target = 0, key = 0;
    wire_get_i64(r, &target);
    wire_get_i64(r, &key);
    if (!wire_reader_done(r) || s->conn != nullptr)
        return QS_PROTOCOL_ERROR;
    QsServer* srv = s->server;
    std::shared_ptr<QsSession> self;
    std::shared_ptr<QsSession> owner;
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        for (const std::shared_ptr<QsSession>& x : srv->sessions) {
            if (x.get() == s)
                self = x;
            if (x->id == target && x->conn != nullptr && !x->isEventChannel)
                owner = x;
        }
        // Only the process that owns the connection may listen to its events: it shows the
        // key the connection was given (a random 64-bit value, compared as one machine word,
        // and a wrong one ends the stream).
        if (owner && self && owner->eventKey == key && owner->tcp == s->tcp && !owner->events) {
            owner->events = self;
            s->isEventChannel = 1;
        }
    }
    if (!s->isEventChannel) {
        // One try per stream: a wrong key ends it.
        qs_log("session %lld: event channel refused for connection %lld from %s", static_cast<long long>(s->id),
               static_cast<long long>(target), qs_peer_text(s).c_str());
        qs_reply_codes(s, MQCC_FAILED, MQRC_HCONN_ERROR);
        return QS_END_AFTER_REPLY;
    }
    qs_session_set_timeout(s->fd, 0);
    if (s->tls != nullptr)
        wire_tls_set_timeout(s->tls, 0);
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    // A controlled stop that began before the channel existed is reported at once.
    if (srv->state.load() == QS_QUIESCING) {
        wire_finish(&s->out);
        std::lock_guard<std::mutex> lock(s->writeLock);
        qs_session_write(s, std::span<const uint8_t>(s->out.buf.data(), s->out.buf.size()));
        wire_begin(&s->out, WIRE_EVENT, 0);
        qs_reply_codes(s, MQCC_WARNING, MQRC_Q_MGR_QUIESCING);
    }
    return QS_CONTINUE;
}

int qs_handle_cmit(QsSession* s, WireReader* r)
{
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    qe_cmit(s->conn, &cc, &rc);
    qs_reply_codes(s, cc, rc);
    return QS_CONTINUE;
}

int qs_handle_back(QsSession* s, WireReader* r)
{
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    qe_back(s->conn, &cc, &rc);
    qs_reply_codes(s, cc, rc);
    return QS_CONTINUE;
}
