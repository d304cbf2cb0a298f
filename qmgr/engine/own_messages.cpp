// The messages the queue manager sends of its own accord: report messages (confirm on
// arrival, confirm on delivery, expiration), trigger messages on initiation queues, and the
// dead-letter queue that takes what cannot be delivered. They are built wherever the event
// happens (usually under a queue's mutex); queue depth events (PCF on SYSTEM.ADMIN.PERFM.EVENT)
// likewise and put by qe_outbox_flush once no lock is held,
// through a connection of the queue manager's own.
#include "qmgr/engine/engine_internal.h"
#include "qmgr/engine/objects.h"

#include "qmgr/wire/pcf.h"

#include <pwd.h>
#include <unistd.h>

// Report data: none, the first 100 bytes, or all of it, by the three bits of one kind.
struct QeReportKind {
    MQLONG feedback;
    MQLONG plain, withData, withFullData;
};
static const QeReportKind REPORT_KINDS[] = {
    {MQFB_COA, MQRO_COA, MQRO_COA_WITH_DATA, MQRO_COA_WITH_FULL_DATA},
    {MQFB_COD, MQRO_COD, MQRO_COD_WITH_DATA, MQRO_COD_WITH_FULL_DATA},
    {MQFB_EXPIRATION, MQRO_EXPIRATION, MQRO_EXPIRATION_WITH_DATA, MQRO_EXPIRATION_WITH_FULL_DATA},
    {0, 0, 0, 0}};

// Bytes of the original message a report "with data" carries.
static const size_t REPORT_DATA_LENGTH = 100;

// The user the queue manager's own messages are put as (its process's user, 12 characters).
static std::string qmgr_user()
{
    struct passwd pw, *res = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof(buf), &res) != 0 || !res) return "";
    return std::string(pw.pw_name).substr(0, 12);
}

// Origin context of a message made by the queue manager: its type, its name, the time now.
static void qmgr_origin(QeManager* mgr, MQMD* md)
{
    md->PutApplType = MQAT_QMGR;
    qe_fix(md->PutApplName, sizeof(md->PutApplName), mgr->name.substr(0, 28));
    qe_stamp_now(md->PutDate, md->PutTime);
    qe_fix(md->ApplOriginData, sizeof(md->ApplOriginData), "");
}

// Exception reports carry the reason the message could not be delivered as their feedback.
static const QeReportKind EXCEPTION_KIND = {0, MQRO_EXCEPTION, MQRO_EXCEPTION_WITH_DATA,
                                            MQRO_EXCEPTION_WITH_FULL_DATA};

static int report_build(QeManager* mgr, const QeMsg* m, const QeReportKind* k, MQLONG feedback,
                        std::vector<QeSysMsg>* out);

int qe_report_make(QeManager* mgr, const QeMsg* m, MQLONG feedback, std::vector<QeSysMsg>* out)
{
    const QeReportKind* k = REPORT_KINDS;
    while (k->feedback && k->feedback != feedback) k++;
    if (!k->feedback) return 0;
    return report_build(mgr, m, k, feedback, out);
}

int qe_exception_report(QeManager* mgr, const MQMD* original, std::span<const uint8_t> data, MQLONG reason,
                        QeReport* out)
{
    QeMsg m;
    m.md = *original;
    m.md.Version = MQMD_VERSION_2;
    m.data.assign(data.begin(), data.end());
    if (original->Expiry > 0) m.expireAtMs = qe_now_ms() + (int64_t)original->Expiry * 100;
    std::vector<QeSysMsg> made;
    if (!report_build(mgr, &m, &EXCEPTION_KIND, reason, &made)) return 0;
    out->q = made[0].q;
    out->qm = made[0].qm;
    out->md = made[0].md;
    out->data = std::move(made[0].data);
    return 1;
}

static int report_build(QeManager* mgr, const QeMsg* m, const QeReportKind* k, MQLONG feedback,
                        std::vector<QeSysMsg>* out)
{
    const MQMD& o = m->md;
    if (!(o.Report & k->plain)) return 0;
    std::string rq = qe_str(o.ReplyToQ, sizeof(o.ReplyToQ));
    if (rq.empty()) return 0;  // a put asking for reports has a reply queue; older messages may not
    size_t n = 0, len = qe_msg_len(m);
    if ((o.Report & k->withFullData) == k->withFullData)
        n = len;
    else if ((o.Report & k->withData) == k->withData)
        n = len < REPORT_DATA_LENGTH ? len : REPORT_DATA_LENGTH;
    // A body kept in the store or the spill file only is read for the report (a report
    // without it when it cannot be read).
    std::vector<uint8_t> kept;
    const std::vector<uint8_t>* body = &m->data;
    if ((m->bodyInStore || m->bodyInSpill) && n > 0) {
        if (qe_msg_read_data(mgr, m, &kept) || kept.size() < n) n = 0;
        body = &kept;
    }
    QeSysMsg r;
    r.q = rq;
    r.qm = qe_str(o.ReplyToQMgr, sizeof(o.ReplyToQMgr));
    if (r.qm == mgr->name) r.qm.clear();
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.MsgType = MQMT_REPORT;
    md.Feedback = feedback;
    md.Report = MQRO_NONE;
    md.Expiry = MQEI_UNLIMITED;
    if (o.Report & MQRO_PASS_DISCARD_AND_EXPIRY) {
        md.Report = o.Report & MQRO_DISCARD_MSG;
        if (m->expireAtMs) {
            int64_t left = (m->expireAtMs - qe_now_ms()) / 100;
            md.Expiry = left < 1 ? 1 : (MQLONG)left;
        }
    }
    md.Encoding = o.Encoding;
    md.CodedCharSetId = o.CodedCharSetId;
    memcpy(md.Format, n ? o.Format : MQFMT_NONE, 8);
    md.Priority = o.Priority;
    md.Persistence = o.Persistence;
    if (o.Report & MQRO_PASS_MSG_ID)
        memcpy(md.MsgId, o.MsgId, 24);
    else
        qe_new_id(mgr, md.MsgId);
    memcpy(md.CorrelId, (o.Report & MQRO_PASS_CORREL_ID) ? o.CorrelId : o.MsgId, 24);
    qe_fix(md.ReplyToQ, sizeof(md.ReplyToQ), "");
    qe_fix(md.ReplyToQMgr, sizeof(md.ReplyToQMgr), mgr->name);
    // The identity is the original message's: the report is sent on its user's behalf.
    memcpy(md.UserIdentifier, o.UserIdentifier, sizeof(md.UserIdentifier));
    memcpy(md.AccountingToken, o.AccountingToken, sizeof(md.AccountingToken));
    memcpy(md.ApplIdentityData, o.ApplIdentityData, sizeof(md.ApplIdentityData));
    qmgr_origin(mgr, &md);
    md.OriginalLength = (MQLONG)len;
    r.md = md;
    r.data.assign(body->begin(), body->begin() + (long)n);
    out->push_back(std::move(r));
    return 1;
}

// Number of messages on q (puts in units of work included, gets in them not) with at least
// the priority prio.
static MQLONG count_from_priority(const QeQueue* q, MQLONG prio)
{
    MQLONG n = 0;
    for (const QeMsg* m = qe_msg_first(q); m; m = qe_msg_next(q, m))
        if (m->state != QE_MSG_GET_PENDING && m->md.Priority >= prio) n++;
    return n;
}

static std::string obj_str(const QmObject& o, MQLONG sel)
{
    auto it = o.strs.find(sel);
    return it == o.strs.end() ? std::string() : it->second;
}

void qe_trigger_check(QeManager* mgr, QeQueue* q, const QeMsg* m, std::vector<QeSysMsg>* out)
{
    const QeQueueAttrs& a = q->attrs;
    if (a.triggerControl != MQTC_ON || a.triggerType == MQTT_NONE) return;
    if (m && m->md.Priority < a.triggerMsgPriority) return;
    if (a.inhibitGet == MQQA_GET_INHIBITED) return;
    // FIRST and DEPTH start a server for a queue nobody serves; EVERY starts one per message.
    if (a.triggerType != MQTT_EVERY && q->openInput > 0) return;
    MQLONG count = count_from_priority(q, a.triggerMsgPriority);
    int64_t now = qe_now_ms();
    if (!m && count < 1) return;  // looked at again: triggers when messages wait
    if (m && a.triggerType == MQTT_FIRST && count != 1) {
        // A queue left with messages and no server triggers again once the trigger interval
        // has passed since the last trigger message.
        qe_mgr_refresh(mgr);
        int64_t last = q->lastTriggerMs ? q->lastTriggerMs : mgr->startTimeMs;
        if (now - last < (int64_t)mgr->qmTriggerInterval) return;
    }
    if (a.triggerType == MQTT_DEPTH && count < a.triggerDepth) return;
    QmObject qo;
    if (qmobj_find(mgr->store, MQOT_Q, q->name, &qo) != 0) return;
    std::string initq = obj_str(qo, MQCA_INITIATION_Q_NAME);
    std::string process = obj_str(qo, MQCA_PROCESS_NAME);
    if (initq.empty()) return;
    std::shared_ptr<QeQueue> iq = qe_queue_find(mgr, initq);
    if (!iq || iq.get() == q || iq->inputOpeners.load() <= 0) return;
    QmObject po;
    int haveProcess = !process.empty() && qmobj_find(mgr->store, MQOT_PROCESS, process, &po) == 0;
    // A transmission queue needs no process: its trigger data names the channel.
    if (!haveProcess && a.usage != MQUS_TRANSMISSION) return;
    MQTM tm = {MQTM_DEFAULT};
    qe_fix(tm.QName, sizeof(tm.QName), q->name);
    qe_fix(tm.ProcessName, sizeof(tm.ProcessName), process);
    qe_fix(tm.TriggerData, sizeof(tm.TriggerData), obj_str(qo, MQCA_TRIGGER_DATA));
    qe_fix(tm.ApplId, sizeof(tm.ApplId), haveProcess ? obj_str(po, MQCA_APPL_ID) : "");
    qe_fix(tm.EnvData, sizeof(tm.EnvData), haveProcess ? obj_str(po, MQCA_ENV_DATA) : "");
    qe_fix(tm.UserData, sizeof(tm.UserData), haveProcess ? obj_str(po, MQCA_USER_DATA) : "");
    auto at = po.ints.find(MQIA_APPL_TYPE);
    tm.ApplType = haveProcess && at != po.ints.end() ? at->second : MQAT_UNIX;
    QeSysMsg t;
    t.q = initq;
    t.needsInputOpener = 1;
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.Format, MQFMT_TRIGGER, 8);
    md.Persistence = MQPER_NOT_PERSISTENT;
    md.CodedCharSetId = mgr->qmCcsid;
    qe_fix(md.ReplyToQ, sizeof(md.ReplyToQ), "");
    qe_fix(md.ReplyToQMgr, sizeof(md.ReplyToQMgr), mgr->name);
    qe_fix(md.UserIdentifier, sizeof(md.UserIdentifier), qmgr_user());
    qe_fix(md.ApplIdentityData, sizeof(md.ApplIdentityData), "");
    qmgr_origin(mgr, &md);
    t.md = md;
    t.data.resize(sizeof(tm));
    memcpy(t.data.data(), &tm, sizeof(tm));
    out->push_back(std::move(t));
    q->lastTriggerMs = now;
    if (a.triggerType == MQTT_DEPTH) {
        // DEPTH triggers once: the queue's TRIGGER is switched off until an operator or an
        // application switches it on again.
        qo.ints[MQIA_TRIGGER_CONTROL] = MQTC_OFF;
        std::string err;
        qmobj_put(mgr->store, qo, &err);
        q->attrs.triggerControl = MQTC_OFF;
    }
}

void qe_trigger_rescan(QeManager* mgr, const std::shared_ptr<QeQueue>& only, const std::string& initq)
{
    std::vector<std::shared_ptr<QeQueue>> qs;
    if (only) {
        qs.push_back(only);
    } else {
        std::lock_guard<std::mutex> lock(mgr->qmu);
        for (auto& kv : mgr->queues) qs.push_back(kv.second);
    }
    std::vector<QeSysMsg> sys;
    for (auto& q : qs) {
        std::lock_guard<std::mutex> lock(q->mu);
        if (qe_queue_refresh(mgr, q.get()) || q->attrs.triggerControl != MQTC_ON || q->depth == 0) continue;
        std::string named;
        if (!initq.empty() &&
            (qmobj_get_str(mgr->store, MQOT_Q, q->name, MQCA_INITIATION_Q_NAME, &named) != 0 || named != initq))
            continue;
        qe_trigger_check(mgr, q.get(), nullptr, &sys);
    }
    for (QeSysMsg& x : sys) qe_outbox_add(mgr, std::move(x));
}

// Which depth event an attribute controls, and which it switches on and off when it fires.
struct QeDepthEvent {
    MQLONG reason;
    MQLONG QeQueueAttrs::*attr;
    MQLONG selector;
    MQLONG enables[2];  // selectors switched on
};
static const QeDepthEvent DEPTH_EVENTS[] = {
    {MQRC_Q_DEPTH_HIGH, &QeQueueAttrs::depthHighEvent, MQIA_Q_DEPTH_HIGH_EVENT,
     {MQIA_Q_DEPTH_LOW_EVENT, MQIA_Q_DEPTH_MAX_EVENT}},
    {MQRC_Q_DEPTH_LOW, &QeQueueAttrs::depthLowEvent, MQIA_Q_DEPTH_LOW_EVENT,
     {MQIA_Q_DEPTH_HIGH_EVENT, MQIA_Q_DEPTH_MAX_EVENT}},
    {MQRC_Q_FULL, &QeQueueAttrs::depthMaxEvent, MQIA_Q_DEPTH_MAX_EVENT, {MQIA_Q_DEPTH_LOW_EVENT, 0}},
    {0, nullptr, 0, {0, 0}}};

// The descriptor of an event message, and the message queued for its event queue.
static void queue_event(QeManager* mgr, const char* eventQ, const PcfMessage& ev)
{
    QeSysMsg m;
    m.q = eventQ;
    m.dlqOnFailure = 0;  // no event queue: no event
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.Format, MQFMT_EVENT, 8);
    md.Persistence = MQPER_NOT_PERSISTENT;
    md.CodedCharSetId = mgr->qmCcsid;
    qe_fix(md.ReplyToQ, sizeof(md.ReplyToQ), "");
    qe_fix(md.ReplyToQMgr, sizeof(md.ReplyToQMgr), mgr->name);
    qe_fix(md.UserIdentifier, sizeof(md.UserIdentifier), qmgr_user());
    qe_fix(md.ApplIdentityData, sizeof(md.ApplIdentityData), "");
    qmgr_origin(mgr, &md);
    m.md = md;
    pcf_encode(ev, &m.data);
    qe_outbox_add(mgr, std::move(m));
}

// The header of an event message of command and reason.
static void event_header(PcfMessage* ev, MQLONG command, MQLONG reason)
{
    ev->hdr.Type = MQCFT_EVENT;
    ev->hdr.StrucLength = MQCFH_STRUC_LENGTH;
    ev->hdr.Version = MQCFH_VERSION_1;
    ev->hdr.Command = command;
    ev->hdr.MsgSeqNumber = 1;
    ev->hdr.Control = MQCFC_LAST;
    ev->hdr.CompCode = MQCC_WARNING;
    ev->hdr.Reason = reason;
}

void qe_qmgr_event(QeConn* conn, MQLONG reason, const std::string& qName, const std::string& objQMgr)
{
    QeManager* mgr = conn->mgr;
    if (conn->info.applType == MQAT_QMGR) return;
    qe_mgr_refresh(mgr);
    int local = reason == MQRC_UNKNOWN_OBJECT_NAME;
    if ((local ? mgr->qmLocalEvents : mgr->qmInhibitEvents) != MQEVR_ENABLED) return;
    PcfMessage ev;
    event_header(&ev, MQCMD_Q_MGR_EVENT, reason);
    ev.params.push_back(pcf_str(MQCA_Q_MGR_NAME, mgr->name));
    if (!local) ev.params.push_back(pcf_str(MQCA_Q_NAME, qName));
    ev.params.push_back(pcf_int(MQIA_APPL_TYPE, conn->info.applType));
    const std::string& a = conn->info.applName;
    ev.params.push_back(pcf_str(MQCACF_APPL_NAME, a.size() > 28 ? a.substr(a.size() - 28) : a));
    if (local) {
        ev.params.push_back(pcf_str(MQCACF_OBJECT_Q_MGR_NAME, objQMgr));
        ev.params.push_back(pcf_str(MQCA_Q_NAME, qName));
    }
    if (!conn->info.channel.empty()) {
        ev.params.push_back(pcf_str(MQCACH_CONNECTION_NAME, conn->info.connName));
        ev.params.push_back(pcf_str(MQCACH_CHANNEL_NAME, conn->info.channel));
    }
    queue_event(mgr, "SYSTEM.ADMIN.QMGR.EVENT", ev);
}

// The open failures IBM makes local and remote events of, and what each event carries
// beyond the queue manager, queue and application.
struct QeOpenEvent {
    MQLONG reason;
    int remote;        // REMOTEEV (else LOCALEV)
    int xmitq;         // XmitQName: the transmission queue the resolution arrived at
    int base;          // BaseObjectName (and QType for a type error): the alias's base queue
    int objQMgrAlways; // ObjectQMgrName even when it names this queue manager
};
static const QeOpenEvent OPEN_EVENTS[] = {
    {MQRC_UNKNOWN_ALIAS_BASE_Q, 0, 0, 1, 0},
    {MQRC_ALIAS_BASE_Q_TYPE_ERROR, 0, 0, 2, 0},
    {MQRC_UNKNOWN_REMOTE_Q_MGR, 1, 0, 0, 1},
    {MQRC_UNKNOWN_XMIT_Q, 1, 1, 0, 0},
    {MQRC_XMIT_Q_USAGE_ERROR, 1, 1, 0, 0},
    {MQRC_REMOTE_Q_NAME_ERROR, 1, 0, 0, 0},
    {MQRC_Q_TYPE_ERROR, 1, 0, 0, 1},
    {0, 0, 0, 0, 0}};

// A string attribute of a queue definition, without the blanks it may have been stored with
// ("" when there is none).
static std::string queue_text(QeManager* mgr, const std::string& q, MQLONG selector)
{
    std::string v;
    if (qmobj_get_str(mgr->store, MQOT_Q, q, selector, &v) != 0) return "";
    return qe_str(v.data(), v.size());
}

// The transmission queue an open of qName at objQMgr resolved to, as the open does: the remote
// definition's (or queue-manager alias's) XMITQ, else a queue named after the queue manager,
// else the default transmission queue.
static std::string resolved_xmitq(QeManager* mgr, const std::string& qName, const std::string& objQMgr)
{
    std::string def = objQMgr.empty() || objQMgr == mgr->name ? qName : objQMgr;
    std::string xq = queue_text(mgr, def, MQCA_XMIT_Q_NAME);
    if (!xq.empty()) return xq;
    std::string rqm = objQMgr.empty() || objQMgr == mgr->name ? queue_text(mgr, def, MQCA_REMOTE_Q_MGR_NAME) : objQMgr;
    MQLONG qt = 0;
    if (!rqm.empty() && qmobj_get_int(mgr->store, MQOT_Q, rqm, MQIA_Q_TYPE, &qt) == 0 && qt == MQQT_LOCAL) return rqm;
    std::lock_guard<std::mutex> lock(mgr->amu);
    return mgr->defXmitQ;
}

void qe_open_failure_event(QeConn* conn, MQLONG reason, const MQOD* od)
{
    QeManager* mgr = conn->mgr;
    std::string qName = qe_str(od->ObjectName, sizeof(od->ObjectName));
    std::string objQMgr = qe_str(od->ObjectQMgrName, sizeof(od->ObjectQMgrName));
    if (reason == MQRC_UNKNOWN_OBJECT_NAME) return qe_qmgr_event(conn, reason, qName, objQMgr);
    const QeOpenEvent* e = OPEN_EVENTS;
    while (e->reason && e->reason != reason) e++;
    if (!e->reason || conn->info.applType == MQAT_QMGR) return;
    qe_mgr_refresh(mgr);
    MQLONG enabled = MQEVR_DISABLED;
    if (e->remote)
        qmobj_get_int(mgr->store, MQOT_Q_MGR, mgr->name, MQIA_REMOTE_EVENT, &enabled);
    else
        enabled = mgr->qmLocalEvents;
    if (enabled != MQEVR_ENABLED) return;
    PcfMessage ev;
    event_header(&ev, MQCMD_Q_MGR_EVENT, reason);
    ev.params.push_back(pcf_str(MQCA_Q_MGR_NAME, mgr->name));
    ev.params.push_back(pcf_str(MQCA_Q_NAME, qName));
    if (e->xmitq) ev.params.push_back(pcf_str(MQCA_XMIT_Q_NAME, resolved_xmitq(mgr, qName, objQMgr)));
    if (e->base) {
        std::string base = queue_text(mgr, qName, MQCA_BASE_Q_NAME);
        ev.params.push_back(pcf_str(MQCA_BASE_OBJECT_NAME, base));
        MQLONG bt = 0;
        if (e->base == 2 && qmobj_get_int(mgr->store, MQOT_Q, base, MQIA_Q_TYPE, &bt) == 0)
            ev.params.push_back(pcf_int(MQIA_Q_TYPE, bt));
    }
    ev.params.push_back(pcf_int(MQIA_APPL_TYPE, conn->info.applType));
    const std::string& a = conn->info.applName;
    ev.params.push_back(pcf_str(MQCACF_APPL_NAME, a.size() > 28 ? a.substr(a.size() - 28) : a));
    if (e->objQMgrAlways || (!objQMgr.empty() && objQMgr != mgr->name))
        ev.params.push_back(pcf_str(MQCACF_OBJECT_Q_MGR_NAME, objQMgr));
    if (!conn->info.channel.empty()) {
        ev.params.push_back(pcf_str(MQCACH_CONNECTION_NAME, conn->info.connName));
        ev.params.push_back(pcf_str(MQCACH_CHANNEL_NAME, conn->info.channel));
    }
    queue_event(mgr, "SYSTEM.ADMIN.QMGR.EVENT", ev);
}

// Commands that only read: CMDEV(NODISPLAY) makes no event of them.
static const MQLONG INQUIRY_COMMANDS[] = {
    MQCMD_INQUIRE_Q_MGR, MQCMD_INQUIRE_Q_MGR_STATUS, MQCMD_INQUIRE_Q, MQCMD_INQUIRE_Q_NAMES,
    MQCMD_INQUIRE_Q_STATUS, MQCMD_INQUIRE_CHANNEL, MQCMD_INQUIRE_CHANNEL_NAMES,
    MQCMD_INQUIRE_CHANNEL_STATUS, MQCMD_INQUIRE_LISTENER, MQCMD_INQUIRE_LISTENER_STATUS,
    MQCMD_INQUIRE_CONNECTION, MQCMD_INQUIRE_CLUSTER_Q_MGR, MQCMD_INQUIRE_NAMELIST,
    MQCMD_INQUIRE_NAMELIST_NAMES, MQCMD_INQUIRE_PROCESS, MQCMD_INQUIRE_PROCESS_NAMES,
    MQCMD_INQUIRE_CHLAUTH_RECS, MQCMD_INQUIRE_AUTH_INFO, MQCMD_INQUIRE_AUTH_INFO_NAMES,
    MQCMD_INQUIRE_AUTH_RECS, MQCMD_INQUIRE_ENTITY_AUTH, MQCMD_INQUIRE_SERVICE,
    MQCMD_INQUIRE_SERVICE_STATUS, MQCMD_INQUIRE_CMD_SERVER, MQCMD_INQUIRE_TOPIC,
    MQCMD_INQUIRE_TOPIC_NAMES, MQCMD_INQUIRE_SUBSCRIPTION, MQCMD_INQUIRE_SUB_STATUS,
    MQCMD_INQUIRE_TOPIC_STATUS, MQCMD_INQUIRE_PUBSUB_STATUS, MQCMD_INQUIRE_COMM_INFO,
    MQCMD_INQUIRE_APPL_STATUS, MQCMD_INQUIRE_SECURITY, MQCMD_INQUIRE_LOG, MQCMD_INQUIRE_ARCHIVE,
    MQCMD_INQUIRE_USAGE, MQCMD_INQUIRE_SYSTEM, MQCMD_INQUIRE_ERROR_LOG, 0};

// A descriptor field as the event carries it: all of its bytes up to the first NUL.
static std::string md_field(const char* f, size_t n)
{
    size_t len = 0;
    while (len < n && f[len]) len++;
    return std::string(f, len);
}

// Who issued a command, as command and configuration events begin their data.
static void event_origin(QeManager* mgr, MQLONG origin, const MQMD* md, std::vector<PcfParam>* out)
{
    int fromMsg = origin == MQEVO_MSG && md;
    out->push_back(pcf_str(MQCACF_EVENT_USER_ID,
                           fromMsg ? md_field(md->UserIdentifier, sizeof(md->UserIdentifier)) : qmgr_user()));
    out->push_back(pcf_int(MQIACF_EVENT_ORIGIN, origin));
    out->push_back(pcf_str(MQCACF_EVENT_Q_MGR,
                           fromMsg ? md_field(md->ReplyToQMgr, sizeof(md->ReplyToQMgr)) : mgr->name));
    if (!fromMsg) return;
    const uint8_t* tok = reinterpret_cast<const uint8_t*>(md->AccountingToken);
    out->push_back(pcf_bytes(MQBACF_EVENT_ACCOUNTING_TOKEN, std::span(tok, sizeof(md->AccountingToken))));
    out->push_back(pcf_str(MQCACF_EVENT_APPL_IDENTITY, md_field(md->ApplIdentityData, sizeof(md->ApplIdentityData))));
    out->push_back(pcf_int(MQIACF_EVENT_APPL_TYPE, md->PutApplType));
    out->push_back(pcf_str(MQCACF_EVENT_APPL_NAME, md_field(md->PutApplName, sizeof(md->PutApplName))));
    out->push_back(pcf_str(MQCACF_EVENT_APPL_ORIGIN, md_field(md->ApplOriginData, sizeof(md->ApplOriginData))));
}

// The parameter that names an object of each type in event data.
struct QeObjectName {
    MQLONG type, nameId;
};
static const QeObjectName OBJECT_NAMES[] = {
    {MQOT_Q, MQCA_Q_NAME},           {MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQOT_NAMELIST, MQCA_NAMELIST_NAME}, {MQOT_CHANNEL, MQCACH_CHANNEL_NAME},
    {MQOT_LISTENER, MQCACH_LISTENER_NAME}, {MQOT_Q_MGR, MQCA_Q_MGR_NAME},
    {0, 0}};

void qe_config_event(QeManager* mgr, MQLONG reason, MQLONG origin, const MQMD* md, const QmObject& obj)
{
    qe_mgr_refresh(mgr);
    if (mgr->qmConfigEvents != MQEVR_ENABLED) return;
    MQLONG nameId = 0;
    for (const QeObjectName* n = OBJECT_NAMES; n->type; n++)
        if (n->type == obj.type) nameId = n->nameId;
    if (!nameId) return;
    PcfMessage ev;
    event_header(&ev, MQCMD_CONFIG_EVENT, reason);
    event_origin(mgr, origin, md, &ev.params);
    ev.params.push_back(pcf_int(MQIACF_OBJECT_TYPE, obj.type));
    ev.params.push_back(pcf_str(nameId, obj.name));
    for (const auto& [sel, v] : obj.ints) ev.params.push_back(pcf_int(sel, v));
    for (const auto& [sel, v] : obj.strs)
        if (sel != nameId) ev.params.push_back(pcf_str(sel, v));
    if (obj.type == MQOT_NAMELIST) {
        PcfParam p;
        p.type = MQCFT_STRING_LIST;
        p.id = MQCA_NAMES;
        p.strs = obj.names;
        ev.params.push_back(p);
    }
    queue_event(mgr, "SYSTEM.ADMIN.CONFIG.EVENT", ev);
}

void qe_command_event(QeManager* mgr, MQLONG reason, MQLONG origin, const MQMD* md, MQLONG command,
                      const std::vector<PcfParam>& params)
{
    qe_mgr_refresh(mgr);
    MQLONG want = mgr->qmCommandEvents;
    if (want != MQEVR_ENABLED && want != MQEVR_NO_DISPLAY) return;
    if (want == MQEVR_NO_DISPLAY)
        for (const MQLONG* c = INQUIRY_COMMANDS; *c; c++)
            if (*c == command) return;
    PcfMessage ev;
    event_header(&ev, MQCMD_COMMAND_EVENT, reason);
    std::vector<PcfParam> ctx;
    event_origin(mgr, origin, md, &ctx);
    ctx.push_back(pcf_int(MQIACF_COMMAND, command));
    ev.params.push_back(pcf_group(MQGACF_COMMAND_CONTEXT, ctx.size()));
    ev.params.insert(ev.params.end(), ctx.begin(), ctx.end());
    // The command's own parameters, groups left out (a request carries none).
    std::vector<PcfParam> data;
    for (const PcfParam& p : params)
        if (p.type != MQCFT_GROUP) data.push_back(p);
    ev.params.push_back(pcf_group(MQGACF_COMMAND_DATA, data.size()));
    ev.params.insert(ev.params.end(), data.begin(), data.end());
    queue_event(mgr, "SYSTEM.ADMIN.COMMAND.EVENT", ev);
}

void qe_auth_connect_event(QeManager* mgr, const std::string& userId, const std::string& cspUser,
                           const std::string& applName, const std::string& connName, const std::string& channel)
{
    qe_mgr_refresh(mgr);
    if (mgr->qmAuthorityEvents != MQEVR_ENABLED) return;
    PcfMessage ev;
    event_header(&ev, MQCMD_Q_MGR_EVENT, MQRC_NOT_AUTHORIZED);
    ev.params.push_back(pcf_str(MQCA_Q_MGR_NAME, mgr->name));
    ev.params.push_back(pcf_int(MQIACF_REASON_QUALIFIER, MQRQ_CONN_NOT_AUTHORIZED));
    ev.params.push_back(pcf_str(MQCACF_USER_IDENTIFIER, userId.substr(0, MQ_USER_ID_LENGTH)));
    if (!cspUser.empty()) ev.params.push_back(pcf_str(MQCACF_CSP_USER_IDENTIFIER, cspUser));
    ev.params.push_back(pcf_int(MQIA_APPL_TYPE, MQAT_UNIX));
    ev.params.push_back(pcf_str(MQCACF_APPL_NAME, applName.size() > 28 ? applName.substr(applName.size() - 28) : applName));
    if (!channel.empty()) {
        ev.params.push_back(pcf_str(MQCACH_CONNECTION_NAME, connName));
        ev.params.push_back(pcf_str(MQCACH_CHANNEL_NAME, channel));
    }
    queue_event(mgr, "SYSTEM.ADMIN.QMGR.EVENT", ev);
    qe_outbox_flush(mgr);
}

// Puts the performance event of reason about q (q->mu held) and resets the queue's statistics,
// as every performance event does.
static void perf_event(QeManager* mgr, QeQueue* q, MQLONG reason, int64_t now)
{
    PcfMessage ev;
    event_header(&ev, MQCMD_PERFM_EVENT, reason);
    ev.params.push_back(pcf_str(MQCA_Q_MGR_NAME, mgr->name));
    ev.params.push_back(pcf_str(MQCA_BASE_Q_NAME, q->name));
    if (!q->statsResetMs) q->statsResetMs = mgr->startTimeMs;
    ev.params.push_back(pcf_int(MQIA_TIME_SINCE_RESET, (now - q->statsResetMs) / 1000));
    ev.params.push_back(pcf_int(MQIA_HIGH_Q_DEPTH, q->highDepth));
    ev.params.push_back(pcf_int(MQIA_MSG_ENQ_COUNT, q->enqCount));
    ev.params.push_back(pcf_int(MQIA_MSG_DEQ_COUNT, q->deqCount));
    queue_event(mgr, "SYSTEM.ADMIN.PERFM.EVENT", ev);
    q->statsResetMs = now;
    q->highDepth = q->depth;
    q->enqCount = q->deqCount = 0;
}

// Sets integer attributes of q's definition and its cache (q->mu held).
static void set_queue_ints(QeManager* mgr, QeQueue* q, const std::vector<std::pair<MQLONG, MQLONG>>& values)
{
    QmObject qo;
    if (qmobj_find(mgr->store, MQOT_Q, q->name, &qo) != 0) return;
    for (const auto& [sel, v] : values) qo.ints[sel] = v;
    std::string err;
    if (qmobj_put(mgr->store, qo, &err) == 0) qe_queue_refresh(mgr, q);
}

// Makes one depth event of q (q->mu held): the event, then the event switches itself off and
// its partners on.
static void depth_event(QeManager* mgr, QeQueue* q, const QeDepthEvent* e, int64_t now)
{
    perf_event(mgr, q, e->reason, now);
    QmObject qo;
    if (qmobj_find(mgr->store, MQOT_Q, q->name, &qo) != 0) return;
    qo.ints[e->selector] = MQEVR_DISABLED;
    for (MQLONG sel : e->enables)
        if (sel) qo.ints[sel] = MQEVR_ENABLED;
    std::string err;
    if (qmobj_put(mgr->store, qo, &err) == 0) qe_queue_refresh(mgr, q);
}

MQLONG qe_queue_reset_stats(QeManager* mgr, const std::string& qName, QeQueueStats* out)
{
    std::shared_ptr<QeQueue> q = qe_queue_get(mgr, qName);
    if (!q) return MQRC_UNKNOWN_OBJECT_NAME;
    std::lock_guard<std::mutex> lock(q->mu);
    int64_t now = qe_now_ms();
    if (!q->statsResetMs) q->statsResetMs = mgr->startTimeMs;
    out->sinceResetSec = static_cast<MQLONG>((now - q->statsResetMs) / 1000);
    out->highDepth = q->highDepth > q->depth ? q->highDepth : q->depth;
    out->enqCount = q->enqCount;
    out->deqCount = q->deqCount;
    q->statsResetMs = now;
    q->highDepth = q->depth;
    q->enqCount = q->deqCount = 0;
    return MQRC_NONE;
}

// The queue service interval (IBM's rules): the service timer starts at a put to an empty
// queue and again at each get that leaves the queue not empty, and stops at a get that empties
// it (a queue with messages at start-up has it running since then). When QSVCIEV is HIGH, a put
// or get finding the timer older than QSVCINT makes the High event; when it is OK, a get finding
// it at most QSVCINT old makes the OK event. Each switches QSVCIEV to the other. Called after
// the put or get changed the depth, with q->mu held.
static void service_interval(QeManager* mgr, QeQueue* q, int added, int taken, int64_t now, int perfEnabled)
{
    if (!added && !taken) return;
    MQLONG before = q->depth - added + taken;
    int64_t started = q->serviceTimerMs;
    if (started == 0) started = before > 0 ? mgr->startTimeMs : -1;
    const QeQueueAttrs& a = q->attrs;
    if (perfEnabled && started > 0) {
        int64_t elapsed = now - started;
        MQLONG fire = 0, next = 0;
        if (a.serviceIntervalEvent == MQQSIE_HIGH && elapsed > a.serviceInterval) {
            fire = MQRC_Q_SERVICE_INTERVAL_HIGH;
            next = MQQSIE_OK;
        } else if (a.serviceIntervalEvent == MQQSIE_OK && taken && elapsed <= a.serviceInterval) {
            fire = MQRC_Q_SERVICE_INTERVAL_OK;
            next = MQQSIE_HIGH;
        }
        if (fire) {
            perf_event(mgr, q, fire, now);
            set_queue_ints(mgr, q, {{MQIA_Q_SERVICE_INTERVAL_EVENT, next}});
        }
    }
    if (added && before == 0) started = now;
    if (taken) started = q->depth > 0 ? now : -1;
    q->serviceTimerMs = started;
}

void qe_depth_events(QeManager* mgr, QeQueue* q, int added, int taken, int full)
{
    q->enqCount += added;
    q->deqCount += taken;
    if (q->depth > q->highDepth) q->highDepth = q->depth;
    qe_mgr_refresh(mgr);
    service_interval(mgr, q, added, taken, qe_now_ms(), mgr->qmPerfEvents == MQEVR_ENABLED);
    if (mgr->qmPerfEvents != MQEVR_ENABLED) return;
    const QeQueueAttrs& a = q->attrs;
    const QeDepthEvent* e = nullptr;
    if (full)
        e = &DEPTH_EVENTS[2];
    else if (added && (int64_t)q->depth * 100 >= (int64_t)a.maxDepth * a.depthHighLimit)
        e = &DEPTH_EVENTS[0];
    else if (taken && (int64_t)q->depth * 100 <= (int64_t)a.maxDepth * a.depthLowLimit)
        e = &DEPTH_EVENTS[1];
    if (e && a.*(e->attr) == MQEVR_ENABLED) depth_event(mgr, q, e, qe_now_ms());
}

void qe_outbox_add(QeManager* mgr, QeSysMsg&& m)
{
    std::lock_guard<std::mutex> lock(mgr->omu);
    mgr->outbox.push_back(std::move(m));
}

// Puts one message as the queue manager (all context as given, outside any unit of work).
// Returns MQRC_NONE or the reason the put failed with.
static MQLONG system_put(QeManager* mgr, const std::string& q, const std::string& qm, const MQMD& md,
                         std::span<const uint8_t> data)
{
    QeConn sys;
    sys.mgr = mgr;
    sys.info.applName = mgr->name;
    sys.info.applType = MQAT_QMGR;
    sys.info.userId = qmgr_user();
    MQOD od = {MQOD_DEFAULT};
    qe_fix(od.ObjectName, sizeof(od.ObjectName), q);
    qe_fix(od.ObjectQMgrName, sizeof(od.ObjectQMgrName), qm);
    MQMD put = md;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SET_ALL_CONTEXT | MQPMO_NO_SYNCPOINT;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    qe_put1(&sys, &od, nullptr, &put, &pmo, data, nullptr, nullptr, nullptr, &cc, &rc);
    return cc == MQCC_FAILED ? rc : MQRC_NONE;
}

MQLONG qe_dlq_put(QeManager* mgr, const MQMD* md, std::span<const uint8_t> data, MQLONG reason,
                  const std::string& destQ, const std::string& destQMgr)
{
    std::string dlq;
    qe_mgr_refresh(mgr);
    {
        std::lock_guard<std::mutex> lock(mgr->amu);
        dlq = mgr->deadLetterQ;
    }
    if (dlq.empty()) return MQRC_UNKNOWN_OBJECT_NAME;
    MQDLH dlh = {MQDLH_DEFAULT};
    dlh.Reason = reason;
    qe_fix(dlh.DestQName, sizeof(dlh.DestQName), destQ);
    qe_fix(dlh.DestQMgrName, sizeof(dlh.DestQMgrName), destQMgr.empty() ? mgr->name : destQMgr);
    dlh.Encoding = md->Encoding;
    dlh.CodedCharSetId = md->CodedCharSetId;
    memcpy(dlh.Format, md->Format, 8);
    dlh.PutApplType = MQAT_QMGR;
    qe_fix(dlh.PutApplName, sizeof(dlh.PutApplName), mgr->name.substr(0, 28));
    qe_stamp_now(dlh.PutDate, dlh.PutTime);
    std::vector<uint8_t> body(sizeof(dlh) + data.size());
    memcpy(body.data(), &dlh, sizeof(dlh));
    if (!data.empty()) memcpy(body.data() + sizeof(dlh), data.data(), data.size());
    // The descriptor stays the message's own (its context included), describing the header.
    MQMD dmd = *md;
    dmd.Version = MQMD_VERSION_2;
    memcpy(dmd.Format, MQFMT_DEAD_LETTER_HEADER, 8);
    dmd.Encoding = MQENC_NATIVE;
    dmd.CodedCharSetId = mgr->qmCcsid;
    return system_put(mgr, dlq, "", dmd, body);
}

// Guards against a flush inside a flush (a put of the outbox's own may add to it).
static thread_local int t_flushing = 0;

void qe_outbox_flush(QeManager* mgr)
{
    if (t_flushing) return;
    t_flushing = 1;
    // Each round takes what is queued; puts of this round may queue more (a report that
    // triggers), taken by the next. A report never asks for reports, so this ends.
    for (int round = 0; round < 16; round++) {
        std::vector<QeSysMsg> batch;
        {
            std::lock_guard<std::mutex> lock(mgr->omu);
            batch.swap(mgr->outbox);
        }
        if (batch.empty()) break;
        for (QeSysMsg& m : batch) {
            if (m.needsInputOpener) {
                std::shared_ptr<QeQueue> iq = qe_queue_find(mgr, m.q);
                if (!iq || iq->inputOpeners.load() <= 0) continue;  // the trigger monitor left
            }
            MQLONG r = system_put(mgr, m.q, m.qm, m.md, m.data);
            if (r != MQRC_NONE && m.dlqOnFailure) qe_dlq_put(mgr, &m.md, m.data, r, m.q, m.qm);
        }
    }
    t_flushing = 0;
}
