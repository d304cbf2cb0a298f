// MQPUT and MQPUT1: option and descriptor checks, context, message and group identifiers,
// logical order, delivery to local queues and (behind an MQXQH) to transmission queues,
// distribution lists, syncpoint and persistence.
#include "qmgr/engine/engine_internal.h"


static const MQLONG MQPMO_KNOWN =
    MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT | MQPMO_DEFAULT_CONTEXT | MQPMO_NEW_MSG_ID |
    MQPMO_NEW_CORREL_ID | MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT |
    MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT | MQPMO_ALTERNATE_USER_AUTHORITY |
    MQPMO_FAIL_IF_QUIESCING | MQPMO_NO_CONTEXT | MQPMO_LOGICAL_ORDER | MQPMO_ASYNC_RESPONSE |
    MQPMO_SYNC_RESPONSE | MQPMO_RESOLVE_LOCAL_Q | MQPMO_WARN_IF_NO_SUBS_MATCHED | MQPMO_RETAIN |
    MQPMO_MD_FOR_OUTPUT_ONLY | MQPMO_SCOPE_QMGR | MQPMO_SUPPRESS_REPLYTO | MQPMO_NOT_OWN_SUBS;
static const MQLONG MQPMO_CONTEXTS = MQPMO_DEFAULT_CONTEXT | MQPMO_PASS_IDENTITY_CONTEXT |
                                     MQPMO_PASS_ALL_CONTEXT | MQPMO_SET_IDENTITY_CONTEXT |
                                     MQPMO_SET_ALL_CONTEXT | MQPMO_NO_CONTEXT;
static const MQLONG MQMF_KNOWN = MQMF_SEGMENTATION_ALLOWED | MQMF_SEGMENT | MQMF_LAST_SEGMENT |
                                 MQMF_MSG_IN_GROUP | MQMF_LAST_MSG_IN_GROUP;
// Report options that make the queue manager (or an application) send a report.
static const MQLONG MQRO_WANTS_REPLY = MQRO_EXCEPTION | MQRO_EXPIRATION | MQRO_COA | MQRO_COD |
                                       MQRO_PAN | MQRO_NAN;
static const MQLONG MQMF_GROUPED = MQMF_MSG_IN_GROUP | MQMF_LAST_MSG_IN_GROUP;
static const MQLONG MQMF_SEGMENTED = MQMF_SEGMENT | MQMF_LAST_SEGMENT;

// A context option and the open option it needs, with the reason when it is missing.
struct QeCtxRule {
    MQLONG pmo;
    MQLONG needAny;  // any of these open options
    MQLONG reason;
};
static const QeCtxRule CONTEXT_RULES[] = {
    {MQPMO_PASS_IDENTITY_CONTEXT,
     MQOO_PASS_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT | MQOO_SET_IDENTITY_CONTEXT |
         MQOO_SET_ALL_CONTEXT,
     MQRC_NOT_OPEN_FOR_PASS_IDENT},
    {MQPMO_PASS_ALL_CONTEXT, MQOO_PASS_ALL_CONTEXT | MQOO_SET_ALL_CONTEXT,
     MQRC_NOT_OPEN_FOR_PASS_ALL},
    {MQPMO_SET_IDENTITY_CONTEXT, MQOO_SET_IDENTITY_CONTEXT | MQOO_SET_ALL_CONTEXT,
     MQRC_NOT_OPEN_FOR_SET_IDENT},
    {MQPMO_SET_ALL_CONTEXT, MQOO_SET_ALL_CONTEXT, MQRC_NOT_OPEN_FOR_SET_ALL},
    {0, 0, 0}};

// Fills the identity context fields from the connection.
static void default_identity(QeConn* conn, MQMD* md)
{
    qe_fix(md->UserIdentifier, sizeof(md->UserIdentifier), conn->info.userId);
    memset(md->AccountingToken, 0, sizeof(md->AccountingToken));
    qe_fix(md->ApplIdentityData, sizeof(md->ApplIdentityData), "");
}

// Fills the origin context fields from the connection and the clock.
static void default_origin(QeConn* conn, MQMD* md)
{
    md->PutApplType = conn->info.applType;
    const std::string& a = conn->info.applName;
    qe_fix(md->PutApplName, sizeof(md->PutApplName), a.size() > 28 ? a.substr(a.size() - 28) : a);
    qe_stamp_now(md->PutDate, md->PutTime);
    qe_fix(md->ApplOriginData, sizeof(md->ApplOriginData), "");
}

static void copy_identity(const MQMD* from, MQMD* to)
{
    memcpy(to->UserIdentifier, from->UserIdentifier, sizeof(to->UserIdentifier));
    memcpy(to->AccountingToken, from->AccountingToken, sizeof(to->AccountingToken));
    memcpy(to->ApplIdentityData, from->ApplIdentityData, sizeof(to->ApplIdentityData));
}

static void copy_origin(const MQMD* from, MQMD* to)
{
    to->PutApplType = from->PutApplType;
    memcpy(to->PutApplName, from->PutApplName, sizeof(to->PutApplName));
    memcpy(to->PutDate, from->PutDate, sizeof(to->PutDate));
    memcpy(to->PutTime, from->PutTime, sizeof(to->PutTime));
    memcpy(to->ApplOriginData, from->ApplOriginData, sizeof(to->ApplOriginData));
}

// Applies the context options to md (the application's descriptor, updated in place).
// Returns MQRC_NONE or a reason.
static MQLONG apply_context(QeConn* conn, const MQPMO* pmo, MQMD* md)
{
    MQLONG o = pmo->Options;
    if (o & MQPMO_NO_CONTEXT) {
        qe_fix(md->UserIdentifier, sizeof(md->UserIdentifier), "");
        memset(md->AccountingToken, 0, sizeof(md->AccountingToken));
        qe_fix(md->ApplIdentityData, sizeof(md->ApplIdentityData), "");
        md->PutApplType = MQAT_NO_CONTEXT;
        qe_fix(md->PutApplName, sizeof(md->PutApplName), "");
        qe_fix(md->PutDate, sizeof(md->PutDate), "");
        qe_fix(md->PutTime, sizeof(md->PutTime), "");
        qe_fix(md->ApplOriginData, sizeof(md->ApplOriginData), "");
        return MQRC_NONE;
    }
    if (o & (MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT)) {
        QeHandle* ch = qe_handle(conn, pmo->Context);
        if (!ch || ch->objType != MQOT_Q || !(ch->options & MQOO_SAVE_ALL_CONTEXT))
            return MQRC_CONTEXT_HANDLE_ERROR;
        if (!ch->ctxValid) return MQRC_CONTEXT_NOT_AVAILABLE;
        copy_identity(&ch->ctx, md);
        if (o & MQPMO_PASS_ALL_CONTEXT)
            copy_origin(&ch->ctx, md);
        else
            default_origin(conn, md);
        return MQRC_NONE;
    }
    if (o & MQPMO_SET_ALL_CONTEXT) return MQRC_NONE;
    if (o & MQPMO_SET_IDENTITY_CONTEXT) {
        default_origin(conn, md);
        return MQRC_NONE;
    }
    default_identity(conn, md);
    default_origin(conn, md);
    return MQRC_NONE;
}

// Checks the descriptor fields a put relies on. Returns MQRC_NONE or a reason.
static MQLONG check_md(const MQMD* md)
{
    if (md->Persistence != MQPER_NOT_PERSISTENT && md->Persistence != MQPER_PERSISTENT &&
        md->Persistence != MQPER_PERSISTENCE_AS_Q_DEF)
        return MQRC_PERSISTENCE_ERROR;
    if (md->Priority < MQPRI_PRIORITY_AS_Q_DEF) return MQRC_PRIORITY_ERROR;
    if (md->Expiry <= 0 && md->Expiry != MQEI_UNLIMITED) return MQRC_EXPIRY_ERROR;
    // No report option is defined in the bits that must be rejected when unknown.
    if (md->Report & MQRO_REJECT_UNSUP_MASK) return MQRC_REPORT_OPTIONS_ERROR;
    MQLONG t = md->MsgType;
    if (!((t >= MQMT_SYSTEM_FIRST && t <= MQMT_SYSTEM_LAST) ||
          (t >= MQMT_APPL_FIRST && t <= MQMT_APPL_LAST)))
        return MQRC_MSG_TYPE_ERROR;
    // A request, or a message asking for reports, needs somewhere to send them.
    if ((t == MQMT_REQUEST || (md->Report & MQRO_WANTS_REPLY)) &&
        qe_str(md->ReplyToQ, sizeof(md->ReplyToQ)).empty())
        return MQRC_MISSING_REPLY_TO_Q;
    if (md->Version >= MQMD_VERSION_2) {
        if (md->MsgFlags & ~MQMF_KNOWN & MQMF_REJECT_UNSUP_MASK) return MQRC_MSG_FLAGS_ERROR;
        if (md->MsgSeqNumber < 1) return MQRC_MSG_SEQ_NUMBER_ERROR;
        if (md->Offset < 0) return MQRC_OFFSET_ERROR;
        if (md->OriginalLength < MQOL_UNDEFINED) return MQRC_ORIGINAL_LENGTH_ERROR;
    }
    return MQRC_NONE;
}

// Turns the first NUL of a character field and everything after it into blanks, as the
// queue manager stores (and MQGET returns) names and texts.
static void blank_pad(char* p, size_t n)
{
    size_t i = 0;
    while (i < n && p[i] != '\0') i++;
    if (i < n) memset(p + i, ' ', n - i);
}

// Normalises the character fields of a message descriptor and resolves the reply-to names:
// a blank ReplyToQMgr becomes the remote definition's names when ReplyToQ is one, else the
// name of this queue manager.
static void finish_descriptor(QeManager* mgr, MQMD* md)
{
    if (md->CodedCharSetId == MQCCSI_Q_MGR) md->CodedCharSetId = mgr->qmCcsid;
    blank_pad(md->Format, sizeof(md->Format));
    blank_pad(md->ReplyToQ, sizeof(md->ReplyToQ));
    blank_pad(md->ReplyToQMgr, sizeof(md->ReplyToQMgr));
    blank_pad(md->UserIdentifier, sizeof(md->UserIdentifier));
    blank_pad(md->ApplIdentityData, sizeof(md->ApplIdentityData));
    blank_pad(md->PutApplName, sizeof(md->PutApplName));
    blank_pad(md->PutDate, sizeof(md->PutDate));
    blank_pad(md->PutTime, sizeof(md->PutTime));
    blank_pad(md->ApplOriginData, sizeof(md->ApplOriginData));
    if (!qe_str(md->ReplyToQMgr, sizeof(md->ReplyToQMgr)).empty()) return;
    std::string rq = qe_str(md->ReplyToQ, sizeof(md->ReplyToQ));
    QmObject o;
    if (!rq.empty() && qmobj_find(mgr->store, MQOT_Q, rq, &o) == 0 &&
        o.ints.count(MQIA_Q_TYPE) && o.ints[MQIA_Q_TYPE] == MQQT_REMOTE) {
        qe_fix(md->ReplyToQ, sizeof(md->ReplyToQ),
               o.strs.count(MQCA_REMOTE_Q_NAME) ? o.strs[MQCA_REMOTE_Q_NAME] : rq);
        qe_fix(md->ReplyToQMgr, sizeof(md->ReplyToQMgr),
               o.strs.count(MQCA_REMOTE_Q_MGR_NAME) ? o.strs[MQCA_REMOTE_Q_MGR_NAME] : "");
        return;
    }
    qe_fix(md->ReplyToQMgr, sizeof(md->ReplyToQMgr), mgr->name);
}

// Assigns GroupId, MsgSeqNumber and Offset of a put in logical order; the handle's state is
// advanced by commit_logical after the put succeeded. Returns MQRC_NONE or a reason.
static MQLONG assign_logical(QeConn* conn, QeHandle* h, MQMD* md)
{
    MQLONG f = md->MsgFlags;
    int inGroup = (f & MQMF_GROUPED) != 0, isSeg = (f & MQMF_SEGMENTED) != 0;
    if (h->putGroupOpen || h->putSegOpen) {
        if (h->putSegOpen && !isSeg) return MQRC_INCOMPLETE_MSG;
        if (h->putGroupOpen && !inGroup) return MQRC_INCOMPLETE_GROUP;
        memcpy(md->GroupId, h->putGroupId, 24);
        if (h->putSegOpen) {
            md->MsgSeqNumber = h->putSeq;
            md->Offset = h->putOffset;
        } else {
            md->MsgSeqNumber = h->putSeq + 1;
            md->Offset = 0;
        }
    } else if (inGroup || isSeg) {
        qe_new_id(conn->mgr, md->GroupId);
        md->MsgSeqNumber = 1;
        md->Offset = 0;
    } else {
        memset(md->GroupId, 0, 24);
        md->MsgSeqNumber = 1;
        md->Offset = 0;
    }
    return MQRC_NONE;
}

static void commit_logical(QeHandle* h, const MQMD* md, size_t len)
{
    MQLONG f = md->MsgFlags;
    memcpy(h->putGroupId, md->GroupId, 24);
    h->putSeq = md->MsgSeqNumber;
    h->putSegOpen = (f & MQMF_SEGMENT) && !(f & MQMF_LAST_SEGMENT);
    h->putOffset = h->putSegOpen ? md->Offset + (MQLONG)len : 0;
    h->putGroupOpen = (f & MQMF_MSG_IN_GROUP) && !(f & MQMF_LAST_MSG_IN_GROUP);
}

// Checks that stop a delivery before its message is built: the put attribute of an alias on
// the way, and the connection's uncommitted-message limit under syncpoint. Returns a reason.
static MQLONG deliver_check(QeConn* conn, const QeDest& d, int syncpoint)
{
    QeManager* mgr = conn->mgr;
    if (!d.q) return MQRC_NOT_OPEN_FOR_OUTPUT;
    if (!d.aliasName.empty()) {
        MQLONG inh;
        if (qmobj_get_int(mgr->store, MQOT_Q, d.aliasName, MQIA_INHIBIT_PUT, &inh) == 0 &&
            inh == MQQA_PUT_INHIBITED)
            return MQRC_PUT_INHIBITED;
    }
    if (syncpoint) {
        qe_mgr_refresh(mgr);
        if ((MQLONG)conn->uow.size() >= mgr->qmMaxUncommitted) return MQRC_SYNCPOINT_LIMIT_REACHED;
    }
    return MQRC_NONE;
}

// Builds the message one destination receives: the application's descriptor with the
// defaults of the first definition on the way, and for a remote destination the data behind
// an MQXQH that holds that descriptor.
static std::unique_ptr<QeMsg> deliver_build(QeManager* mgr, const QeDest& d, const MQMD& appMd,
                                            std::span<const uint8_t> data, const WireProps* props)
{
    QeQueue* q = d.q.get();
    auto m = std::make_unique<QeMsg>();
    m->md = appMd;
    m->md.Version = MQMD_VERSION_2;
    m->md.BackoutCount = 0;
    // The AS_Q_DEF values come from the first definition on the way to the queue.
    if (m->md.Priority == MQPRI_PRIORITY_AS_Q_DEF && d.defPriority != QE_UNSET)
        m->md.Priority = d.defPriority;
    if (m->md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF && d.defPersistence != QE_UNSET)
        m->md.Persistence = d.defPersistence;
    if (d.remote) {
        if (m->md.Priority == MQPRI_PRIORITY_AS_Q_DEF ||
            m->md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF) {
            // Addressed by queue manager name only: the transmission queue's defaults.
            std::lock_guard<std::mutex> lock(q->mu);
            qe_queue_refresh(mgr, q);
            if (m->md.Priority == MQPRI_PRIORITY_AS_Q_DEF) m->md.Priority = q->attrs.defPriority;
            if (m->md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF)
                m->md.Persistence = q->attrs.defPersistence;
        }
        MQMD inner = m->md;
        if (inner.Priority > 9) inner.Priority = 9;
        qe_build_xmit(&inner, d.remoteQ, d.remoteQMgr, data, &m->data);
        memcpy(m->md.Format, MQFMT_XMIT_Q_HEADER, 8);
        m->md.Encoding = MQENC_NATIVE;
        // The MQXQH holds the application's descriptor; the outer one starts a fresh group.
        memset(m->md.GroupId, 0, 24);
        m->md.MsgSeqNumber = 1;
        m->md.Offset = 0;
        m->md.MsgFlags = MQMF_NONE;
        m->md.OriginalLength = MQOL_UNDEFINED;
    } else {
        m->data.assign(data.begin(), data.end());
    }
    if (props && !props->empty()) m->props = *props;
    return m;
}

// Admits a built message to its queue (q->mu held): the queue's own defaults and limits,
// then its expiry, arrival number and key. A queue that is full only of messages that have
// expired is not full: they are discarded first (their stored copies appended to *expired).
// Returns a reason; *warn receives a warning.
static MQLONG deliver_admit(QeManager* mgr, QeQueue* q, QeMsg* m, MQLONG* warn, std::vector<QeStoreOp>* expired)
{
    if (qe_queue_refresh(mgr, q)) return MQRC_Q_DELETED;
    const QeQueueAttrs& a = q->attrs;
    if (a.inhibitPut == MQQA_PUT_INHIBITED) return MQRC_PUT_INHIBITED;
    if (m->md.Priority == MQPRI_PRIORITY_AS_Q_DEF) m->md.Priority = a.defPriority;
    if (m->md.Priority > 9) {
        m->md.Priority = 9;
        *warn = MQRC_PRIORITY_EXCEEDS_MAXIMUM;
    }
    if (m->md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF) m->md.Persistence = a.defPersistence;
    if (m->md.Persistence == MQPER_PERSISTENT && a.definitionType == MQQDT_TEMPORARY_DYNAMIC)
        return MQRC_PERSISTENT_NOT_ALLOWED;
    if ((MQLONG)m->data.size() > a.maxMsgLen) return MQRC_MSG_TOO_BIG_FOR_Q;
    if (q->depth >= a.maxDepth && q->expiring > 0) qe_queue_expire(mgr, q, qe_now_ms(), expired);
    if (q->depth >= a.maxDepth) return MQRC_Q_FULL;
    if (m->md.Expiry != MQEI_UNLIMITED) {
        m->expireAtMs = qe_now_ms() + (int64_t)m->md.Expiry * 100;
        q->expiring++;
    }
    m->seq = mgr->seq.fetch_add(1, std::memory_order_relaxed);
    m->key = qe_msg_key(q, m->md.Priority, m->seq);
    return MQRC_NONE;
}

// A persistent message put outside syncpoint: it holds its place on the queue (pending, so
// that no get sees it) while the store writes it with lock released; it becomes visible once
// written, and leaves the queue again when the write failed. Returns a reason.
static MQLONG deliver_stored(QeManager* mgr, QeQueue* q, std::unique_ptr<QeMsg> m,
                             std::unique_lock<std::mutex>& lock)
{
    QeMsg* raw = m.get();
    raw->state = QE_MSG_PUT_PENDING;
    qe_msg_add(q, std::move(m));
    q->depth++;
    q->uncommitted++;
    lock.unlock();
    std::vector<uint8_t> pbuf;
    qe_props_encode(raw->props, &pbuf);
    QeStoreOp op;
    op.insert = 1;
    op.msg.qName = q->name;
    op.msg.seq = raw->seq;
    op.msg.md = raw->md;
    op.msg.data = raw->data;
    op.msg.props = pbuf;
    op.msg.expireAtMs = raw->expireAtMs;
    int failed = msgstore_apply(mgr->ms, std::span<const QeStoreOp>(&op, 1));
    lock.lock();
    q->uncommitted--;
    if (failed) {
        q->depth--;
        qe_msg_remove(q, raw);
        return MQRC_RESOURCE_PROBLEM;
    }
    raw->state = QE_MSG_VISIBLE;
    raw->stored = 1;
    qe_queue_wake_msg(mgr, q, raw);
    return MQRC_NONE;
}

// What follows the arrival of a message put outside a unit of work.
void qe_msg_arrived(QeManager* mgr, QeQueue* q, const QeMsg* m, std::vector<QeSysMsg>* sys)
{
    qe_trigger_check(mgr, q, m, sys);
    if (q->attrs.usage != MQUS_TRANSMISSION) qe_report_make(mgr, m, MQFB_COA, sys);
}

// Puts one prepared message to one destination. appMd is the message's own descriptor;
// Priority and Persistence are resolved here, per destination. Returns a reason.
static MQLONG deliver(QeConn* conn, const QeDest& d, const MQMD& appMd,
                      std::span<const uint8_t> data, const WireProps* props, int syncpoint,
                      MQLONG* warn)
{
    QeManager* mgr = conn->mgr;
    MQLONG r = deliver_check(conn, d, syncpoint);
    if (r != MQRC_NONE) return r;
    std::unique_ptr<QeMsg> m = deliver_build(mgr, d, appMd, data, props);
    QeQueue* q = d.q.get();
    QeDeferredStore expired(mgr->ms);
    std::unique_lock<std::mutex> lock(q->mu);
    r = deliver_admit(mgr, q, m.get(), warn, &expired.ops);
    if (r == MQRC_Q_FULL) qe_depth_events(mgr, q, 0, 0, 1);
    if (r != MQRC_NONE) return r;
    QeMsg* raw = m.get();
    std::vector<QeSysMsg> sys;
    if (syncpoint) {
        raw->state = QE_MSG_PUT_PENDING;
        raw->owner = conn;
        qe_msg_add(q, std::move(m));
        q->depth++;
        q->uncommitted++;
        conn->uow.push_back(QeUowEntry{d.q, raw, QE_UOW_PUT});
        qe_depth_events(mgr, q, 1, 0, 0);
        if (q->depth > QE_DEEP_QUEUE) q->deepSinceTrim = 1;
        // Uncommitted messages count towards triggering; the trigger message itself waits
        // for the commit (and the arrival report with it).
        qe_trigger_check(mgr, q, raw, &sys);
        for (QeSysMsg& x : sys) conn->uowSys.push_back(std::move(x));
        return MQRC_NONE;
    }
    if (raw->md.Persistence == MQPER_PERSISTENT) {
        r = deliver_stored(mgr, q, std::move(m), lock);
        if (r != MQRC_NONE) return r;
    } else {
        qe_msg_add(q, std::move(m));
        q->depth++;
        qe_queue_wake_msg(mgr, q, raw);
    }
    qe_depth_events(mgr, q, 1, 0, 0);
    if (q->depth > QE_DEEP_QUEUE) q->deepSinceTrim = 1;
    qe_msg_arrived(mgr, q, raw, &sys);
    qe_msg_settle(q, raw);
    for (QeSysMsg& x : sys) qe_outbox_add(mgr, std::move(x));
    return MQRC_NONE;
}

// Checks a put against its handle, options and descriptor before anything is built.
// Returns MQRC_NONE or the reason the call fails with.
static MQLONG put_check(QeConn* conn, const QeHandle* h, const MQMD* md, const MQPMO* pmo,
                        std::span<const uint8_t> data, int put1)
{
    QeManager* mgr = conn->mgr;
    if (!h) return MQRC_HOBJ_ERROR;
    if (mgr->stopping) return MQRC_Q_MGR_STOPPING;
    if (mgr->quiescing && (pmo->Options & MQPMO_FAIL_IF_QUIESCING)) return MQRC_Q_MGR_QUIESCING;
    if (h->objType != MQOT_Q || !(h->options & MQOO_OUTPUT)) return MQRC_NOT_OPEN_FOR_OUTPUT;
    MQLONG o = pmo->Options;
    if (o & ~MQPMO_KNOWN) return MQRC_OPTIONS_ERROR;
    if ((o & MQPMO_SYNCPOINT) && (o & MQPMO_NO_SYNCPOINT)) return MQRC_OPTIONS_ERROR;
    if ((o & MQPMO_ASYNC_RESPONSE) && (o & MQPMO_SYNC_RESPONSE)) return MQRC_OPTIONS_ERROR;
    // Alternate user authority is checked when a queue is opened: only MQPUT1 opens one.
    if ((o & MQPMO_ALTERNATE_USER_AUTHORITY) && !put1) return MQRC_OPTIONS_ERROR;
    MQLONG ctx = o & MQPMO_CONTEXTS;
    if (ctx & (ctx - 1)) return MQRC_OPTIONS_ERROR;
    for (const QeCtxRule* r = CONTEXT_RULES; r->pmo; r++)
        if ((o & r->pmo) && !(h->options & r->needAny)) return r->reason;
    if (pmo->Version >= MQPMO_VERSION_2) {
        if (pmo->RecsPresent < 0) return MQRC_RECS_PRESENT_ERROR;
        if (pmo->PutMsgRecFields & ~(MQPMRF_MSG_ID | MQPMRF_CORREL_ID | MQPMRF_GROUP_ID |
                                     MQPMRF_FEEDBACK | MQPMRF_ACCOUNTING_TOKEN))
            return MQRC_PMO_RECORD_FLAGS_ERROR;
        if ((pmo->PutMsgRecFields & MQPMRF_ACCOUNTING_TOKEN) &&
            !(o & (MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT)))
            return MQRC_PMO_RECORD_FLAGS_ERROR;
    }
    MQLONG r = check_md(md);
    if (r != MQRC_NONE) return r;
    qe_mgr_refresh(mgr);
    if ((MQLONG)data.size() > mgr->qmMaxMsgLen) return MQRC_MSG_TOO_BIG_FOR_Q_MGR;
    return MQRC_NONE;
}

// Builds the message's own descriptor from the application's: the version-2 fields (from an
// MQMDE in front of the data of a version-1 descriptor, which *data then skips), the group
// fields of logical order, the context, the normalised texts and a new CorrelId when asked.
// *logical is set when the put is in logical order. Returns a reason.
static MQLONG put_descriptor(QeConn* conn, QeHandle* h, const MQMD* md, const MQPMO* pmo,
                             std::span<const uint8_t>* data, MQMD* msgMd, int* logical)
{
    QeManager* mgr = conn->mgr;
    MQLONG o = pmo->Options;
    *msgMd = *md;
    if (md->Version < MQMD_VERSION_2) {
        msgMd->Version = MQMD_VERSION_2;
        memset(msgMd->GroupId, 0, 24);
        msgMd->MsgSeqNumber = 1;
        msgMd->Offset = 0;
        msgMd->MsgFlags = MQMF_NONE;
        msgMd->OriginalLength = MQOL_UNDEFINED;
        if (memcmp(md->Format, MQFMT_MD_EXTENSION, 8) == 0) {
            size_t used = qe_take_mde(*data, msgMd);
            if (used) *data = data->subspan(used);
        }
    }
    *logical = (o & MQPMO_LOGICAL_ORDER) && md->Version >= MQMD_VERSION_2;
    if (*logical) {
        MQLONG r = assign_logical(conn, h, msgMd);
        if (r != MQRC_NONE) return r;
    } else if ((msgMd->MsgFlags & (MQMF_GROUPED | MQMF_SEGMENTED)) && qe_id_none(msgMd->GroupId, 24) &&
               !h->isList) {
        qe_new_id(mgr, msgMd->GroupId);
    }
    MQLONG r = apply_context(conn, pmo, msgMd);
    if (r != MQRC_NONE) return r;
    finish_descriptor(mgr, msgMd);
    if ((o & MQPMO_NEW_CORREL_ID)) qe_new_id(mgr, msgMd->CorrelId);
    return MQRC_NONE;
}

// The largest segment a message put to h must be split into: the local queue's MAXMSGL when
// the message allows segmentation and is longer; 0 when it goes whole.
static MQLONG segment_limit(QeManager* mgr, const QeHandle* h, const MQMD* msgMd, size_t len)
{
    if (!(msgMd->MsgFlags & MQMF_SEGMENTATION_ALLOWED) || h->dest.remote || !h->dest.q) return 0;
    QeQueue* q = h->dest.q.get();
    std::lock_guard<std::mutex> lock(q->mu);
    if (qe_queue_refresh(mgr, q)) return 0;
    return (MQLONG)len > q->attrs.maxMsgLen && q->attrs.maxMsgLen > 0 ? q->attrs.maxMsgLen : 0;
}

// Puts a message the queue manager segments: pieces of at most limit bytes, of one group, in
// one unit of work (the application's under syncpoint, else one of the call's own, which
// needs the connection to have none open). *msgMd ends as the last segment's descriptor.
static MQLONG deliver_segments(QeConn* conn, QeHandle* h, const MQPMO* pmo, MQMD* msgMd,
                               std::span<const uint8_t> data, const WireProps* props, MQLONG limit, MQLONG* warn)
{
    QeManager* mgr = conn->mgr;
    int sp = (pmo->Options & MQPMO_SYNCPOINT) != 0;
    if (!sp && !conn->uow.empty()) return MQRC_UOW_NOT_AVAILABLE;
    MQMD base = *msgMd;
    if (qe_id_none(base.GroupId, 24)) qe_new_id(mgr, base.GroupId);
    int wasSegment = (base.MsgFlags & MQMF_SEGMENT) != 0;
    int endsMessage = !wasSegment || (base.MsgFlags & MQMF_LAST_SEGMENT);
    MQLONG offset0 = wasSegment ? base.Offset : 0;
    int ownIds = (pmo->Options & MQPMO_NEW_MSG_ID) || qe_id_none(base.MsgId, 24);
    MQLONG r = MQRC_NONE;
    for (size_t off = 0; off < data.size() && r == MQRC_NONE; off += (size_t)limit) {
        size_t n = data.size() - off < (size_t)limit ? data.size() - off : (size_t)limit;
        int last = off + n == data.size();
        MQMD one = base;
        one.MsgFlags = (base.MsgFlags & ~(MQMF_SEGMENT | MQMF_LAST_SEGMENT)) |
                       (last && endsMessage ? MQMF_LAST_SEGMENT : MQMF_SEGMENT);
        one.Offset = offset0 + (MQLONG)off;
        if (ownIds) qe_new_id(mgr, one.MsgId);
        r = deliver(conn, h->dest, one, data.subspan(off, n), off == 0 ? props : nullptr, 1, warn);
        if (r == MQRC_NONE) *msgMd = one;
    }
    if (!sp) {
        MQLONG e = qe_uow_end(conn, r == MQRC_NONE);
        if (r == MQRC_NONE && e != MQRC_NONE) r = e;
    }
    return r;
}

// The put to the one destination of a queue handle.
static void put_single(QeConn* conn, QeHandle* h, MQMD* md, MQPMO* pmo, MQMD* msgMd,
                       std::span<const uint8_t> data, const WireProps* props, int logical, MQLONG* cc,
                       MQLONG* rc)
{
    MQLONG warn = MQRC_NONE;
    if ((pmo->Options & MQPMO_NEW_MSG_ID) || qe_id_none(msgMd->MsgId, 24)) qe_new_id(conn->mgr, msgMd->MsgId);
    MQMD whole = *msgMd;
    MQLONG limit = segment_limit(conn->mgr, h, msgMd, data.size());
    MQLONG r = limit ? deliver_segments(conn, h, pmo, msgMd, data, props, limit, &warn)
                     : deliver(conn, h->dest, *msgMd, data, props, (pmo->Options & MQPMO_SYNCPOINT) != 0, &warn);
    if (r != MQRC_NONE) return qe_result(r, cc, rc);
    if (logical) commit_logical(h, &whole, data.size());
    // Output: identifiers, context and group fields as the message carries them; the rest of
    // the application's descriptor is left as it was.
    MQMD app = *md;
    if (md->Version >= MQMD_VERSION_2)
        *md = *msgMd;
    else
        memcpy(md, msgMd, sizeof(MQMD1));
    md->Version = app.Version;
    md->Priority = app.Priority;
    md->Persistence = app.Persistence;
    md->Encoding = app.Encoding;
    md->CodedCharSetId = app.CodedCharSetId;
    memcpy(md->Format, app.Format, 8);
    qe_fix(pmo->ResolvedQName, 48, h->dest.resolvedQ);
    qe_fix(pmo->ResolvedQMgrName, 48, h->dest.resolvedQMgr);
    pmo->KnownDestCount = h->dest.remote ? 0 : 1;
    pmo->UnknownDestCount = h->dest.remote ? 1 : 0;
    pmo->InvalidDestCount = 0;
    qe_result(warn, cc, rc);
}

// The put to a distribution list: one copy per destination, the put-message records applied
// per destination, a response record per destination, and the call's result from them.
static void put_list(QeConn* conn, QeHandle* h, MQMD* md, MQPMO* pmo, const MQMD& msgMd,
                     std::span<const uint8_t> data, const WireProps* props,
                     std::vector<QePutMsgRec>* putMsgRecs, std::vector<MQRR>* responseRecs, int logical,
                     MQLONG* cc, MQLONG* rc)
{
    QeManager* mgr = conn->mgr;
    MQLONG o = pmo->Options;
    int syncpoint = (o & MQPMO_SYNCPOINT) != 0;
    MQLONG warn = MQRC_NONE;
    size_t n = h->list.size();
    std::vector<MQRR> rr(n);
    MQLONG known = 0, unknown = 0, invalid = 0, first = MQRC_NONE;
    int same = 1;
    MQLONG f = pmo->Version >= MQPMO_VERSION_2 ? pmo->PutMsgRecFields : 0;
    if (putMsgRecs && putMsgRecs->size() < n && pmo->Version >= MQPMO_VERSION_2 && pmo->RecsPresent > 0 && f)
        putMsgRecs->resize(n, QePutMsgRec{});
    for (size_t i = 0; i < n; i++) {
        const QeDest& d = h->list[i];
        MQMD one = msgMd;
        QePutMsgRec* pr = (putMsgRecs && i < putMsgRecs->size() && f) ? &(*putMsgRecs)[i] : nullptr;
        if (pr && (f & MQPMRF_MSG_ID)) memcpy(one.MsgId, pr->MsgId, 24);
        if (pr && (f & MQPMRF_CORREL_ID)) memcpy(one.CorrelId, pr->CorrelId, 24);
        if (pr && (f & MQPMRF_GROUP_ID)) memcpy(one.GroupId, pr->GroupId, 24);
        if (pr && (f & MQPMRF_FEEDBACK)) one.Feedback = pr->Feedback;
        if (pr && (f & MQPMRF_ACCOUNTING_TOKEN)) memcpy(one.AccountingToken, pr->AccountingToken, 32);
        if ((o & MQPMO_NEW_MSG_ID) || qe_id_none(one.MsgId, 24)) qe_new_id(mgr, one.MsgId);
        if ((one.MsgFlags & (MQMF_GROUPED | MQMF_SEGMENTED)) && !logical && qe_id_none(one.GroupId, 24))
            qe_new_id(mgr, one.GroupId);
        MQLONG reason = d.openRc != MQRC_NONE ? d.openRc : deliver(conn, d, one, data, props, syncpoint, &warn);
        qe_result(reason, &rr[i].CompCode, &rr[i].Reason);
        if (reason == MQRC_NONE) {
            if (d.remote)
                unknown++;
            else
                known++;
            if (pr && (f & MQPMRF_MSG_ID)) memcpy(pr->MsgId, one.MsgId, 24);
            if (pr && (f & MQPMRF_GROUP_ID)) memcpy(pr->GroupId, one.GroupId, 24);
        } else {
            invalid++;
        }
        if (i == 0)
            first = reason;
        else if (reason != first)
            same = 0;
    }
    if (logical && invalid < (MQLONG)n) commit_logical(h, &msgMd, data.size());
    pmo->KnownDestCount = known;
    pmo->UnknownDestCount = unknown;
    pmo->InvalidDestCount = invalid;
    if (responseRecs) *responseRecs = rr;
    if (invalid == 0) {
        // The descriptor's MsgId is left as the application gave it: each destination may
        // carry its own, returned only through put-message records.
        MQLONG ver = md->Version;
        copy_identity(&msgMd, md);
        copy_origin(&msgMd, md);
        md->Version = ver;
        return qe_result(warn, cc, rc);
    }
    if (invalid == (MQLONG)n && same) return qe_result(first, cc, rc);
    *cc = invalid == (MQLONG)n ? MQCC_FAILED : MQCC_WARNING;
    *rc = MQRC_MULTIPLE_REASONS;
}

// MQPUT, or the put of an MQPUT1 (put1 non-zero: MQPMO_ALTERNATE_USER_AUTHORITY allowed).
static void put_impl(QeConn* conn, MQHOBJ hobj, MQMD* md, MQPMO* pmo,
                     std::span<const uint8_t> data, const WireProps* props,
                     std::vector<QePutMsgRec>* putMsgRecs, std::vector<MQRR>* responseRecs,
                     int put1, MQLONG* cc, MQLONG* rc)
{
    try {
        QeHandle* h = qe_handle(conn, hobj);
        MQLONG r = put_check(conn, h, md, pmo, data, put1);
        if (r != MQRC_NONE) return qe_result(r, cc, rc);
        MQMD msgMd;
        int logical = 0;
        int sp = (pmo->Options & MQPMO_SYNCPOINT) != 0;
        MQLONG uowWarn = MQRC_NONE;
        if ((h->putGroupOpen || h->putSegOpen) && sp != h->putSyncpoint) {
            if ((pmo->Options & MQPMO_LOGICAL_ORDER) && md->Version >= MQMD_VERSION_2)
                return qe_result(MQRC_INCONSISTENT_UOW, cc, rc);
            if (h->putLastLogical) uowWarn = MQRC_INCONSISTENT_UOW;
        }
        r = put_descriptor(conn, h, md, pmo, &data, &msgMd, &logical);
        if (r != MQRC_NONE) return qe_result(r, cc, rc);
        if (!h->isList)
            put_single(conn, h, md, pmo, &msgMd, data, props, logical, cc, rc);
        else
            put_list(conn, h, md, pmo, msgMd, data, props, putMsgRecs, responseRecs, logical, cc, rc);
        if (*cc != MQCC_FAILED) {
            h->putLastLogical = logical;
            if (logical) h->putSyncpoint = sp;
            if (*cc == MQCC_OK && uowWarn != MQRC_NONE) {
                *cc = MQCC_WARNING;  // a warning here, a failure in logical order
                *rc = uowWarn;
            }
        }
        if (*rc == MQRC_PUT_INHIBITED) qe_qmgr_event(conn, *rc, h->objName, h->objQMgr);
        qe_outbox_flush(conn->mgr);
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
    }
}

void qe_put(QeConn* conn, MQHOBJ hobj, MQMD* md, MQPMO* pmo, std::span<const uint8_t> data,
            const WireProps* props, std::vector<QePutMsgRec>* putMsgRecs,
            std::vector<MQRR>* responseRecs, MQLONG* cc, MQLONG* rc)
{
    put_impl(conn, hobj, md, pmo, data, props, putMsgRecs, responseRecs, 0, cc, rc);
}

// Open options an MQPUT1 needs for its put options.
struct QePut1Open {
    MQLONG pmo;
    MQLONG oo;
};
static const QePut1Open PUT1_OPEN[] = {
    {MQPMO_PASS_IDENTITY_CONTEXT, MQOO_PASS_IDENTITY_CONTEXT},
    {MQPMO_PASS_ALL_CONTEXT, MQOO_PASS_ALL_CONTEXT},
    {MQPMO_SET_IDENTITY_CONTEXT, MQOO_SET_IDENTITY_CONTEXT},
    {MQPMO_SET_ALL_CONTEXT, MQOO_SET_ALL_CONTEXT},
    {MQPMO_ALTERNATE_USER_AUTHORITY, MQOO_ALTERNATE_USER_AUTHORITY},
    {MQPMO_FAIL_IF_QUIESCING, MQOO_FAIL_IF_QUIESCING},
    {0, 0}};

void qe_put1(QeConn* conn, MQOD* od, const std::vector<MQOR>* objectRecs, MQMD* md, MQPMO* pmo,
             std::span<const uint8_t> data, const WireProps* props,
             std::vector<QePutMsgRec>* putMsgRecs, std::vector<MQRR>* responseRecs, MQLONG* cc,
             MQLONG* rc)
{
    if (pmo->Options & MQPMO_LOGICAL_ORDER) return qe_result(MQRC_OPTIONS_ERROR, cc, rc);
    if (od->ObjectType == MQOT_Q && !(od->Version >= MQOD_VERSION_2 && od->RecsPresent > 0)) {
        // A model queue can only be opened: MQPUT1 has no handle to keep its dynamic queue.
        std::string qm = qe_str(od->ObjectQMgrName, sizeof(od->ObjectQMgrName));
        MQLONG qt;
        if ((qm.empty() || qm == conn->mgr->name) &&
            qmobj_get_int(conn->mgr->store, MQOT_Q, qe_str(od->ObjectName, sizeof(od->ObjectName)),
                          MQIA_Q_TYPE, &qt) == 0 &&
            qt == MQQT_MODEL)
            return qe_result(MQRC_Q_TYPE_ERROR, cc, rc);
    }
    MQLONG oo = MQOO_OUTPUT;
    for (const QePut1Open* p = PUT1_OPEN; p->pmo; p++)
        if (pmo->Options & p->pmo) oo |= p->oo;
    MQHOBJ h = MQHO_NONE;
    MQLONG occ, orc;
    std::vector<MQRR> openRr;
    qe_open(conn, od, oo, objectRecs, &openRr, &h, &occ, &orc);
    if (occ == MQCC_FAILED) {
        if (responseRecs) *responseRecs = openRr;
        *cc = occ;
        *rc = orc;
        return;
    }
    put_impl(conn, h, md, pmo, data, props, putMsgRecs, responseRecs, 1, cc, rc);
    MQLONG ccc, crc;
    qe_close(conn, &h, MQCO_NONE, &ccc, &crc);
}
