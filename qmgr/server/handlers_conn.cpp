// Handlers of connection requests: connect, disconnect, the event channel, commit and back out.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/requests.h"

#include <pwd.h>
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

int qs_handle_conn(QsSession* s, WireReader* r)
{
    std::string qmName, applName;
    int32_t options = 0, pid = 0, tid = 0;
    wire_get_string(r, &qmName, WIRE_MAX_NAME);
    wire_get_i32(r, &options);
    wire_get_string(r, &applName, WIRE_MAX_NAME);
    wire_get_i32(r, &pid);
    wire_get_i32(r, &tid);
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    QsServer* srv = s->server;
    if (s->conn != nullptr) {
        qs_reply_codes(s, MQCC_WARNING, MQRC_ALREADY_CONNECTED);
        wire_put_i64(&s->out, s->id);
        wire_put_string(&s->out, srv->qmName);
        return QS_CONTINUE;
    }
    if (!qmName.empty() && qmName != srv->qmName) {
        qs_reply_codes(s, MQCC_FAILED, MQRC_Q_MGR_NAME_ERROR);
        return QS_CONTINUE;
    }
    if (srv->state.load() != QS_RUNNING) {
        qs_reply_codes(s, MQCC_FAILED, srv->state.load() == QS_QUIESCING ? MQRC_Q_MGR_QUIESCING : MQRC_Q_MGR_STOPPING);
        return QS_CONTINUE;
    }
    QeConnInfo info;
    info.applName = applName;
    info.userId = qs_user_name(s->peerUid);
    info.pid = pid != 0 ? pid : static_cast<MQLONG>(s->peerPid);
    info.tid = tid;
    info.connectOptions = options;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    QeConn* conn = qe_connect(srv->mgr, info, &cc, &rc);
    if (conn == nullptr) {
        qs_reply_codes(s, MQCC_FAILED, rc != MQRC_NONE ? rc : MQRC_UNEXPECTED_ERROR);
        return QS_CONTINUE;
    }
    {
        std::lock_guard<std::mutex> lock(s->connLock);
        s->conn = conn;
    }
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        srv->mqiSessions++;
    }
    qs_log("connection %lld started: pid %d, application '%s', user '%s'", static_cast<long long>(s->id),
           static_cast<int>(info.pid), applName.c_str(), info.userId.c_str());
    qs_reply_codes(s, cc, rc);
    wire_put_i64(&s->out, s->id);
    wire_put_string(&s->out, srv->qmName);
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
    int64_t target = 0;
    wire_get_i64(r, &target);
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
        // Only the process that owns the connection may listen to its events.
        if (owner && self && owner->peerUid == s->peerUid && !owner->events) {
            owner->events = self;
            s->isEventChannel = 1;
        }
    }
    if (!s->isEventChannel) {
        qs_reply_codes(s, MQCC_FAILED, MQRC_HCONN_ERROR);
        return QS_CONTINUE;
    }
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    // A controlled stop that began before the channel existed is reported at once.
    if (srv->state.load() == QS_QUIESCING) {
        wire_finish(&s->out);
        std::lock_guard<std::mutex> lock(s->writeLock);
        wire_write_all(s->fd, std::span<const uint8_t>(s->out.buf.data(), s->out.buf.size()));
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
