// The runtime of local queues: created on first use from the object definition, attributes
// cached and refreshed when the object store moves, expiry, wake-ups, deletion.
#include "qmgr/engine/engine_internal.h"

// Where each cached queue attribute comes from.
struct QeAttrSel {
    MQLONG selector;
    MQLONG QeQueueAttrs::*field;
};
static const QeAttrSel QUEUE_ATTR_SELS[] = {
    {MQIA_Q_TYPE, &QeQueueAttrs::qtype},
    {MQIA_MAX_Q_DEPTH, &QeQueueAttrs::maxDepth},
    {MQIA_MAX_MSG_LENGTH, &QeQueueAttrs::maxMsgLen},
    {MQIA_INHIBIT_PUT, &QeQueueAttrs::inhibitPut},
    {MQIA_INHIBIT_GET, &QeQueueAttrs::inhibitGet},
    {MQIA_DEF_PRIORITY, &QeQueueAttrs::defPriority},
    {MQIA_DEF_PERSISTENCE, &QeQueueAttrs::defPersistence},
    {MQIA_MSG_DELIVERY_SEQUENCE, &QeQueueAttrs::msgDeliverySeq},
    {MQIA_PROPERTY_CONTROL, &QeQueueAttrs::propControl},
    {MQIA_SHAREABILITY, &QeQueueAttrs::shareability},
    {MQIA_DEF_INPUT_OPEN_OPTION, &QeQueueAttrs::defInputOpen},
    {MQIA_DEFINITION_TYPE, &QeQueueAttrs::definitionType},
    {MQIA_USAGE, &QeQueueAttrs::usage},
    {MQIA_TRIGGER_CONTROL, &QeQueueAttrs::triggerControl},
    {MQIA_TRIGGER_TYPE, &QeQueueAttrs::triggerType},
    {MQIA_TRIGGER_DEPTH, &QeQueueAttrs::triggerDepth},
    {MQIA_TRIGGER_MSG_PRIORITY, &QeQueueAttrs::triggerMsgPriority},
    {MQIA_Q_DEPTH_HIGH_EVENT, &QeQueueAttrs::depthHighEvent},
    {MQIA_Q_DEPTH_LOW_EVENT, &QeQueueAttrs::depthLowEvent},
    {MQIA_Q_DEPTH_MAX_EVENT, &QeQueueAttrs::depthMaxEvent},
    {MQIA_Q_DEPTH_HIGH_LIMIT, &QeQueueAttrs::depthHighLimit},
    {MQIA_Q_DEPTH_LOW_LIMIT, &QeQueueAttrs::depthLowLimit},
    {0, nullptr}};

// Reads the attributes of a queue object into *a.
static void attrs_from_object(const QmObject& obj, QeQueueAttrs* a)
{
    *a = QeQueueAttrs();
    for (const QeAttrSel* s = QUEUE_ATTR_SELS; s->field; s++) {
        auto it = obj.ints.find(s->selector);
        if (it != obj.ints.end()) a->*(s->field) = it->second;
    }
}

uint64_t qe_msg_key(const QeQueue* q, MQLONG prio, uint64_t seq)
{
    if (q->attrs.msgDeliverySeq == MQMDS_FIFO) return seq;
    if (prio < 0) prio = 0;
    if (prio > 9) prio = 9;
    return ((uint64_t)(9 - prio) << 56) | seq;
}

int qe_queue_refresh(QeManager* mgr, QeQueue* q)
{
    if (q->deleted) return 1;
    uint64_t gen = qmobj_generation(mgr->store);
    if (gen == q->attrsGen) return 0;
    QmObject obj;
    if (qmobj_find(mgr->store, MQOT_Q, q->name, &obj) != 0) {
        q->deleted = 1;
        return 1;
    }
    MQLONG qt = MQQT_LOCAL;
    auto it = obj.ints.find(MQIA_Q_TYPE);
    if (it != obj.ints.end()) qt = it->second;
    if (qt != MQQT_LOCAL) {
        q->deleted = 1;
        return 1;
    }
    attrs_from_object(obj, &q->attrs);
    q->attrsGen = gen;
    return 0;
}

std::shared_ptr<QeQueue> qe_queue_find(QeManager* mgr, const std::string& qName)
{
    std::lock_guard<std::mutex> lock(mgr->qmu);
    auto it = mgr->queues.find(qName);
    return it == mgr->queues.end() ? nullptr : it->second;
}

std::shared_ptr<QeQueue> qe_queue_get(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_find(mgr, qName);
    if (q) {
        std::lock_guard<std::mutex> lock(q->mu);
        if (qe_queue_refresh(mgr, q.get()) == 0) return q;
    }
    if (q) qe_queue_drop(mgr, q.get());
    QmObject obj;
    if (qmobj_find(mgr->store, MQOT_Q, qName, &obj) != 0) return nullptr;
    auto qt = obj.ints.find(MQIA_Q_TYPE);
    if (qt != obj.ints.end() && qt->second != MQQT_LOCAL) return nullptr;
    std::lock_guard<std::mutex> lock(mgr->qmu);
    auto it = mgr->queues.find(qName);
    if (it != mgr->queues.end()) return it->second;  // another thread made it
    auto nq = std::make_shared<QeQueue>();
    nq->name = qName;
    attrs_from_object(obj, &nq->attrs);
    nq->attrsGen = qmobj_generation(mgr->store);
    mgr->queues.emplace(qName, nq);
    return nq;
}

void qe_queue_drop(QeManager* mgr, QeQueue* q)
{
    std::vector<QeStoreOp> ops;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->deleted = 1;
        for (auto& kv : q->msgs) {
            if (kv.second->stored) {
                QeStoreOp op;
                op.msg.seq = kv.second->seq;
                ops.push_back(op);
            }
        }
        // Pending messages stay referenced by their units of work; only visible ones go.
        for (auto it = q->msgs.begin(); it != q->msgs.end();) {
            if (it->second->state == QE_MSG_VISIBLE)
                it = q->msgs.erase(it);
            else
                ++it;
        }
        q->depth = 0;
        qe_queue_wake(q);
    }
    msgstore_apply(mgr->ms, ops);
    std::lock_guard<std::mutex> lock(mgr->qmu);
    auto it = mgr->queues.find(q->name);
    if (it != mgr->queues.end() && it->second.get() == q) mgr->queues.erase(it);
}

void qe_mgr_refresh(QeManager* mgr)
{
    uint64_t gen = qmobj_generation(mgr->store);
    if (gen == mgr->attrsGen.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mgr->amu);
    if (gen == mgr->attrsGen.load()) return;
    QmObject obj;
    if (qmobj_find(mgr->store, MQOT_Q_MGR, mgr->name, &obj) == 0) {
        auto i = obj.ints.find(MQIA_MAX_MSG_LENGTH);
        if (i != obj.ints.end()) mgr->qmMaxMsgLen = i->second;
        i = obj.ints.find(MQIA_MAX_UNCOMMITTED_MSGS);
        if (i != obj.ints.end()) mgr->qmMaxUncommitted = i->second;
        i = obj.ints.find(MQIA_CODED_CHAR_SET_ID);
        if (i != obj.ints.end()) mgr->qmCcsid = i->second;
        i = obj.ints.find(MQIA_MAX_HANDLES);
        if (i != obj.ints.end()) mgr->qmMaxHandles = i->second;
        i = obj.ints.find(MQIA_INHIBIT_EVENT);
        if (i != obj.ints.end()) mgr->qmInhibitEvents = i->second;
        i = obj.ints.find(MQIA_AUTHORITY_EVENT);
        if (i != obj.ints.end()) mgr->qmAuthorityEvents = i->second;
        i = obj.ints.find(MQIA_CONFIGURATION_EVENT);
        if (i != obj.ints.end()) mgr->qmConfigEvents = i->second;
        i = obj.ints.find(MQIA_COMMAND_EVENT);
        if (i != obj.ints.end()) mgr->qmCommandEvents = i->second;
        i = obj.ints.find(MQIA_LOCAL_EVENT);
        if (i != obj.ints.end()) mgr->qmLocalEvents = i->second;
        i = obj.ints.find(MQIA_PERFORMANCE_EVENT);
        if (i != obj.ints.end()) mgr->qmPerfEvents = i->second;
        i = obj.ints.find(MQIA_TRIGGER_INTERVAL);
        if (i != obj.ints.end()) mgr->qmTriggerInterval = i->second;
        auto s = obj.strs.find(MQCA_DEAD_LETTER_Q_NAME);
        mgr->deadLetterQ = s != obj.strs.end() ? s->second : "";
        s = obj.strs.find(MQCA_DEF_XMIT_Q_NAME);
        mgr->defXmitQ = s != obj.strs.end() ? s->second : "";
    }
    mgr->attrsGen = gen;
}

void qe_queue_expire(QeManager* mgr, QeQueue* q, int64_t nowMs)
{
    if (q->expiring == 0) return;
    std::vector<QeStoreOp> ops;
    MQLONG remaining = 0;
    for (auto it = q->msgs.begin(); it != q->msgs.end();) {
        QeMsg* m = it->second.get();
        if (m->expireAtMs && (m->state != QE_MSG_VISIBLE || m->expireAtMs > nowMs)) remaining++;
        if (m->state == QE_MSG_VISIBLE && m->expireAtMs && m->expireAtMs <= nowMs) {
            std::vector<QeSysMsg> rep;
            if (qe_report_make(mgr, m, MQFB_EXPIRATION, &rep))
                for (QeSysMsg& r : rep) qe_outbox_add(mgr, std::move(r));
            if (m->stored) {
                QeStoreOp op;
                op.msg.seq = m->seq;
                ops.push_back(op);
            }
            q->depth--;
            it = q->msgs.erase(it);
        } else {
            ++it;
        }
    }
    q->expiring = remaining;
    if (!ops.empty()) msgstore_apply(mgr->ms, ops);
}

void qe_queue_wake(QeQueue* q)
{
    if (q->waiters > 0) q->cv.notify_all();
}
