// The sending end of a message channel (SDR, SVR): moves the messages of its transmission
// queue to the partner in batches, with the in-doubt record that makes delivery once-only
// (mca.h), retries a partner that cannot be reached with SHORTRTY/SHORTTMR then
// LONGRTY/LONGTMR, ends after DISCINT seconds without messages, and heartbeats while idle.
#include "qmgr/server/log.h"
#include "qmgr/server/mca_internal.h"
#include "qmgr/wire/conname.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tcp.h"

#include <cmqcfc.h>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How a conversation ended, and so what run_sender does next: OUT_RETRY goes round its loop again
// while retries are left, the other values leave it. finish_agent then turns OUT_FATAL into
// STOPPED and OUT_DISCONNECT into INACTIVE, while OUT_STOP depends on the entry's stopped flag.
// bind_partner also returns OUT_DISCONNECT, there meaning that the bind succeeded.
enum Outcome { OUT_DISCONNECT = 0, OUT_STOP = 1, OUT_RETRY = 2, OUT_FATAL = 3 };

// The same slice paces the look at the partner's socket, DISCINT and the heartbeat, so those may
// be noticed up to about half a second late.
constexpr int64_t IDLE_SLICE_MS = 500;     // how often an idle sender looks for a stop request
// Set as SO_RCVTIMEO, in seconds, on the partner's socket, so answers to heartbeats, pings and
// closes fall under it too.
constexpr int REPLY_TIMEOUT_S = 60;        // the partner must answer a bind or commit by then

// The state of one sending end while it runs. Two connections are needed because the in-doubt
// record has to be committed while the batch's gets are still uncommitted; on a single connection,
// committing the record would remove the messages from the transmission queue before the partner
// had them.
struct Sender {
    QsServer* srv = nullptr;
    McaChannel* ch = nullptr;       // null for a ping or a resolve outside the agent
    std::string name;
    QmObject def;
    QeConn* conn = nullptr;         // gets from the transmission queue (the batch's unit of work)
    MQHOBJ xq = MQHO_NONE;
    QeConn* sconn = nullptr;        // the channel's own record, committed on its own
    MQHOBJ syncq = MQHO_NONE;
    // The working copy of the record: changes here last only once sync_commit has written them.
    McaSync sync;
    // -1 when there is no conversation. Change it through set_fd, which keeps the table entry's
    // copy in step.
    int fd = -1;
    int borrowedFd = 0;             // fd is a listener session's: that session closes it
    int qmgrEnding = 0;             // the queue manager's end ended the agent
    // Moved on by read_reply alone. Message frames get no answer, so sending them does not refresh
    // it.
    int64_t lastHeardMs = 0;        // when the partner last answered (steady clock)
    int32_t partnerCcsid = 0;       // the receiving queue manager's CCSID and encoding (bind)
    int32_t partnerEncoding = MQENC_NATIVE;
    int convertWarned = 0;          // a failed CONVERT(YES) conversion was logged
    WireInput in;
    WireWriter w;
    // This value and maxMsgLength are replaced by what the partner answers to the bind.
    int32_t batchSize = 50;
    int32_t maxMsgLength = 4194304;
    int64_t seqWrap = 999999999;
    std::string remoteQm;
};

// The steady clock keeps the intervals right when the system's time of day is changed.
int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Numbers run from 1 up to the wrap value and then start at 1 again: with a wrap of 100, 99 is
// followed by 100 and 100 by 1. The receiver works out the number it expects in the same way from
// its own definition, so both ends need the same wrap value or it reports a sequence number error.
int64_t next_seq(const Sender* s, int64_t seq)
{
    return seq >= s->seqWrap ? 1 : seq + 1;
}

// The entry's copy is written under the table lock because other threads use it: the receiving
// side's claim, for one, shuts down the socket it finds there to end an older instance.
void set_fd(Sender* s, int fd)
{
    s->fd = fd;
    if (s->ch != nullptr) {
        std::lock_guard<std::mutex> lock(mca_table()->lock);
        s->ch->fd = fd;
    }
}

// Does nothing when no conversation is open, so callers may close again after close_conversation
// or a stop in mid-batch has already done it.
void close_partner(Sender* s)
{
    if (s->fd < 0)
        return;
    int fd = s->fd;
    // The entry must lose the descriptor before it is closed: the system may give the same number
    // to a new socket, and a thread that still found it in the table would shut down the wrong
    // conversation.
    set_fd(s, -1);
    if (!s->borrowedFd) {
        // Done while the number still belongs to this socket, for the same reason.
        mca_tls_forget(fd);
        close(fd);
    }
    s->borrowedFd = 0;
    s->in = WireInput();
}

// Commits the record's connection. Returns 0 or the reason.
MQLONG sync_commit(Sender* s)
{
    // Writes s->sync as it stands, so callers change that first. The 'S' marks the sending end's
    // record; the receiving end passes 'R' for its own under the channel's name.
    MQLONG rc = mca_sync_write(s->sconn, s->syncq, 'S', s->name, s->sync);
    MQLONG cc = 0, crc = 0;
    if (rc == 0) {
        qe_cmit(s->sconn, &cc, &crc);
        rc = cc == MQCC_FAILED ? crc : 0;
    } else {
        // Without this a partly done write would stay in the connection's unit of work and be
        // committed with the next record. The reason returned is still the write's, as the backout
        // reports into crc.
        qe_back(s->sconn, &cc, &crc);
    }
    return rc;
}

// Copies the record into the status other threads read. While a batch is in doubt the current
// number and LUWID are that batch's, otherwise they repeat the last committed ones: with 40
// committed and 41 to 45 in doubt, lastSeq shows 40 and curSeq 45.
void publish_sync(Sender* s)
{
    if (s->ch == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mca_table()->lock);
    McaStatus& st = s->ch->st;
    st.lastSeq = s->sync.lastSeq;
    memcpy(st.lastLuwid, s->sync.lastLuwid, MCA_LUWID_LENGTH);
    st.indoubt = s->sync.indoubt;
    if (s->sync.indoubt) {
        st.curSeq = s->sync.indoubtSeq;
        memcpy(st.curLuwid, s->sync.indoubtLuwid, MCA_LUWID_LENGTH);
    } else {
        st.curSeq = s->sync.lastSeq;
        memcpy(st.curLuwid, s->sync.lastLuwid, MCA_LUWID_LENGTH);
    }
}

// Opens the agent's own connections, the transmission queue and the record. Returns 0 or the
// reason (logged).
MQLONG open_local(Sender* s, int needXmitq)
{
    // On a failure what is already open stays in s, so the caller must run close_local whatever
    // this returns.
    MQLONG rc = 0;
    s->conn = mca_connect(s->srv, s->name, &rc);
    if (s->conn == nullptr)
        return rc;
    s->sconn = mca_connect(s->srv, s->name, &rc);
    if (s->sconn == nullptr)
        return rc;
    if (needXmitq) {
        std::string xmitq = mca_str(s->def, MQCACH_XMIT_Q_NAME);
        MQOD od = {MQOD_DEFAULT};
        mca_name_copy(od.ObjectName, MQ_Q_NAME_LENGTH, xmitq.c_str());
        MQLONG cc = 0;
        // Exclusive input keeps a second sender, or a resolve, off the queue while an agent is
        // using it. MQOO_INQUIRE is needed for the usage check below and for note_xmitq_depth.
        qe_open(s->conn, &od, MQOO_INPUT_EXCLUSIVE | MQOO_INQUIRE | MQOO_FAIL_IF_QUIESCING, nullptr, nullptr, &s->xq,
                &cc, &rc);
        if (cc == MQCC_FAILED) {
            qs_log("channel %s cannot open its transmission queue '%s': reason %d", s->name.c_str(), xmitq.c_str(),
                   static_cast<int>(rc));
            return rc;
        }
        MQLONG usage = 0;
        MQLONG sel = MQIA_USAGE;
        // Messages on a transmission queue start with an MQXQH, which get_next,
        // convert_for_partner and the receiver's deliver all read, so an ordinary queue is refused
        // here.
        qe_inq(s->conn, s->xq, std::span<const MQLONG>(&sel, 1), std::span<MQLONG>(&usage, 1), {}, &cc, &rc);
        if (cc == MQCC_FAILED || usage != MQUS_TRANSMISSION) {
            qs_log("channel %s: queue '%s' is not a transmission queue", s->name.c_str(), xmitq.c_str());
            return MQRC_XMIT_Q_USAGE_ERROR;
        }
    }
    rc = mca_syncq_open(s->srv, s->sconn, &s->syncq);
    if (rc == 0)
        rc = mca_sync_read(s->sconn, s->syncq, 'S', s->name, &s->sync);
    if (rc != 0)
        qs_log("channel %s cannot read its synchronisation record: reason %d", s->name.c_str(), static_cast<int>(rc));
    // Lets the status show a batch left in doubt by an earlier run before the next bind settles
    // it.
    publish_sync(s);
    return rc;
}

// Disconnecting backs out gets that were not committed, so an unfinished batch returns to the
// transmission queue. The pointers are cleared afterwards, which makes a second call harmless.
void close_local(Sender* s)
{
    close_partner(s);
    if (s->conn != nullptr)
        qe_disconnect(s->conn, 0);
    if (s->sconn != nullptr)
        qe_disconnect(s->sconn, 0);
    s->conn = s->sconn = nullptr;
}

// Settles the in-doubt batch: commit removes its messages from the transmission queue (those
// still there: the gets may have been committed before the failure), backout leaves them.
MQLONG resolve_indoubt(Sender* s, int commit)
{
    // Called by bind_partner with what the partner's LUWID shows, and by mca_sender_resolve with
    // the caller's own choice. With nothing in doubt it succeeds without touching the record.
    if (!s->sync.indoubt)
        return 0;
    MQLONG cc = 0, rc = 0;
    if (commit) {
        for (const auto& id : s->sync.indoubtIds) {
            MQMD md = {MQMD_DEFAULT};
            memcpy(md.MsgId, id.data(), MQ_MSG_ID_LENGTH);
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Version = MQGMO_VERSION_2;
            // A zero-length buffer with MQGMO_ACCEPT_TRUNCATED_MSG takes the message off the queue
            // without copying its data. The match options above and below count only from
            // MQGMO_VERSION_2 on.
            gmo.Options = MQGMO_SYNCPOINT | MQGMO_NO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG;
            gmo.MatchOptions = MQMO_MATCH_MSG_ID;
            std::vector<uint8_t> data;
            MQLONG len = 0;
            qe_get(s->conn, s->xq, &md, &gmo, 0, &data, &len, nullptr, &cc, &rc);
            // A message that is no longer there was removed by a commit that succeeded before the
            // failure, so it counts as done. Another failure backs out the whole set and leaves
            // the record in doubt, ready for a new attempt.
            if (cc == MQCC_FAILED && rc != MQRC_NO_MSG_AVAILABLE) {
                qe_back(s->conn, &cc, &rc);
                return rc;
            }
        }
        // The gets are committed before the record. A failure between the two leaves the batch in
        // doubt, and repeating the work finds no messages and goes on. In the reverse order the
        // list of ids would be gone while the messages were still queued, and they would be sent
        // twice.
        qe_cmit(s->conn, &cc, &rc);
        if (cc == MQCC_FAILED)
            return rc;
        s->sync.lastSeq = s->sync.indoubtSeq;
        memcpy(s->sync.lastLuwid, s->sync.indoubtLuwid, MCA_LUWID_LENGTH);
    }
    // For a backout the last number and LUWID stay as they were, so the messages go out again
    // under the same numbers: with 40 committed and 41 to 45 in doubt, the next batch starts at
    // 41. After a commit it starts at 46.
    s->sync.indoubt = 0;
    s->sync.indoubtIds.clear();
    rc = sync_commit(s);
    if (rc == 0)
        qs_log("channel %s: in-doubt batch %s %s", s->name.c_str(), mca_luwid_text(s->sync.indoubtLuwid).c_str(),
               commit ? "committed" : "backed out");
    publish_sync(s);
    return rc;
}

// Connects to the partner's listener (each address of CONNAME in turn). Returns 0 or 1.
int connect_partner(Sender* s)
{
    std::string conname = mca_str(s->def, MQCACH_CONNECTION_NAME);
    std::vector<WireHostPort> addrs;
    if (wire_parse_conname_list(conname, &addrs) != 0) {
        qs_log("channel %s: connection name '%s' is not valid", s->name.c_str(), conname.c_str());
        return 1;
    }
    std::string err;
    // The first address that accepts a connection is used; the later ones are not tried.
    for (const WireHostPort& hp : addrs) {
        int refused = 0;
        int fd = wire_connect_tcp(hp, WireLocalAddress(), &err, &refused);
        if (fd < 0)
            continue;
        std::string serr;
        // A failure to secure the connection ends the attempt instead of moving on to the next
        // address. The socket is not in s yet, so close_partner would not find it and it is closed
        // here.
        if (mca_secure_socket(s->srv, fd, s->def, 1, &serr) != 0) {
            qs_log("channel %s: %s", s->name.c_str(), serr.c_str());
            close(fd);
            return 1;
        }
        struct timeval tv = {REPLY_TIMEOUT_S, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        set_fd(s, fd);
        s->in = WireInput();
        s->in.fd = fd;
        // Fetched after mca_secure_socket, which has to have set up the connection first.
        s->in.stream = mca_tls_stream(fd);
        return 0;
    }
    qs_log("channel %s cannot connect to '%s': %s", s->name.c_str(), conname.c_str(), err.c_str());
    return 1;
}

// Reads a reply frame with the expected code; its first item (rc) in *rc. Returns 0 or 1.
int read_reply(Sender* s, uint32_t expect, WireReader* r, int32_t* rc)
{
    // A timeout, a lost connection, another frame code or a missing first item all count as no
    // answer. A non-zero *rc is still a success here, so callers must test it themselves. The
    // reader is left just after it, ready for the rest of the frame.
    uint32_t code = 0;
    if (mca_read(&s->in, &code, r, s->ch) != 0 || code != expect || wire_get_i32(r, rc) != 0)
        return 1;
    s->lastHeardMs = now_ms();
    return 0;
}

// Binds the channel with the partner. Returns OUT_DISCONNECT (bound), OUT_RETRY or OUT_FATAL.
int bind_partner(Sender* s, int32_t flags)
{
    // Asks the partner to take over the number sent below as its last received one. If that is 0,
    // the receiver stores 0 and expects the next message to be 1.
    if (s->sync.resetPending)
        flags |= MCA_BIND_RESET;
    // The receiver's bind_and_serve reads these items in exactly this order and rejects a frame
    // with anything left over, so a change here needs the same change there.
    wire_begin(&s->w, WIRE_MCA_BIND, 1);
    wire_put_string(&s->w, s->name);
    wire_put_i32(&s->w, mca_int(s->def, MQIACH_CHANNEL_TYPE, MQCHT_SENDER));
    wire_put_string(&s->w, s->srv->qmName);
    wire_put_i32(&s->w, mca_int(s->def, MQIACH_BATCH_SIZE, 50));
    wire_put_i32(&s->w, mca_int(s->def, MQIACH_MAX_MSG_LENGTH, 4194304));
    wire_put_i32(&s->w, flags);
    wire_put_i64(&s->w, s->sync.lastSeq);
    if (mca_send(s->fd, &s->w, s->ch) != 0) {
        qs_log("channel %s: connection lost while binding", s->name.c_str());
        return OUT_RETRY;
    }
    WireReader r;
    int32_t rc = 0, batch = 0, maxMsgL = 0;
    int64_t remoteSeq = 0;
    std::string rqm;
    std::span<const uint8_t> luwid;
    if (read_reply(s, WIRE_MCA_BIND, &r, &rc) != 0) {
        qs_log("channel %s: the partner did not answer the bind", s->name.c_str());
        return OUT_RETRY;
    }
    // A refusal is retried like a lost connection, since the partner's side may change in the
    // meantime, for instance when its stopped channel is started again.
    if (rc != 0) {
        qs_log("channel %s refused by the remote queue manager: %s (reason %d)", s->name.c_str(), mca_refusal_text(rc),
               static_cast<int>(rc));
        return OUT_RETRY;
    }
    int32_t ccsid = 0, encoding = MQENC_NATIVE;
    if (wire_get_string(&r, &rqm, MQ_Q_MGR_NAME_LENGTH) || wire_get_i32(&r, &batch) || wire_get_i32(&r, &maxMsgL) ||
        wire_get_i64(&r, &remoteSeq) || wire_get_block(&r, &luwid, MCA_LUWID_LENGTH) ||
        luwid.size() != MCA_LUWID_LENGTH || wire_get_i32(&r, &ccsid) || wire_get_i32(&r, &encoding) ||
        !wire_reader_done(&r) || batch < 1 || maxMsgL < 0) {
        qs_log("channel %s: malformed bind answer from the partner", s->name.c_str());
        return OUT_RETRY;
    }
    // The receiver has already taken the smaller of both ends' values: 50 here and 20 there gives
    // batches of up to 20.
    s->batchSize = batch;
    s->partnerCcsid = ccsid;
    s->partnerEncoding = encoding;
    // The receiver answers 0 only when neither end sets a limit. get_next needs a finite buffer,
    // so 100 MB stands in for it.
    s->maxMsgLength = maxMsgL == 0 ? 100 * 1024 * 1024 : maxMsgL;
    s->remoteQm = rqm;
    s->sync.remoteQm = rqm;  // kept with the next record: RQMNAME of the saved status
    if (s->ch != nullptr) {
        std::string local = mca_local_address(s->fd);
        std::lock_guard<std::mutex> lock(mca_table()->lock);
        s->ch->st.remoteQm = rqm;
        s->ch->st.batchSize = batch;
        s->ch->st.maxMsgLength = maxMsgL;
        s->ch->st.localAddress = local;
        mca_status_from_def(&s->ch->st, s->def);
    }
    // A ping has not opened its record or any local connection, so it must leave before the
    // in-doubt and sequence checks, which need both.
    if (flags & MCA_BIND_PING)
        return OUT_DISCONNECT;
    // The receiver stores a batch's LUWID in the same commit as its messages, so finding the
    // in-doubt LUWID as its last one proves that the batch arrived; a different one means it was
    // backed out there. This has to come before the sequence check below, because a commit moves
    // lastSeq on, for example from 40 to 45.
    if (s->sync.indoubt) {
        int delivered = memcmp(luwid.data(), s->sync.indoubtLuwid, MCA_LUWID_LENGTH) == 0;
        if (resolve_indoubt(s, delivered) != 0)
            return OUT_RETRY;
    }
    // Cleared only now that the partner has accepted the bind, so a reset whose bind failed is
    // asked for again. The numbers are not compared on this bind.
    if (s->sync.resetPending) {
        s->sync.resetPending = 0;
        if (sync_commit(s) != 0)
            return OUT_RETRY;
    } else if (remoteSeq != s->sync.lastSeq) {
        // Connecting again would compare the same two numbers, so this ends the channel as failed
        // instead of using up its retries.
        qs_log("channel %s: message sequence number error: this end last sent %lld, the partner last received %lld "
               "(RESET CHANNEL sets them alike)",
               s->name.c_str(), static_cast<long long>(s->sync.lastSeq), static_cast<long long>(remoteSeq));
        return OUT_FATAL;
    }
    return OUT_DISCONNECT;
}

// Ends the conversation in an orderly way (the partner answers and closes).
void close_conversation(Sender* s)
{
    // The answer is waited for but not judged: the socket is closed whether or not it comes. The
    // close frame lets the receiver log an orderly end rather than a lost connection.
    wire_begin(&s->w, WIRE_MCA_CLOSE, 1);
    if (mca_send(s->fd, &s->w, s->ch) == 0) {
        WireReader r;
        int32_t rc = 0;
        (void)read_reply(s, WIRE_MCA_CLOSE, &r, &rc);
    }
    close_partner(s);
}

// Gets the next message of the transmission queue into *data within the batch's unit of work,
// waiting up to waitMs (0: no wait). Returns MQRC_NONE, MQRC_NO_MSG_AVAILABLE or a failure.
MQLONG get_next(Sender* s, int64_t waitMs, MQMD* md, std::vector<uint8_t>* data)
{
    *md = MQMD{MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // With a version 1 MQGMO a get matches on MsgId and CorrelId, which is why the descriptor is
    // reset above: ids left from the previous message would ask for that one again.
    gmo.Options = MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | (waitMs > 0 ? MQGMO_WAIT : MQGMO_NO_WAIT);
    gmo.WaitInterval = static_cast<MQLONG>(waitMs);
    MQLONG len = 0, cc = 0, rc = 0;
    // The channel's limit is for the message's own data, but on the queue an MQXQH stands in front
    // of it, so the header's size is added.
    MQLONG buffer = s->maxMsgLength + static_cast<MQLONG>(sizeof(MQXQH)) + 4096;
    qe_get(s->conn, s->xq, md, &gmo, buffer, data, &len, nullptr, &cc, &rc);
    // A truncated get that fails leaves the message on the queue but returns its id and full
    // length. The second get uses both: the id to take that same message, and len as a buffer that
    // is large enough.
    if (rc == MQRC_TRUNCATED_MSG_FAILED) {
        // Longer than the channel takes: it goes to this queue manager's dead-letter queue.
        MQMD md2 = {MQMD_DEFAULT};
        memcpy(md2.MsgId, md->MsgId, MQ_MSG_ID_LENGTH);
        MQGMO g2 = {MQGMO_DEFAULT};
        g2.Version = MQGMO_VERSION_2;
        g2.Options = MQGMO_SYNCPOINT | MQGMO_NO_WAIT;
        g2.MatchOptions = MQMO_MATCH_MSG_ID;
        qe_get(s->conn, s->xq, &md2, &g2, len, data, &len, nullptr, &cc, &rc);
        if (cc == MQCC_FAILED)
            return rc;
        MQXQH xqh;
        if (data->size() < sizeof xqh)
            return MQRC_FORMAT_ERROR;
        memcpy(&xqh, data->data(), sizeof xqh);
        MQMD inner = {MQMD_DEFAULT};
        // The MQXQH embeds a version 1 descriptor, so just that much is copied and the version set
        // to match; the later fields keep their defaults.
        memcpy(&inner, &xqh.MsgDesc, sizeof(MQMD1));
        inner.Version = MQMD_VERSION_1;
        std::string q(xqh.RemoteQName, strnlen(xqh.RemoteQName, MQ_Q_NAME_LENGTH));
        std::string qm(xqh.RemoteQMgrName, strnlen(xqh.RemoteQMgrName, MQ_Q_MGR_NAME_LENGTH));
        // Passes on the descriptor and data found inside the MQXQH, so the dead-letter message is
        // the application's own and not the transmission queue's wrapping of it.
        MQLONG drc = mca_dead_letter(s->srv, s->conn, MQRC_MSG_TOO_BIG_FOR_CHANNEL, q, qm, &inner,
                                     std::span<const uint8_t>(*data).subspan(sizeof xqh));
        if (drc != 0)
            return MQRC_MSG_TOO_BIG_FOR_CHANNEL;
        qs_log("channel %s: a message longer than the channel's MAXMSGL was put on the dead-letter queue",
               s->name.c_str());
        // Goes on to the next message without waiting again, so the caller gets a message that
        // fits or the reason there is none, and does not see the one moved aside.
        return get_next(s, 0, md, data);
    }
    return cc == MQCC_FAILED ? rc : MQRC_NONE;
}

// Notes how many messages wait on the transmission queue (XQMSGSA).
void note_xmitq_depth(Sender* s)
{
    if (s->ch == nullptr || s->xq == MQHO_NONE)
        return;
    // The queue is asked before the table lock is taken, so other threads are not held up by the
    // call. A failed inquiry leaves the previous depth in the status.
    MQLONG sel = MQIA_CURRENT_Q_DEPTH, depth = 0, cc = 0, rc = 0;
    qe_inq(s->conn, s->xq, std::span<const MQLONG>(&sel, 1), std::span<MQLONG>(&depth, 1), {}, &cc, &rc);
    if (cc == MQCC_FAILED)
        return;
    std::lock_guard<std::mutex> lock(mca_table()->lock);
    s->ch->st.xqMsgsAvailable = depth;
}

// CONVERT(YES): converts a transmission-queue message's data to the partner's character set
// and encoding, as the partner's MQGET with MQGMO_CONVERT would, and its MQXQH's descriptor
// with it. Data without a format, or that cannot be converted, is sent as it is.
void convert_for_partner(Sender* s, std::vector<uint8_t>* msg)
{
    // A CCSID of 0 is the state before a bind has answered, and a message shorter than an MQXQH
    // has no descriptor to go by; both go out unchanged.
    if (s->partnerCcsid <= 0 || msg->size() < sizeof(MQXQH))
        return;
    MQXQH xqh;
    memcpy(&xqh, msg->data(), sizeof xqh);
    MQMD md = {MQMD_DEFAULT};
    memcpy(&md, &xqh.MsgDesc, sizeof(MQMD1));
    md.Version = MQMD_VERSION_1;
    if (memcmp(md.Format, MQFMT_NONE, MQ_FORMAT_LENGTH) == 0 ||
        (md.CodedCharSetId == s->partnerCcsid && md.Encoding == s->partnerEncoding))
        return;
    std::vector<uint8_t> out;
    MQLONG enc = 0, ccsid = 0;
    MQLONG rc = qe_convert_data(std::span<const uint8_t>(*msg).subspan(sizeof xqh), md, s->partnerEncoding,
                                s->partnerCcsid, &out, &enc, &ccsid);
    // The conversion writes to a separate buffer, so on a failure *msg is still the original and
    // can be sent. The log line appears once per run of the agent, not for each message.
    if (rc != MQRC_NONE) {
        if (!s->convertWarned)
            qs_log("channel %s: a message of CCSID %d is sent unconverted (reason %d)", s->name.c_str(),
                   static_cast<int>(md.CodedCharSetId), static_cast<int>(rc));
        s->convertWarned = 1;
        return;
    }
    // The descriptor must describe the converted data, because the receiver puts the message with
    // it.
    xqh.MsgDesc.Encoding = enc;
    xqh.MsgDesc.CodedCharSetId = ccsid;
    // Conversion can change the length: ten one-byte characters become 20 bytes in UTF-16. The
    // header is written back from the local copy, now with the new encoding and CCSID.
    msg->resize(sizeof xqh + out.size());
    memcpy(msg->data(), &xqh, sizeof xqh);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty())
        memcpy(msg->data() + sizeof xqh, out.data(), out.size());
}

// Sends batches until the channel ends. Returns an Outcome.
int run_batches(Sender* s)
{
    // DISCINT and the heartbeat interval are in seconds, BATCHINT in milliseconds; the first two
    // are multiplied by 1000 where they are compared.
    MQLONG discInt = mca_int(s->def, MQIACH_DISC_INTERVAL, 6000);
    MQLONG hbInt = mca_int(s->def, MQIACH_HB_INTERVAL, 300);
    MQLONG batchInt = mca_int(s->def, MQIACH_BATCH_INTERVAL, 0);
    int convert = mca_int(s->def, MQIACH_DATA_CONVERSION, MQCDC_NO_SENDER_CONVERSION) == MQCDC_SENDER_CONVERSION;
    // Two clocks: a batch restarts both, a heartbeat just lastTraffic. If heartbeats moved
    // idleSince as well, an idle channel whose HBINT is shorter than its DISCINT would not reach
    // its disconnect.
    int64_t idleSince = now_ms(), lastTraffic = idleSince;
    MQMD md;
    std::vector<uint8_t> data;
    for (;;) {
        // Between batches nothing sent is waiting for a commit, so the channel can end with an
        // orderly close.
        if (mca_stop_requested(s->ch, 0)) {
            close_conversation(s);
            return OUT_STOP;
        }
        MQLONG rc = get_next(s, IDLE_SLICE_MS, &md, &data);
        if (rc == MQRC_NO_MSG_AVAILABLE) {
            // An idle sender notices a partner that has ended the conversation (its channel
            // stopped, its queue manager gone) without waiting for the next batch or heartbeat.
            struct pollfd p = {s->fd, POLLRDHUP, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                qs_log("channel %s: the partner ended the conversation", s->name.c_str());
                return OUT_RETRY;
            }
            int64_t t = now_ms();
            note_xmitq_depth(s);
            // Zero turns the disconnect off, as it does the heartbeat below.
            if (discInt > 0 && t - idleSince >= static_cast<int64_t>(discInt) * 1000) {
                qs_log("channel %s: no messages for %d seconds (DISCINT): ending", s->name.c_str(),
                       static_cast<int>(discInt));
                close_conversation(s);
                return OUT_DISCONNECT;
            }
            if (hbInt > 0 && t - lastTraffic >= static_cast<int64_t>(hbInt) * 1000) {
                wire_begin(&s->w, WIRE_MCA_HEARTBEAT, 1);
                WireReader r;
                int32_t hrc = 0;
                if (mca_send(s->fd, &s->w, s->ch) != 0 || read_reply(s, WIRE_MCA_HEARTBEAT, &r, &hrc) != 0) {
                    qs_log("channel %s: the partner did not answer a heartbeat", s->name.c_str());
                    return OUT_RETRY;
                }
                lastTraffic = t;
            }
            continue;
        }
        if (rc != MQRC_NONE) {
            MQLONG cc = 0, brc = 0;
            qe_back(s->conn, &cc, &brc);
            if (rc == MQRC_Q_MGR_QUIESCING || rc == MQRC_Q_MGR_STOPPING || rc == MQRC_CONNECTION_BROKEN) {
                // Tells run_sender that the queue manager's end caused this, so the record keeps
                // the channel active and it starts again with the queue manager.
                s->qmgrEnding = 1;
                close_conversation(s);
                return OUT_STOP;
            }
            qs_log("channel %s: cannot get from its transmission queue: reason %d", s->name.c_str(),
                   static_cast<int>(rc));
            return OUT_FATAL;
        }
        // A batch: this message, then what follows within BATCHSZ and BATCHINT.
        McaSync next = s->sync;
        // The batch is built up in a copy of the record. Until s->sync is replaced below, a lost
        // connection or a stop needs no undoing there: backing out the gets is enough.
        mca_new_luwid(next.indoubtLuwid);
        next.indoubtIds.clear();
        int64_t seq = s->sync.lastSeq;
        int64_t batchStart = now_ms();
        {
            std::lock_guard<std::mutex> lock(mca_table()->lock);
            memcpy(s->ch->st.curLuwid, next.indoubtLuwid, MCA_LUWID_LENGTH);
            s->ch->st.substate = MQCHSSTATE_SENDING;
        }
        // On entry to each round md and data hold a message that has been got but not yet sent.
        for (;;) {
            seq = next_seq(s, seq);
            std::array<uint8_t, MQ_MSG_ID_LENGTH> id;
            // The id is what resolve_indoubt later removes the message by, and it must be saved
            // before get_next overwrites md.
            memcpy(id.data(), md.MsgId, MQ_MSG_ID_LENGTH);
            next.indoubtIds.push_back(id);
            if (convert)
                convert_for_partner(s, &data);
            // The receiver sends no answer to a message; a delivery failure there is reported in
            // its answer to the commit.
            wire_begin(&s->w, WIRE_MCA_MSG, 0);
            wire_put_i64(&s->w, seq);
            wire_put_block(&s->w, data.data(), data.size());
            if (mca_send(s->fd, &s->w, s->ch) != 0) {
                MQLONG cc = 0, brc = 0;
                // The record has not changed, so the same messages go out under the same numbers
                // after the next bind. The receiver backs out its part when the connection drops.
                qe_back(s->conn, &cc, &brc);
                qs_log("channel %s: connection to the partner lost during a batch", s->name.c_str());
                return OUT_RETRY;
            }
            {
                std::lock_guard<std::mutex> lock(mca_table()->lock);
                s->ch->st.msgs++;
                s->ch->st.curMsgs++;
                s->ch->st.curSeq = seq;
                time_t now = time(nullptr);
                struct tm tmv;
                localtime_r(&now, &tmv);
                char buf[16];
                strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
                s->ch->st.lastMsgDate = buf;
                strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
                s->ch->st.lastMsgTime = buf;
            }
            // Tested before the next get: a message taken now but not sent would belong to this
            // unit of work, and the commit would remove it from the queue unsent.
            if (static_cast<int32_t>(next.indoubtIds.size()) >= s->batchSize)
                break;
            // A stop inside a batch drops it: the gets are backed out and the socket closed
            // without a close frame or a commit, so the receiver backs out as well.
            if (mca_stop_requested(s->ch, 1)) {
                MQLONG cc = 0, brc = 0;
                qe_back(s->conn, &cc, &brc);
                close_partner(s);
                return OUT_STOP;
            }
            // With BATCHINT 200 and 150 ms gone, the next get waits up to 50 ms. With BATCHINT 0
            // there is no wait, and the batch ends as soon as the queue has nothing more to give.
            int64_t left = batchInt > 0 ? batchStart + batchInt - now_ms() : 0;
            rc = get_next(s, left > 0 ? left : 0, &md, &data);
            if (rc != MQRC_NONE)
                break;  // the batch ends with what it has; a real failure shows at the next get
        }
        // Batch heartbeat (BATCHHB, milliseconds): when the partner has not been heard from for
        // that long, it must answer a heartbeat before the batch may become in doubt; when it
        // does not, the batch is backed out (not in doubt) and stays to be sent again.
        MQLONG batchHb = mca_int(s->def, MQIACH_BATCH_HB, 0);
        // Zero turns the check off. With a value of 1000, a partner that answered 400 ms ago is
        // not asked again.
        if (batchHb > 0 && now_ms() - s->lastHeardMs >= batchHb) {
            wire_begin(&s->w, WIRE_MCA_HEARTBEAT, 1);
            WireReader hr;
            int32_t hrc = 0;
            if (mca_send(s->fd, &s->w, s->ch) != 0 || read_reply(s, WIRE_MCA_HEARTBEAT, &hr, &hrc) != 0) {
                MQLONG cc = 0, brc = 0;
                qe_back(s->conn, &cc, &brc);
                qs_log("channel %s: the partner did not answer the batch heartbeat: the batch is backed out",
                       s->name.c_str());
                return OUT_RETRY;
            }
        }
        // End of batch: in doubt until the partner has committed.
        next.indoubt = 1;
        next.indoubtSeq = seq;
        McaSync before = s->sync;
        s->sync = next;
        // The record must be committed before the commit frame goes out. If this end fails after
        // the partner has committed, the stored LUWID and ids let the next bind find that out;
        // without them the batch would be sent a second time. If the write fails, the partner has
        // not yet been asked to commit, so backing out here is enough.
        if (sync_commit(s) != 0) {
            s->sync = before;
            MQLONG cc = 0, brc = 0;
            qe_back(s->conn, &cc, &brc);
            qs_log("channel %s cannot record its batch: ending", s->name.c_str());
            return OUT_FATAL;
        }
        publish_sync(s);
        {
            std::lock_guard<std::mutex> lock(mca_table()->lock);
            s->ch->st.substate = MQCHSSTATE_END_OF_BATCH;
        }
        wire_begin(&s->w, WIRE_MCA_COMMIT, 1);
        // The receiver commits only if this equals the last number it received, and stores the
        // LUWID that follows along with the messages.
        wire_put_i64(&s->w, seq);
        wire_put_block(&s->w, next.indoubtLuwid, MCA_LUWID_LENGTH);
        WireReader r;
        int32_t crc = 0;
        if (mca_send(s->fd, &s->w, s->ch) != 0 || read_reply(s, WIRE_MCA_COMMIT, &r, &crc) != 0) {
            // The outcome is unknown: the batch stays in doubt until the next bind asks.
            MQLONG cc = 0, brc = 0;
            // The messages return to the queue, but the record still lists them. The next bind
            // removes them by id or leaves them to be sent again, whichever the partner's LUWID
            // calls for.
            qe_back(s->conn, &cc, &brc);
            qs_log("channel %s: connection lost at the end of batch %s: in doubt", s->name.c_str(),
                   mca_luwid_text(next.indoubtLuwid).c_str());
            return OUT_RETRY;
        }
        MQLONG cc = 0, brc = 0;
        if (crc != 0) {
            // The partner backed the batch out (a message it could not deliver anywhere).
            qe_back(s->conn, &cc, &brc);
            // The partner has said that it did not commit, so nothing is in doubt: the earlier
            // record is put back, with lastSeq where it was before the batch.
            s->sync = before;
            (void)sync_commit(s);
            publish_sync(s);
            qs_log("channel %s: the partner could not deliver a message of the batch (reason %d): the messages "
                   "stay on the transmission queue",
                   s->name.c_str(), static_cast<int>(crc));
            // After a refused commit the receiver leaves its frame loop, so this close may go
            // unanswered, which close_conversation allows for.
            close_conversation(s);
            return OUT_FATAL;
        }
        // The messages leave the transmission queue only now that the partner has confirmed its
        // commit. If this fails the record is still in doubt, and the next bind finds the
        // partner's LUWID equal and removes them then.
        qe_cmit(s->conn, &cc, &brc);
        if (cc == MQCC_FAILED) {
            qs_log("channel %s cannot commit its batch (reason %d): in doubt", s->name.c_str(), static_cast<int>(brc));
            return OUT_FATAL;
        }
        // The record moves on after the gets are committed, the same order as in resolve_indoubt
        // and for the same reason.
        s->sync.lastSeq = seq;
        memcpy(s->sync.lastLuwid, next.indoubtLuwid, MCA_LUWID_LENGTH);
        s->sync.indoubt = 0;
        s->sync.indoubtIds.clear();
        (void)sync_commit(s);  // a failure leaves it in doubt: the next bind settles it again
        {
            std::lock_guard<std::mutex> lock(mca_table()->lock);
            s->ch->st.batches++;  // counted before the sequence number shows the batch's end
        }
        publish_sync(s);
        {
            std::lock_guard<std::mutex> lock(mca_table()->lock);
            s->ch->st.substate = MQCHSSTATE_IN_MQGET;
            s->ch->st.curMsgs = 0;
            // Copied after publish_sync, so that the saved status holds this batch's number and
            // LUWID.
            s->ch->saved = s->ch->st;
            s->ch->hasSaved = 1;
        }
        note_xmitq_depth(s);
        idleSince = lastTraffic = now_ms();
    }
}

// The end of an agent: STOPPED after a failure or a stop that asks for it, else INACTIVE.
void finish_agent(const std::shared_ptr<McaChannel>& chp, int outcome)
{
    McaTable* t = mca_table();
    std::lock_guard<std::mutex> lock(t->lock);
    // A requested stop leaves the channel STOPPED only if its entry is marked stopped and the
    // whole table is not ending. Other stops and a normal disconnect give INACTIVE.
    int toStopped = outcome == OUT_FATAL || (outcome == OUT_STOP && chp->stopped && !t->ending);
    chp->st.state = toStopped ? MQCHS_STOPPED : MQCHS_INACTIVE;
    chp->st.substate = MQCHSSTATE_OTHER;
    // Set after a failure as well, so the flag agrees with the state shown; a normal end clears
    // it.
    chp->stopped = toStopped;
    chp->agentRunning = 0;
    chp->st.stopRequested = 0;
    chp->stopReq = 0;
    // The status is saved when the channel ends too (once it has moved a batch).
    if (chp->hasSaved)
        chp->saved = chp->st;
    // Wakes threads waiting for agentRunning to drop, such as the receiving side's claim. From
    // here on another agent may take the entry, so this must be the last thing an agent does with
    // it.
    t->changed.notify_all();
    qs_log("channel %s ended (%s)", chp->st.name.c_str(), toStopped ? "STOPPED" : "INACTIVE");
}

// The sending agent. With session non-null it sends over that session's conversation (a
// requester asked this server for it) and ends with it: only a caller retries.
void run_sender(std::shared_ptr<McaChannel> chp, QsSession* session)
{
    McaTable* t = mca_table();
    Sender s;
    s.srv = t->srv;
    s.ch = chp.get();
    s.name = chp->st.name;
    int outcome = OUT_FATAL;
    // A missing definition, or a queue or record that cannot be opened, skips the loop with
    // outcome still OUT_FATAL: local failures are not retried.
    int opened = qmobj_find(s.srv->store, MQOT_CHANNEL, s.name, &s.def) == 0 && open_local(&s, 1) == 0;
    if (opened && session == nullptr && s.sync.runState != MCA_RUN_ACTIVE) {
        s.sync.runState = MCA_RUN_ACTIVE;  // a restarted queue manager starts it again
        (void)sync_commit(&s);
    }
    if (opened) {
        s.seqWrap = mca_int(s.def, MQIACH_SEQUENCE_NUMBER_WRAP, 999999999);
        MQLONG shortLeft = mca_int(s.def, MQIACH_SHORT_RETRY, 10);
        MQLONG longLeft = mca_int(s.def, MQIACH_LONG_RETRY, 999999999);
        // One pass is one attempt: connect, bind, send batches until the conversation ends, then
        // wait if it is to be retried.
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(t->lock);
                chp->st.shortRetriesLeft = shortLeft;
                chp->st.longRetriesLeft = longLeft;
            }
            if (mca_stop_requested(s.ch, 0)) {
                outcome = OUT_STOP;
                break;
            }
            mca_set_state(s.ch, MQCHS_BINDING, MQCHSSTATE_NET_CONNECTING);
            if (session != nullptr) {
                struct timeval tv = {REPLY_TIMEOUT_S, 0};
                setsockopt(session->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                set_fd(&s, session->fd);
                // Makes close_partner leave the socket open, since the session that owns it closes
                // it.
                s.borrowedFd = 1;
                s.in = session->in;
                outcome = bind_partner(&s, 0);
            } else {
                outcome = connect_partner(&s) != 0 ? static_cast<int>(OUT_RETRY) : bind_partner(&s, 0);
            }
            if (outcome == OUT_DISCONNECT) {
                // A successful bind gives back the full number of retries: after three failures
                // out of ten, the next outage has ten again.
                shortLeft = mca_int(s.def, MQIACH_SHORT_RETRY, 10);
                longLeft = mca_int(s.def, MQIACH_LONG_RETRY, 999999999);
                {
                    std::lock_guard<std::mutex> lock(t->lock);
                    chp->st.shortRetriesLeft = shortLeft;
                    chp->st.longRetriesLeft = longLeft;
                }
                mca_set_state(s.ch, MQCHS_RUNNING, MQCHSSTATE_IN_MQGET);
                outcome = run_batches(&s);
            }
            close_partner(&s);
            if (outcome == OUT_RETRY && session != nullptr) {
                outcome = OUT_DISCONNECT;  // the requester asks again when it wants to
                break;
            }
            if (outcome != OUT_RETRY)
                break;
            MQLONG waitS = 0;
            // Short retries are used up before long ones. With SHORTRTY 10 and SHORTTMR 60 there
            // are ten waits of a minute, then waits of LONGTMR seconds until LONGRTY runs out too.
            if (shortLeft > 0) {
                shortLeft--;
                waitS = mca_int(s.def, MQIACH_SHORT_TIMER, 60);
            } else if (longLeft > 0) {
                longLeft--;
                waitS = mca_int(s.def, MQIACH_LONG_TIMER, 1200);
            } else {
                qs_log("channel %s: retries exhausted", s.name.c_str());
                outcome = OUT_FATAL;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(t->lock);
                chp->st.shortRetriesLeft = shortLeft;
                chp->st.longRetriesLeft = longLeft;
            }
            mca_set_state(s.ch, MQCHS_RETRYING, MQCHSSTATE_OTHER);
            qs_log("channel %s will retry in %d seconds", s.name.c_str(), static_cast<int>(waitS));
            if (mca_wait_stop(s.ch, static_cast<int64_t>(waitS) * 1000)) {
                outcome = OUT_STOP;
                break;
            }
        }
    }
    if (opened && session == nullptr) {
        // Ended by the queue manager's end it stays active, to start again with it.
        int runState = MCA_RUN_ACTIVE;
        {
            std::lock_guard<std::mutex> lock(t->lock);
            // Unless the queue manager is ending, the record goes to stopped after a failure or a
            // stop that marks the channel stopped, and otherwise to none. A failure is recorded as
            // stopped even while the queue manager ends, so such a channel is not kept as active.
            if ((!t->ending && !s.qmgrEnding) || outcome == OUT_FATAL)
                runState = outcome == OUT_FATAL || (outcome == OUT_STOP && chp->stopped) ? MCA_RUN_STOPPED
                                                                                          : MCA_RUN_NONE;
        }
        if (runState != s.sync.runState) {
            s.sync.runState = runState;
            (void)sync_commit(&s);
        }
    }
    // The transmission queue is released before finish_agent declares the agent gone; the other
    // way round, a new agent could start and find it still open exclusively.
    close_local(&s);
    finish_agent(chp, outcome);
}

}  // namespace

// Runs the whole life of the agent, retries included, on the calling thread.
void mca_sender_run(std::shared_ptr<McaChannel> chp)
{
    run_sender(std::move(chp), nullptr);
}

// Uses the session's socket and input until it returns, so the session must outlive the call. A
// lost connection ends it without a retry and without changing the stored run state.
void mca_server_serve(QsSession* session, std::shared_ptr<McaChannel> chp)
{
    run_sender(std::move(chp), session);
}

// The requester's agent makes a single attempt and does not retry. It opens no queue or record of
// its own, as the receiving code does that once the partner binds. Outcome starts as OUT_FATAL, so
// a failed connection, no answer, a refusal or a malformed answer leaves the channel STOPPED.
void mca_requester_run(std::shared_ptr<McaChannel> chp)
{
    McaTable* t = mca_table();
    Sender s;
    s.srv = t->srv;
    s.ch = chp.get();
    s.name = chp->st.name;
    int outcome = OUT_FATAL;
    if (qmobj_find(s.srv->store, MQOT_CHANNEL, s.name, &s.def) != 0) {
        finish_agent(chp, outcome);
        return;
    }
    mca_set_state(s.ch, MQCHS_BINDING, MQCHSSTATE_NET_CONNECTING);
    if (connect_partner(&s) == 0) {
        mca_set_state(s.ch, MQCHS_REQUESTING, MQCHSSTATE_OTHER);
        wire_begin(&s.w, WIRE_MCA_REQUEST, 1);
        wire_put_string(&s.w, s.name);
        wire_put_i32(&s.w, MQCHT_REQUESTER);
        wire_put_string(&s.w, s.srv->qmName);
        WireReader r;
        int32_t rc = 0, mode = 0;
        if (mca_send(s.fd, &s.w, s.ch) != 0 || read_reply(&s, WIRE_MCA_REQUEST, &r, &rc) != 0) {
            qs_log("channel %s: the partner did not answer the request", s.name.c_str());
        } else if (rc != 0) {
            const char* why = rc == MQRC_UNKNOWN_CHANNEL_NAME     ? "the channel is not defined there"
                              : rc == MQRC_CHANNEL_CONFIG_ERROR   ? "its channel there is no sender or server"
                              : rc == MQRC_CHANNEL_NOT_AVAILABLE  ? "its channel there is stopped"
                              : rc == MQRCCF_CHANNEL_IN_USE       ? "its channel there is in use"
                                                                  : mca_refusal_text(rc);
            qs_log("channel %s: request refused by the remote queue manager: %s (reason %d)", s.name.c_str(), why,
                   static_cast<int>(rc));
        } else if (wire_get_i32(&r, &mode) != 0 || !wire_reader_done(&r) ||
                   (mode != MCA_REQUEST_SERVE && mode != MCA_REQUEST_CALLBACK)) {
            qs_log("channel %s: malformed answer to the request", s.name.c_str());
        } else if (mode == MCA_REQUEST_CALLBACK) {
            // The partner's sender calls this queue manager back: its bind starts this end.
            qs_log("channel %s: the partner's sender will call back", s.name.c_str());
            // Ends this agent as INACTIVE, which frees the entry: claim refuses a stopped one and
            // has to wait for one whose agent is still running.
            outcome = OUT_DISCONNECT;
        } else {
            {
                std::lock_guard<std::mutex> lock(t->lock);
                chp->st.connName = mca_str(s.def, MQCACH_CONNECTION_NAME);
            }
            // The entry is handed over as held, so the receiving code runs under it but does not
            // release it; finish_agent below does that. A lost connection counts as a normal end
            // here.
            const char* why = mca_receive_on_request(s.srv, s.fd, s.in, chp->st.connName, chp);
            qs_log("channel %s ended: %s", s.name.c_str(), why != nullptr ? why : "closed by the partner");
            outcome = mca_stop_requested(s.ch, 0) ? OUT_STOP : OUT_DISCONNECT;
        }
    }
    close_partner(&s);
    finish_agent(chp, outcome);
}

// Runs without a table entry, so it changes no status and sends no messages from the queue.
// dataLength must not be negative, and the receiver rejects more than MCA_MAX_PING_DATA bytes.
MQLONG mca_sender_ping(QsServer* srv, const QmObject& def, MQLONG dataLength)
{
    Sender s;
    s.srv = srv;
    s.name = mca_str(def, MQCACH_CHANNEL_NAME);
    if (s.name.empty())
        s.name = def.name;
    s.def = def;
    if (connect_partner(&s) != 0)
        return MQRCCF_CHANNEL_NOT_ACTIVE;
    MQLONG result = MQRCCF_CHANNEL_NOT_ACTIVE;
    if (bind_partner(&s, MCA_BIND_PING) == OUT_DISCONNECT) {
        std::vector<uint8_t> data(static_cast<size_t>(dataLength));
        // Neighbouring bytes differ, so a shifted echo does not compare equal: the values run 3,
        // 10, 17 and so on, with index 36 giving 255 and index 37 wrapping to 6.
        for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<uint8_t>(i * 7 + 3);
        wire_begin(&s.w, WIRE_MCA_PING, 1);
        wire_put_block(&s.w, data.data(), data.size());
        WireReader r;
        int32_t rc = 0;
        std::span<const uint8_t> echo;
        if (mca_send(s.fd, &s.w, nullptr) == 0 && read_reply(&s, WIRE_MCA_PING, &r, &rc) == 0 && rc == 0 &&
            wire_get_block(&r, &echo, MCA_MAX_PING_DATA) == 0 && echo.size() == data.size() &&
            memcmp(echo.data(), data.data(), data.size()) == 0)
            result = 0;
        else
            result = MQRCCF_PING_ERROR;
        close_conversation(&s);
    }
    // Needed when the bind failed; after close_conversation it finds nothing left to close.
    close_partner(&s);
    return result;
}

// Settles an in-doubt batch without asking the partner. *lastSeq is then the batch's last number
// after a commit, or the one before the batch after a backout; it is not set when the channel is
// unknown. A choice that differs from what the partner did leaves the two ends' numbers unlike,
// which the next bind reports as a sequence number error.
MQLONG mca_sender_resolve(QsServer* srv, const std::string& name, int commit, int64_t* lastSeq)
{
    Sender s;
    s.srv = srv;
    s.name = name;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &s.def) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    MQLONG rc = open_local(&s, 1);
    if (rc == 0)
        rc = resolve_indoubt(&s, commit);
    *lastSeq = s.sync.lastSeq;
    close_local(&s);
    return rc;
}
