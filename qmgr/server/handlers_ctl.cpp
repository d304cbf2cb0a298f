// Handlers of qmgrctl's administrative requests: ping, MQSC scripts and command server control.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/requests.h"

// Each handler here parses its whole request and returns QS_PROTOCOL_ERROR, before acting, if
// wire_reader_done fails. A reply starts with the completion and reason codes, and results follow
// in a fixed order. Every answered request returns QS_END_AFTER_REPLY, so a session carries one
// such request.
int qs_handle_ping(QsSession* s, WireReader* r)
{
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    return QS_END_AFTER_REPLY;
}

int qs_handle_mqsc(QsSession* s, WireReader* r)
{
    std::string script;
    wire_get_string(r, &script, WIRE_MAX_DATA);
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    QsServer* srv = s->server;
    std::string out;
    int failed = 0;
    {
        // Held for the whole script, so scripts run through this handler cannot interleave;
        // logging and the reply happen after its release.
        std::lock_guard<std::mutex> lock(srv->mqscLock);
        QcOrigin origin;
        origin.mgr = srv->mgr;
        origin.reason = MQRC_COMMAND_MQSC;
        origin.origin = MQEVO_CONSOLE;
        MqscSession ms;
        ms.origin = &origin;
        ms.store = srv->store;
        ms.runtime = &srv->runtime;
        ms.services = srv->services.get();
        ms.qmName = srv->qmName;
        mqsc_run_script(&ms, script, &out, &failed);
    }
    qs_log("MQSC script run: %d command(s) failed", failed);
    // MQCC_OK even if commands failed: with two failures the reply is MQCC_OK, then 2, then the
    // output text.
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    wire_put_i32(&s->out, failed);
    wire_put_string(&s->out, out);
    return QS_END_AFTER_REPLY;
}

int qs_handle_cmdserver(QsSession* s, WireReader* r)
{
    int32_t action = -1;
    wire_get_i32(r, &action);
    if (!wire_reader_done(r) || action < 0 || action > 2)
        return QS_PROTOCOL_ERROR;
    QsServer* srv = s->server;
    MQLONG rc = MQRC_NONE;
    // Action 0 matches neither branch, so it changes nothing and just reports the status.
    if (action == 1)
        rc = srv->state.load() == QS_RUNNING ? qs_cmdserver_start(srv) : MQRC_Q_MGR_QUIESCING;
    else if (action == 2)
        rc = qs_cmdserver_stop(srv);
    qs_reply_codes(s, rc == MQRC_NONE ? MQCC_OK : MQCC_FAILED, rc);
    wire_put_i32(&s->out, qs_cmdserver_status(srv));
    return QS_END_AFTER_REPLY;
}
