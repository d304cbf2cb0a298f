// The command server: a thread of qmgrd that gets PCF requests from SYSTEM.ADMIN.COMMAND.QUEUE,
// runs them through the command core and puts the responses to each request's reply queue, as
// IBM MQ's command server does on distributed platforms.
//
// Requests: Format MQADMIN, an MQCFH of type MQCFT_COMMAND or MQCFT_COMMAND_XR, integers in
// the byte order the descriptor's Encoding says. A request that cannot be decoded gets one
// error response with IBM's reason (MQRCCF_CFH_*, MQRCCF_STRUCTURE_TYPE_ERROR, ...), never
// more: the server goes on with the next request.
//
// Responses: one message per object reported, MsgType MQMT_REPLY, Format MQADMIN, in the
// machine's encoding, character attributes blank-padded to their MQ field lengths; MsgSeqNumber counts them from 1 and the last has MQCFC_LAST. CorrelId is
// the request's MsgId (MQRO_PASS_CORREL_ID: its CorrelId); MsgId is new (MQRO_PASS_MSG_ID: the
// request's). Priority and persistence are the request's; expiry too with
// MQRO_PASS_DISCARD_AND_EXPIRY. A response that cannot be put to the reply queue goes to the
// dead-letter queue behind an MQDLH, or is discarded with MQRO_DISCARD_MSG or when there is no
// dead-letter queue; either way it is logged. A request without a reply queue is run and its
// responses are discarded. For MQCFT_COMMAND_XR the responses are MQCFT_XR_ITEM (objects) or
// MQCFT_XR_MSG (failures) followed by one MQCFT_XR_SUMMARY with the command's outcome.
//
// Stopping: the stop flag is set and the connection's waits are cancelled, which ends the
// current get at once; the thread then closes its connection. The request being served when
// the stop came is finished first.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <cmqcfc.h>

#include <cstring>

namespace {

constexpr MQLONG QS_CMD_BUFFER = 4 * 1024 * 1024;  // the largest request read whole
const char QS_CMD_QUEUE[] = "SYSTEM.ADMIN.COMMAND.QUEUE";

void fix(char* dst, size_t n, const std::string& s)
{
    memset(dst, ' ', n);
    memcpy(dst, s.data(), s.size() < n ? s.size() : n);
}

std::string text(const char* src, size_t n)
{
    size_t len = strnlen(src, n);
    while (len > 0 && src[len - 1] == ' ') len--;
    return std::string(src, len);
}

// Puts one response. On failure to reach the reply queue, dead-letters or discards it.
void put_response(QsServer* srv, QeConn* conn, const MQMD& req, std::span<const uint8_t> body)
{
    std::string replyQ = text(req.ReplyToQ, sizeof req.ReplyToQ);
    if (replyQ.empty())
        return;
    MQMD md = {MQMD_DEFAULT};
    md.MsgType = MQMT_REPLY;
    memcpy(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
    md.Encoding = MQENC_NATIVE;
    md.CodedCharSetId = 1208;
    md.Priority = req.Priority;
    md.Persistence = req.Persistence;
    md.Feedback = MQFB_NONE;
    if (req.Report & MQRO_PASS_DISCARD_AND_EXPIRY) {
        md.Expiry = req.Expiry;
        md.Report = req.Report & MQRO_DISCARD_MSG;
    }
    memcpy(md.CorrelId, (req.Report & MQRO_PASS_CORREL_ID) ? req.CorrelId : req.MsgId, sizeof md.CorrelId);
    if (req.Report & MQRO_PASS_MSG_ID)
        memcpy(md.MsgId, req.MsgId, sizeof md.MsgId);
    MQOD od = {MQOD_DEFAULT};
    fix(od.ObjectName, sizeof od.ObjectName, replyQ);
    memcpy(od.ObjectQMgrName, req.ReplyToQMgr, sizeof od.ObjectQMgrName);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_FAIL_IF_QUIESCING | ((req.Report & MQRO_PASS_MSG_ID) ? 0 : MQPMO_NEW_MSG_ID);
    MQLONG cc = 0, rc = 0;
    qe_put1(conn, &od, nullptr, &md, &pmo, body, nullptr, nullptr, nullptr, &cc, &rc);
    if (cc != MQCC_FAILED)
        return;
    std::string dlq;
    qmobj_get_str(srv->store, MQOT_Q_MGR, srv->qmName, MQCA_DEAD_LETTER_Q_NAME, &dlq);
    if ((req.Report & MQRO_DISCARD_MSG) || dlq.empty()) {
        qs_log("command server: response for %s discarded (reason %d)", replyQ.c_str(), static_cast<int>(rc));
        return;
    }
    MQDLH dlh = {MQDLH_DEFAULT};
    dlh.Reason = rc;
    memcpy(dlh.DestQName, od.ObjectName, sizeof dlh.DestQName);
    memcpy(dlh.DestQMgrName, req.ReplyToQMgr, sizeof dlh.DestQMgrName);
    dlh.Encoding = md.Encoding;
    dlh.CodedCharSetId = md.CodedCharSetId;
    memcpy(dlh.Format, md.Format, sizeof dlh.Format);
    dlh.PutApplType = MQAT_QMGR;
    fix(dlh.PutApplName, sizeof dlh.PutApplName, "qmgrd command server");
    std::vector<uint8_t> dead(sizeof dlh + body.size());
    memcpy(dead.data(), &dlh, sizeof dlh);
    if (!body.empty())
        memcpy(dead.data() + sizeof dlh, body.data(), body.size());
    memcpy(md.Format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH);
    MQOD dod = {MQOD_DEFAULT};
    fix(dod.ObjectName, sizeof dod.ObjectName, dlq);
    MQPMO dpmo = {MQPMO_DEFAULT};
    dpmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_FAIL_IF_QUIESCING | MQPMO_NEW_MSG_ID;
    MQLONG dcc = 0, drc = 0;
    qe_put1(conn, &dod, nullptr, &md, &dpmo, dead, nullptr, nullptr, nullptr, &dcc, &drc);
    if (dcc == MQCC_FAILED)
        qs_log("command server: response for %s lost: reply queue reason %d, dead-letter queue reason %d",
               replyQ.c_str(), static_cast<int>(rc), static_cast<int>(drc));
    else
        qs_log("command server: response for %s put to the dead-letter queue (reason %d)", replyQ.c_str(),
               static_cast<int>(rc));
}

// Builds and puts the responses of one request.
void respond(QsServer* srv, QeConn* conn, const MQMD& req, const MQCFH& reqHdr, const QcResult& res)
{
    int xr = reqHdr.Type == MQCFT_COMMAND_XR;
    size_t n = res.objects.size() + (xr ? 1 : 0);
    std::vector<uint8_t> body;
    for (size_t i = 0; i < n; i++) {
        PcfMessage m;
        m.hdr = MQCFH{MQCFH_DEFAULT};
        m.hdr.Version = MQCFH_VERSION_1;
        m.hdr.Command = reqHdr.Command;
        m.hdr.MsgSeqNumber = static_cast<MQLONG>(i + 1);
        m.hdr.Control = i + 1 == n ? MQCFC_LAST : MQCFC_NOT_LAST;
        if (i < res.objects.size()) {
            const QcObject& o = res.objects[i];
            m.hdr.Type = !xr ? MQCFT_RESPONSE : o.cc == MQCC_OK ? MQCFT_XR_ITEM : MQCFT_XR_MSG;
            if (o.command)
                m.hdr.Command = o.command;
            m.hdr.CompCode = o.cc;
            m.hdr.Reason = o.reason;
            m.params = o.params;
            qc_pad_strings(&m.params);
        } else {
            m.hdr.Type = MQCFT_XR_SUMMARY;
            m.hdr.CompCode = res.reason == MQRC_NONE ? MQCC_OK : MQCC_FAILED;
            m.hdr.Reason = res.reason;
        }
        body.clear();
        pcf_encode(m, &body);
        put_response(srv, conn, req, body);
    }
}

// One error response for a request the command core never saw.
void respond_error(QsServer* srv, QeConn* conn, const MQMD& req, const MQCFH& reqHdr, MQLONG reason, MQLONG param)
{
    QcResult res;
    res.reason = reason;
    QcObject o;
    o.cc = MQCC_FAILED;
    o.reason = reason;
    if (param)
        o.params.push_back(pcf_int(MQIACF_PARAMETER_ID, param));
    res.objects.push_back(std::move(o));
    MQCFH h = reqHdr;
    if (h.Type != MQCFT_COMMAND_XR)
        h.Type = MQCFT_COMMAND;
    respond(srv, conn, req, h, res);
}

void serve(QsServer* srv, QeConn* conn, const MQMD& md, std::span<const uint8_t> data, MQLONG getReason)
{
    MQCFH none = {MQCFH_DEFAULT};
    if (getReason == MQRC_TRUNCATED_MSG_ACCEPTED) {
        qs_log("command server: request longer than %d bytes refused", static_cast<int>(QS_CMD_BUFFER));
        respond_error(srv, conn, md, none, MQRCCF_MSG_LENGTH_ERROR, 0);
        return;
    }
    if (memcmp(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH) != 0) {
        respond_error(srv, conn, md, none, MQRCCF_MD_FORMAT_ERROR, 0);
        return;
    }
    PcfMessage req;
    PcfError err;
    if (pcf_decode(data, md.Encoding, &req, &err)) {
        qs_log("command server: malformed request (reason %d, parameter %d)", static_cast<int>(err.reason),
               static_cast<int>(err.parameter));
        MQCFH h = data.size() >= MQCFH_STRUC_LENGTH ? req.hdr : none;
        if (err.reason == MQRCCF_CFH_TYPE_ERROR)
            h.Type = MQCFT_COMMAND;
        respond_error(srv, conn, md, h, err.reason, err.parameter);
        return;
    }
    if (req.hdr.Control != MQCFC_LAST || req.hdr.MsgSeqNumber != 1) {
        // A command is one message: a sequence of request messages is not a command.
        respond_error(srv, conn, md, req.hdr, req.hdr.Control != MQCFC_LAST ? MQRCCF_CFH_CONTROL_ERROR
                                                                            : MQRCCF_CFH_MSG_SEQ_NUMBER_ERR, 0);
        return;
    }
    if (!qc_known_command(req.hdr.Command)) {
        respond_error(srv, conn, md, req.hdr, MQRCCF_CFH_COMMAND_ERROR, 0);
        return;
    }
    QcCommand cmd;
    cmd.command = req.hdr.Command;
    cmd.params = std::move(req.params);
    QcOrigin origin;
    origin.mgr = srv->mgr;
    origin.reason = MQRC_COMMAND_PCF;
    origin.origin = MQEVO_MSG;
    origin.md = &md;
    QcEnv env;
    env.origin = &origin;
    env.store = srv->store;
    env.qmName = srv->qmName;
    env.mgr = srv->mgr;
    env.runtime = &srv->runtime;
    env.services = srv->services.get();
    QcResult res;
    {
        // A command checks and then changes: MQSC scripts of qmgrctl do not run in between.
        std::lock_guard<std::mutex> lock(srv->mqscLock);
        qc_execute(&env, cmd, &res);
    }
    respond(srv, conn, md, req.hdr, res);
}

void run(QsServer* srv, QeConn* conn, MQHOBJ hobj)
{
    QsCmdServer* cs = &srv->cmdserver;
    std::vector<uint8_t> data;
    while (!cs->stopRequested.load()) {
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.MatchOptions = MQMO_NONE;
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | MQGMO_ACCEPT_TRUNCATED_MSG;
        gmo.WaitInterval = MQWI_UNLIMITED;
        MQLONG len = 0, cc = 0, rc = 0;
        data.clear();
        qe_get(conn, hobj, &md, &gmo, QS_CMD_BUFFER, &data, &len, nullptr, &cc, &rc);
        if (cc == MQCC_FAILED) {
            if (rc == MQRC_NO_MSG_AVAILABLE)
                continue;
            if (!cs->stopRequested.load())
                qs_log("command server: get from %s ended (reason %d)", QS_CMD_QUEUE, static_cast<int>(rc));
            return;
        }
        cs->requests++;
        try {
            serve(srv, conn, md, data, rc);
        } catch (const std::bad_alloc&) {
            qs_log("command server: out of memory serving a request");
        }
    }
}

void thread_main(QsServer* srv, QeConn* conn, MQHOBJ hobj)
{
    run(srv, conn, hobj);
    // Closed at once, so that nobody takes the queue for served while the connection waits for
    // qs_cmdserver_stop (or a new start) to end it.
    MQLONG cc = 0, rc = 0;
    qe_close(conn, &hobj, MQCO_NONE, &cc, &rc);
    srv->cmdserver.status = MQSVC_STATUS_STOPPING;
}

}  // namespace

MQLONG qs_cmdserver_start(QsServer* srv)
{
    QsCmdServer* cs = &srv->cmdserver;
    std::lock_guard<std::mutex> lock(cs->mu);
    if (cs->conn != nullptr) {
        // A thread that ended by itself (the queue manager quiescing) is cleaned up first.
        if (cs->status.load() != MQSVC_STATUS_STOPPING)
            return MQRCCF_SERVICE_RUNNING;
        cs->thread.join();
        qe_disconnect(cs->conn, 1);
        cs->conn = nullptr;
    }
    cs->status = MQSVC_STATUS_STARTING;
    QeConnInfo info;
    info.applName = "qmgrd command server";
    info.applType = MQAT_QMGR;
    info.pid = static_cast<MQLONG>(getpid());
    MQLONG cc = 0, rc = 0;
    QeConn* conn = qe_connect(srv->mgr, info, &cc, &rc);
    if (conn == nullptr) {
        cs->status = MQSVC_STATUS_STOPPED;
        return rc;
    }
    MQOD od = {MQOD_DEFAULT};
    fix(od.ObjectName, sizeof od.ObjectName, QS_CMD_QUEUE);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    qe_open(conn, &od, MQOO_INPUT_SHARED | MQOO_FAIL_IF_QUIESCING, nullptr, nullptr, &hobj, &cc, &rc);
    if (cc == MQCC_FAILED) {
        qe_disconnect(conn, 0);
        cs->status = MQSVC_STATUS_STOPPED;
        qs_log("command server not started: %s cannot be opened (reason %d)", QS_CMD_QUEUE, static_cast<int>(rc));
        return rc;
    }
    cs->stopRequested = 0;
    cs->conn = conn;
    // The queue is open for input: from here on requests are served (they wait on the queue
    // until the thread gets them), so the server counts as running before its thread starts.
    cs->status = MQSVC_STATUS_RUNNING;
    try {
        cs->thread = std::thread(thread_main, srv, conn, hobj);
    } catch (const std::system_error&) {
        cs->conn = nullptr;
        qe_disconnect(conn, 0);
        cs->status = MQSVC_STATUS_STOPPED;
        return MQRC_RESOURCE_PROBLEM;
    }
    qs_log("command server started");
    return MQRC_NONE;
}

MQLONG qs_cmdserver_stop(QsServer* srv)
{
    QsCmdServer* cs = &srv->cmdserver;
    std::lock_guard<std::mutex> lock(cs->mu);
    if (cs->conn == nullptr)
        return MQRCCF_SERVICE_STOPPED;
    int wasRunning = cs->status.load() == MQSVC_STATUS_RUNNING;
    cs->status = MQSVC_STATUS_STOPPING;
    cs->stopRequested = 1;
    qe_cancel_waits(cs->conn);
    cs->thread.join();
    qe_disconnect(cs->conn, 1);
    cs->conn = nullptr;
    cs->status = MQSVC_STATUS_STOPPED;
    if (wasRunning)
        qs_log("command server stopped");
    return wasRunning ? MQRC_NONE : MQRCCF_SERVICE_STOPPED;
}

MQLONG qs_cmdserver_status(QsServer* srv)
{
    MQLONG s = srv->cmdserver.status.load();
    // A thread that ended by itself (quiescing) is not running any more.
    return s == MQSVC_STATUS_STOPPING && !srv->cmdserver.stopRequested.load() ? MQSVC_STATUS_STOPPED : s;
}
