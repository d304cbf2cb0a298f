// The receiving end of a message channel (RCVR, RQSTR): accepts the partner's bind on a TCP
// listener, puts each message to the queue its MQXQH names (retrying as MRRTY/MRTMR say, then
// the dead-letter queue), and commits each batch together with its own record of the last
// sequence number and LUWID, answering only once that commit is done.
#include "qmgr/server/log.h"
#include "qmgr/server/mca_internal.h"
#include "qmgr/wire/requests.h"

#include <cmqcfc.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Receiver {
    QsSession* session = nullptr;
    QsServer* srv = nullptr;
    std::shared_ptr<McaChannel> ch;
    std::string name;
    QmObject def;
    QeConn* conn = nullptr;
    MQHOBJ syncq = MQHO_NONE;
    McaSync sync;
    int64_t seqWrap = 999999999;
    int64_t seq = 0;           // last sequence number received in this batch
    MQLONG batchFailed = 0;    // a message of this batch could not be delivered anywhere
    int inBatch = 0;
    int putAutCtx = 0;         // PUTAUT(CTX): each message is put with its own user's authority
    WireWriter w;
};

// Turns a fixed-width, blank-padded MQ field into a string. Such a field need not hold a
// terminating null, hence strnlen; "Q1" followed by 46 blanks gives "Q1", and a field of blanks
// gives an empty string.
std::string field(const char* p, size_t n)
{
    std::string s(p, strnlen(p, n));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The plain answer to a commit, heartbeat or close: a frame of the same code holding just the
// reason. Its layout must stay what read_reply in the sender expects, the reason first.
int reply_rc(Receiver* rv, uint32_t code, int32_t rc)
{
    wire_begin(&rv->w, code, 1);
    wire_put_i32(&rv->w, rc);
    return mca_send(rv->session->fd, &rv->w, rv->ch.get());
}

// Puts an exception report in the batch's unit of work; one that cannot be put goes to the
// dead-letter queue (and one that cannot go there either is logged and dropped).
void send_report(Receiver* rv, QeReport* rep, const std::string& q, const std::string& qm, MQLONG reason)
{
    MQOD od = {MQOD_DEFAULT};
    mca_name_copy(od.ObjectName, MQ_Q_NAME_LENGTH, rep->q);
    mca_name_copy(od.ObjectQMgrName, MQ_Q_MGR_NAME_LENGTH, rep->qm);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SYNCPOINT | MQPMO_SET_ALL_CONTEXT;
    MQLONG cc = 0, rc = 0;
    qe_put1(rv->conn, &od, nullptr, &rep->md, &pmo, rep->data, nullptr, nullptr, nullptr, &cc, &rc);
    if (cc != MQCC_FAILED) {
        qs_log("channel %s: exception report (feedback %d) for the message for %s at %s sent to %s at %s",
               rv->name.c_str(), static_cast<int>(reason), q.c_str(), qm.c_str(), rep->q.c_str(),
               rep->qm.empty() ? rv->srv->qmName.c_str() : rep->qm.c_str());
        return;
    }
    MQLONG drc = mca_dead_letter(rv->srv, rv->conn, rc, rep->q, rep->qm, &rep->md, rep->data);
    qs_log("channel %s: exception report for the message for %s at %s not put to %s (reason %d): %s",
           rv->name.c_str(), q.c_str(), qm.c_str(), rep->q.c_str(), static_cast<int>(rc),
           drc == 0 ? "put on the dead-letter queue" : "dropped");
}

// Delivers one transmission-queue message in the batch's unit of work. Returns 0, or the
// reason when neither its target nor the dead-letter queue took it (the batch must fail).
MQLONG deliver(Receiver* rv, std::span<const uint8_t> msg)
{
    MQXQH xqh;
    if (msg.size() < sizeof xqh || memcmp(msg.data(), MQXQH_STRUC_ID, 4) != 0)
        return MQRC_FORMAT_ERROR;
    memcpy(&xqh, msg.data(), sizeof xqh);
    MQMD md = {MQMD_DEFAULT};
    memcpy(&md, &xqh.MsgDesc, sizeof(MQMD1));
    md.Version = MQMD_VERSION_1;
    std::span<const uint8_t> body = msg.subspan(sizeof xqh);
    std::string q = field(xqh.RemoteQName, MQ_Q_NAME_LENGTH);
    std::string qm = field(xqh.RemoteQMgrName, MQ_Q_MGR_NAME_LENGTH);
    MQLONG retries = mca_int(rv->def, MQIACH_MR_COUNT, 10);
    MQLONG interval = mca_int(rv->def, MQIACH_MR_INTERVAL, 1000);
    MQLONG cc = 0, rc = 0;
    for (MQLONG attempt = 0;; attempt++) {
        MQOD od = {MQOD_DEFAULT};
        mca_name_copy(od.ObjectName, MQ_Q_NAME_LENGTH, q.c_str());
        mca_name_copy(od.ObjectQMgrName, MQ_Q_MGR_NAME_LENGTH, qm.c_str());
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_SYNCPOINT | MQPMO_SET_ALL_CONTEXT;
        MQMD pmd = md;
        // PUTAUT(CTX): the put has the authority of the user the message's context names, and
        // only where the agent's own user has it too (IBM checks both); DEF: the agent's own.
        int own = qe_authenticated(rv->conn);
        if (rv->putAutCtx)
            qe_set_authenticated(rv->conn, own && field(md.UserIdentifier, MQ_USER_ID_LENGTH) == mca_owner_user());
        qe_put1(rv->conn, &od, nullptr, &pmd, &pmo, body, nullptr, nullptr, nullptr, &cc, &rc);
        qe_set_authenticated(rv->conn, own);
        if (cc != MQCC_FAILED)
            return 0;
        if (rc == MQRC_Q_MGR_STOPPING || rc == MQRC_Q_MGR_QUIESCING || rc == MQRC_CONNECTION_BROKEN)
            return rc;
        if (attempt >= retries)
            break;
        if (attempt == 0)
            qs_log("channel %s: message for %s at %s not put (reason %d): retrying up to %d times every %d ms",
                   rv->name.c_str(), q.c_str(), qm.c_str(), static_cast<int>(rc), static_cast<int>(retries),
                   static_cast<int>(interval));
        mca_set_state(rv->ch.get(), MQCHS_PAUSED, MQCHSSTATE_IN_MQPUT);
        int stop = mca_wait_stop(rv->ch.get(), interval);
        mca_set_state(rv->ch.get(), MQCHS_RUNNING, MQCHSSTATE_RECEIVING);
        // A partner that has gone away ends the wait: the batch is backed out, it sends again.
        struct pollfd p = {rv->session->fd, POLLRDHUP, 0};
        if (stop || (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))))
            return MQRC_CONNECTION_BROKEN;
    }
    // As IBM's receiving MCA does: an exception report when the message asks for one, then the
    // message itself is discarded when it asks for that, else it goes to the dead-letter queue.
    QeReport rep;
    if (qe_exception_report(rv->srv->mgr, &md, body, rc, &rep))
        send_report(rv, &rep, q, qm, rc);
    if (md.Report & MQRO_DISCARD_MSG) {
        qs_log("channel %s: message for %s at %s discarded (reason %d, MQRO_DISCARD_MSG)", rv->name.c_str(), q.c_str(),
               qm.c_str(), static_cast<int>(rc));
        return 0;
    }
    MQLONG drc = MQRC_UNKNOWN_OBJECT_NAME;
    if (mca_int(rv->def, MQIA_USE_DEAD_LETTER_Q, MQUSEDLQ_YES) != MQUSEDLQ_NO)
        drc = mca_dead_letter(rv->srv, rv->conn, rc, q, qm, &md, body);
    if (drc == 0) {
        qs_log("channel %s: message for %s at %s put on the dead-letter queue (reason %d)", rv->name.c_str(),
               q.c_str(), qm.c_str(), static_cast<int>(rc));
        return 0;
    }
    if (md.Persistence != MQPER_PERSISTENT && mca_int(rv->def, MQIACH_NPM_SPEED, MQNPMS_FAST) == MQNPMS_FAST) {
        // A fast non-persistent message may be lost, as it may be on a failure: it does not stop the channel.
        qs_log("channel %s: fast non-persistent message for %s at %s discarded (reason %d)", rv->name.c_str(),
               q.c_str(), qm.c_str(), static_cast<int>(rc));
        return 0;
    }
    qs_log("channel %s: message for %s at %s cannot be delivered (reason %d) and there is no dead-letter queue for "
           "it: the batch is backed out and the channel ends",
           rv->name.c_str(), q.c_str(), qm.c_str(), static_cast<int>(rc));
    return rc;
}

// The commit at the end of a batch: the messages and the record in one unit of work.
int32_t end_batch(Receiver* rv, int64_t lastSeq, std::span<const uint8_t> luwid)
{
    MQLONG cc = 0, rc = 0;
    if (rv->batchFailed != 0 || lastSeq != rv->seq) {
        qe_back(rv->conn, &cc, &rc);
        return rv->batchFailed != 0 ? rv->batchFailed : MQRC_UNEXPECTED_ERROR;
    }
    McaSync next = rv->sync;
    next.lastSeq = lastSeq;
    memcpy(next.lastLuwid, luwid.data(), MCA_LUWID_LENGTH);
    rc = mca_sync_write(rv->conn, rv->syncq, 'R', rv->name, next);
    if (rc != 0) {
        qe_back(rv->conn, &cc, &rc);
        return MQRC_BACKED_OUT;
    }
    qe_cmit(rv->conn, &cc, &rc);
    if (cc == MQCC_FAILED)
        return rc;
    rv->sync = next;
    std::lock_guard<std::mutex> lock(mca_table()->lock);
    McaStatus& st = rv->ch->st;
    st.batches++;
    st.curMsgs = 0;
    st.lastSeq = lastSeq;
    memcpy(st.lastLuwid, luwid.data(), MCA_LUWID_LENGTH);
    rv->ch->saved = st;
    rv->ch->hasSaved = 1;
    return 0;
}

// Checks the bind against this queue manager's definition. Returns 0 or the reason. The pairs
// IBM allows: a sender or a server binds to a receiver or a requester; over the conversation
// a requester opened (held non-null) only the server it asked, of the requester's own name.
int32_t check_bind(Receiver* rv, MQLONG senderType, const McaChannel* held)
{
    if (qmobj_find(rv->srv->store, MQOT_CHANNEL, rv->name, &rv->def) != 0)
        return MQRC_UNKNOWN_CHANNEL_NAME;
    MQLONG type = mca_int(rv->def, MQIACH_CHANNEL_TYPE, 0);
    if (held != nullptr)
        return senderType == MQCHT_SERVER && type == MQCHT_REQUESTER && held->st.name == rv->name
                   ? 0
                   : MQRC_CHANNEL_CONFIG_ERROR;
    int ok = (senderType == MQCHT_SENDER || senderType == MQCHT_SERVER) &&
             (type == MQCHT_RECEIVER || type == MQCHT_REQUESTER);
    return ok ? 0 : MQRC_CHANNEL_CONFIG_ERROR;
}

// Claims the table entry of this end; an older instance (its partner gone) is ended first.
int32_t claim(Receiver* rv)
{
    McaTable* t = mca_table();
    std::unique_lock<std::mutex> lock(t->lock);
    rv->ch = mca_entry(rv->name);
    if (rv->ch->stopped)
        return MQRC_CHANNEL_NOT_AVAILABLE;
    // An earlier instance may still sit in a read on a dead connection. shutdown makes that read
    // return while leaving the descriptor to its owner; that thread then reaches release, which
    // clears agentRunning and wakes this wait. wait_for gives up the lock meanwhile, without which
    // release could not run.
    if (rv->ch->agentRunning) {
        if (rv->ch->fd >= 0)
            shutdown(rv->ch->fd, SHUT_RDWR);
        if (!t->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !rv->ch->agentRunning; }))
            return MQRCCF_CHANNEL_IN_USE;
    }
    rv->ch->agentRunning = 1;
    rv->ch->stopReq = 0;
    // The counters start afresh for this run. saved is left alone, so the figures of the last
    // completed batch stay available.
    rv->ch->st = McaStatus();
    rv->ch->st.name = rv->name;
    rv->ch->st.type = mca_int(rv->def, MQIACH_CHANNEL_TYPE, MQCHT_RECEIVER);
    rv->ch->st.connName = rv->session->peerAddress;
    rv->ch->st.state = MQCHS_RUNNING;
    rv->ch->st.substate = MQCHSSTATE_RECEIVING;
    rv->ch->st.startedAt = time(nullptr);
    rv->ch->fd = rv->session->fd;
    return 0;
}

// The requester's own agent holds the entry already: the bind only makes it run.
void adopt(Receiver* rv, std::shared_ptr<McaChannel> held)
{
    std::lock_guard<std::mutex> lock(mca_table()->lock);
    rv->ch = std::move(held);
    rv->ch->st.state = MQCHS_RUNNING;
    rv->ch->st.substate = MQCHSSTATE_RECEIVING;
    rv->ch->st.startedAt = time(nullptr);
    rv->ch->fd = rv->session->fd;
    mca_table()->changed.notify_all();
}

void release(Receiver* rv)
{
    McaTable* t = mca_table();
    std::lock_guard<std::mutex> lock(t->lock);
    rv->ch->fd = -1;
    rv->ch->agentRunning = 0;
    rv->ch->stopReq = 0;
    rv->ch->st.stopRequested = 0;
    rv->ch->st.state = rv->ch->stopped ? MQCHS_STOPPED : MQCHS_INACTIVE;
    if (rv->ch->hasSaved)
        rv->ch->saved = rv->ch->st;  // saved at the end of the channel too
    t->changed.notify_all();
}

// Serves the channel's frames until the partner closes or the channel fails.
const char* serve(Receiver* rv, QsSession* s)
{
    for (;;) {
        uint32_t code = 0;
        WireReader r;
        if (mca_read(&s->in, &code, &r, rv->ch.get()) != 0)
            return "connection lost";
        if (code == WIRE_MCA_MSG) {
            int64_t seq = 0;
            std::span<const uint8_t> msg;
            if (wire_get_i64(&r, &seq) || wire_get_block(&r, &msg, WIRE_MAX_DATA + 4096) || !wire_reader_done(&r))
                return "malformed message frame";
            int64_t expect = rv->seq >= rv->seqWrap ? 1 : rv->seq + 1;
            if (seq != expect) {
                qs_log("channel %s: message sequence number error: received %lld, expected %lld", rv->name.c_str(),
                       static_cast<long long>(seq), static_cast<long long>(expect));
                return "sequence number error";
            }
            rv->seq = seq;
            rv->inBatch = 1;
            if (rv->batchFailed == 0) {
                MQLONG rc = deliver(rv, msg);
                if (rc == MQRC_CONNECTION_BROKEN || rc == MQRC_Q_MGR_STOPPING || rc == MQRC_Q_MGR_QUIESCING)
                    return "ended while retrying a message";
                if (rc != 0)
                    rv->batchFailed = rc;
            }
            std::lock_guard<std::mutex> lock(mca_table()->lock);
            rv->ch->st.msgs++;
            rv->ch->st.curMsgs++;
            rv->ch->st.curSeq = seq;
            time_t now = time(nullptr);
            struct tm tmv;
            localtime_r(&now, &tmv);
            char buf[16];
            strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
            rv->ch->st.lastMsgDate = buf;
            strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
            rv->ch->st.lastMsgTime = buf;
        } else if (code == WIRE_MCA_COMMIT) {
            int64_t lastSeq = 0;
            std::span<const uint8_t> luwid;
            if (wire_get_i64(&r, &lastSeq) || wire_get_block(&r, &luwid, MCA_LUWID_LENGTH) ||
                luwid.size() != MCA_LUWID_LENGTH || !wire_reader_done(&r))
                return "malformed commit frame";
            int32_t rc = end_batch(rv, lastSeq, luwid);
            rv->inBatch = 0;
            if (rc != 0) {
                rv->seq = rv->sync.lastSeq;
                (void)reply_rc(rv, WIRE_MCA_COMMIT, rc);
                return "batch backed out";
            }
            rv->batchFailed = 0;
            if (reply_rc(rv, WIRE_MCA_COMMIT, 0) != 0)
                return "connection lost";
        } else if (code == WIRE_MCA_HEARTBEAT) {
            if (!wire_reader_done(&r) || reply_rc(rv, WIRE_MCA_HEARTBEAT, 0) != 0)
                return "connection lost";
        } else if (code == WIRE_MCA_PING) {
            std::span<const uint8_t> data;
            if (wire_get_block(&r, &data, MCA_MAX_PING_DATA) || !wire_reader_done(&r))
                return "malformed ping frame";
            wire_begin(&rv->w, WIRE_MCA_PING, 1);
            wire_put_i32(&rv->w, 0);
            wire_put_block(&rv->w, data.data(), data.size());
            if (mca_send(s->fd, &rv->w, rv->ch.get()) != 0)
                return "connection lost";
        } else if (code == WIRE_MCA_CLOSE) {
            (void)reply_rc(rv, WIRE_MCA_CLOSE, 0);
            return nullptr;
        } else {
            return "unexpected frame";
        }
    }
}

// Serves a bind and then the channel over s. held: the entry of the requester whose
// conversation this is (null on a listener's session). *why says how the channel ended.
int bind_and_serve(QsSession* s, WireReader* r, std::shared_ptr<McaChannel> held, const char** why)
{
    *why = "bind refused";
    if (!s->tcp || s->conn != nullptr)
        return QS_PROTOCOL_ERROR;
    Receiver rv;
    rv.session = s;
    rv.srv = s->server;
    int32_t senderType = 0, batch = 0, maxMsgL = 0, flags = 0;
    int64_t senderSeq = 0;
    std::string senderQm;
    if (wire_get_string(r, &rv.name, MQ_CHANNEL_NAME_LENGTH) || wire_get_i32(r, &senderType) ||
        wire_get_string(r, &senderQm, MQ_Q_MGR_NAME_LENGTH) || wire_get_i32(r, &batch) || wire_get_i32(r, &maxMsgL) ||
        wire_get_i32(r, &flags) || wire_get_i64(r, &senderSeq) || !wire_reader_done(r) || rv.name.empty() ||
        batch < 1 || maxMsgL < 0 || senderSeq < 0)
        return QS_PROTOCOL_ERROR;
    int32_t rc = check_bind(&rv, senderType, held.get());
    if (rc != 0) {
        qs_log("channel %s: bind from %s (queue manager %s) refused: %s", rv.name.c_str(), s->peerAddress.c_str(),
               senderQm.c_str(),
               rc == MQRC_UNKNOWN_CHANNEL_NAME ? "no such channel here" : "not a receiving channel here");
        wire_put_i32(&s->out, rc);
        return QS_END_AFTER_REPLY;
    }
    std::string err;
    rc = mca_secure_session(s, rv.def, &err);
    if (rc != 0) {
        qs_log("channel %s: bind from %s (queue manager %s) refused: %s", rv.name.c_str(), s->peerAddress.c_str(),
               senderQm.c_str(), err.c_str());
        wire_put_i32(&s->out, rc);
        return QS_END_AFTER_REPLY;
    }
    // The channel authentication records decide whether this partner may bind and as whom the
    // agent puts. Over a requester's own conversation (held) this end called out: the records
    // that guard it are the partner's, applied to the request.
    std::string mcaUser = mca_str(rv.def, MQCACH_MCA_USER_ID);
    if (held == nullptr) {
        rc = mca_chlauth_check(s, rv.name, rv.def, senderQm, &mcaUser);
        if (rc != 0) {
            wire_put_i32(&s->out, rc);
            return QS_END_AFTER_REPLY;
        }
    }
    int ping = (flags & MCA_BIND_PING) != 0;
    {
        // A bound channel is no longer held to the connect deadline of client sessions.
        std::lock_guard<std::mutex> lock(rv.srv->lock);
        s->isChannelAgent = 1;
    }
    MQLONG cc = 0, orc = 0;
    if (!ping && held != nullptr) {
        adopt(&rv, held);
    } else if (!ping) {
        rc = claim(&rv);
        if (rc != 0) {
            qs_log("channel %s: bind from %s refused: %s", rv.name.c_str(), s->peerAddress.c_str(),
                   rc == MQRC_CHANNEL_NOT_AVAILABLE ? "the channel is stopped" : "the channel is in use");
            wire_put_i32(&s->out, rc);
            return QS_END_AFTER_REPLY;
        }
    } else {
        std::lock_guard<std::mutex> lock(mca_table()->lock);
        rv.ch = std::make_shared<McaChannel>();  // a ping is counted nowhere
    }
    // Puts are made with the authority of the channel's MCAUSER (or the one a record mapped)
    // when there is one.
    rv.conn = mca_connect_as(rv.srv, rv.name, mcaUser, &orc);
    if (rv.conn != nullptr)
        orc = mca_syncq_open(rv.srv, rv.conn, &rv.syncq);
    if (orc == 0)
        orc = mca_sync_read(rv.conn, rv.syncq, 'R', rv.name, &rv.sync);
    if (orc == 0 && (flags & MCA_BIND_RESET) && !ping) {
        rv.sync.lastSeq = senderSeq;
        orc = mca_sync_write(rv.conn, rv.syncq, 'R', rv.name, rv.sync);
        if (orc == 0) {
            qe_cmit(rv.conn, &cc, &orc);
            if (cc != MQCC_FAILED) {
                orc = 0;
                qs_log("channel %s: sequence number reset to %lld by the partner", rv.name.c_str(),
                       static_cast<long long>(senderSeq));
            }
        }
    }
    if (orc != 0) {
        qs_log("channel %s: cannot serve a bind: reason %d", rv.name.c_str(), static_cast<int>(orc));
        if (rv.conn != nullptr)
            qe_disconnect(rv.conn, 0);
        if (!ping && held == nullptr)
            release(&rv);
        wire_put_i32(&s->out, MQRC_RESOURCE_PROBLEM);
        return QS_END_AFTER_REPLY;
    }
    rv.sync.remoteQm = senderQm;  // kept with the next batch: RQMNAME of the saved status
    rv.putAutCtx = mca_int(rv.def, MQIACH_PUT_AUTHORITY, MQPA_DEFAULT) == MQPA_CONTEXT;
    rv.seqWrap = mca_int(rv.def, MQIACH_SEQUENCE_NUMBER_WRAP, 999999999);
    rv.seq = rv.sync.lastSeq;
    MQLONG myBatch = mca_int(rv.def, MQIACH_BATCH_SIZE, 50);
    MQLONG myMax = mca_int(rv.def, MQIACH_MAX_MSG_LENGTH, 4194304);
    MQLONG qmMax = 0;
    if (qmobj_get_int(rv.srv->store, MQOT_Q_MGR, rv.srv->qmName, MQIA_MAX_MSG_LENGTH, &qmMax) == 0 && qmMax > 0 &&
        (myMax == 0 || qmMax < myMax))
        myMax = qmMax;
    int32_t maxNeg = maxMsgL == 0 ? myMax : (myMax == 0 ? maxMsgL : std::min<int32_t>(maxMsgL, myMax));
    {
        std::lock_guard<std::mutex> lock(mca_table()->lock);
        rv.ch->st.remoteQm = senderQm;
        mca_status_from_def(&rv.ch->st, rv.def);
        rv.ch->st.mcaUser = mcaUser;
        rv.ch->st.batchSize = std::min<int32_t>(batch, myBatch);
        rv.ch->st.maxMsgLength = maxNeg;
        rv.ch->st.localAddress = mca_local_address(s->fd);
        rv.ch->st.lastSeq = rv.sync.lastSeq;
        rv.ch->st.curSeq = rv.sync.lastSeq;
        memcpy(rv.ch->st.lastLuwid, rv.sync.lastLuwid, MCA_LUWID_LENGTH);
    }
    wire_put_i32(&s->out, 0);
    wire_put_string(&s->out, rv.srv->qmName);
    wire_put_i32(&s->out, std::min<int32_t>(batch, myBatch));
    wire_put_i32(&s->out, maxNeg);
    wire_put_i64(&s->out, rv.sync.lastSeq);
    wire_put_block(&s->out, rv.sync.lastLuwid, MCA_LUWID_LENGTH);
    MQLONG qmCcsid = 1208;
    qmobj_get_int(rv.srv->store, MQOT_Q_MGR, rv.srv->qmName, MQIA_CODED_CHAR_SET_ID, &qmCcsid);
    wire_put_i32(&s->out, qmCcsid);
    wire_put_i32(&s->out, MQENC_NATIVE);
    std::span<const uint8_t> reply = wire_finish(&s->out);
    const char* endReason = "connection lost";
    if (qs_session_write(s, reply) == WIRE_OK) {
        if (!ping)
            qs_log("channel %s started from %s (queue manager %s)", rv.name.c_str(), s->peerAddress.c_str(),
                   senderQm.c_str());
        // Bound: whole messages may come now, and an idle channel may stay quiet for long.
        s->in.maxPayload = WIRE_MAX_PAYLOAD;
        qs_session_set_timeout(s->fd, 0);
        endReason = serve(&rv, s);
    }
    qe_disconnect(rv.conn, 0);  // an unfinished batch is backed out
    *why = endReason != nullptr ? endReason : "closed by the partner";
    if (!ping && held == nullptr) {
        release(&rv);
        qs_log("channel %s ended: %s", rv.name.c_str(), *why);
    }
    return QS_STREAM_ENDED;
}

}  // namespace

int qs_handle_mca_bind(QsSession* s, WireReader* r)
{
    const char* why = nullptr;
    return bind_and_serve(s, r, nullptr, &why);
}

const char* mca_receive_on_request(QsServer* srv, int fd, const WireInput& in, const std::string& peer,
                                   std::shared_ptr<McaChannel> held)
{
    // The conversation is run as a listener's session would run it, on this thread.
    auto s = std::make_unique<QsSession>();
    s->server = srv;
    s->fd = fd;
    s->tcp = 1;
    s->peerAddress = peer;
    s->in = in;
    s->in.maxPayload = 65536;  // until bound, as on a listener
    mca_tls_session_view(fd, s.get());
    uint32_t code = 0;
    WireReader r;
    if (mca_read(&s->in, &code, &r, held.get()) != 0)
        return "the partner did not bind";
    if (code != WIRE_MCA_BIND)
        return "unexpected frame";
    wire_begin(&s->out, WIRE_MCA_BIND, 1);
    const char* why = nullptr;
    int hs = bind_and_serve(s.get(), &r, held, &why);
    if (hs == QS_END_AFTER_REPLY)
        (void)mca_send(fd, &s->out, held.get());
    else if (hs == QS_PROTOCOL_ERROR)
        why = "malformed bind";
    return why;
}
