// The runtime of local queues: created on first use from the object definition, attributes
// cached and refreshed when the object store moves, the message map with its id indexes,
// expiry, wake-ups, deletion.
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
    {MQIA_Q_SERVICE_INTERVAL_EVENT, &QeQueueAttrs::serviceIntervalEvent},
    {MQIA_Q_SERVICE_INTERVAL, &QeQueueAttrs::serviceInterval},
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
                it = qe_msg_erase(q, it);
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
            it = qe_msg_erase(q, it);
        } else {
            ++it;
        }
    }
    q->expiring = remaining;
    if (!ops.empty()) msgstore_apply(mgr->ms, ops);
}

void qe_queue_wake(QeQueue* q)
{
    while (QeWaiter* w = q->waitHead) {
        q->waitHead = w->next;
        if (q->waitHead) q->waitHead->prev = nullptr;
        w->prev = w->next = nullptr;
        w->woken = 1;
        w->wokenKey = 0;
        w->cv.notify_one();
    }
    q->waitTail = nullptr;
}

int qe_queue_waiting(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_find(mgr, qName);
    if (!q) return 0;
    std::lock_guard<std::mutex> lock(q->mu);
    int n = 0;
    for (const QeWaiter* w = q->waitHead; w; w = w->next) n++;
    return n;
}

// ---- the messages and their id indexes ----

static void index_add(QeIdIndex* index, const MQBYTE* id, uint64_t key)
{
    if (qe_id_none(id, 24)) return;
    QeId k;
    memcpy(k.b, id, sizeof k.b);
    index->emplace(k, key);
}

static void index_remove(QeIdIndex* index, const MQBYTE* id, uint64_t key)
{
    if (qe_id_none(id, 24)) return;
    QeId k;
    memcpy(k.b, id, sizeof k.b);
    auto range = index->equal_range(k);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == key) {
            index->erase(it);
            return;
        }
    }
}

QeMsg* qe_msg_add(QeQueue* q, std::unique_ptr<QeMsg> m)
{
    QeMsg* raw = m.get();
    if (q->byMsgIdBuilt) index_add(&q->byMsgId, raw->md.MsgId, raw->key);
    if (q->byCorrelIdBuilt) index_add(&q->byCorrelId, raw->md.CorrelId, raw->key);
    if (q->byGroupIdBuilt) index_add(&q->byGroupId, raw->md.GroupId, raw->key);
    q->msgs.emplace(raw->key, std::move(m));
    return raw;
}

const QeIdIndex* qe_msg_index(QeQueue* q, int which)
{
    QeIdIndex* index = which == 0 ? &q->byMsgId : which == 1 ? &q->byCorrelId : &q->byGroupId;
    int* built = which == 0 ? &q->byMsgIdBuilt : which == 1 ? &q->byCorrelIdBuilt : &q->byGroupIdBuilt;
    if (!*built) {
        index->clear();
        for (const auto& kv : q->msgs) {
            const MQMD& md = kv.second->md;
            index_add(index, which == 0 ? md.MsgId : which == 1 ? md.CorrelId : md.GroupId, kv.first);
        }
        *built = 1;
    }
    return index;
}

static void unindex(QeQueue* q, const QeMsg* m)
{
    if (q->byMsgIdBuilt) index_remove(&q->byMsgId, m->md.MsgId, m->key);
    if (q->byCorrelIdBuilt) index_remove(&q->byCorrelId, m->md.CorrelId, m->key);
    if (q->byGroupIdBuilt) index_remove(&q->byGroupId, m->md.GroupId, m->key);
}

std::map<uint64_t, std::unique_ptr<QeMsg>>::iterator qe_msg_erase(QeQueue* q, std::map<uint64_t, std::unique_ptr<QeMsg>>::iterator it)
{
    unindex(q, it->second.get());
    return q->msgs.erase(it);
}

std::unique_ptr<QeMsg> qe_msg_remove(QeQueue* q, QeMsg* m)
{
    auto it = q->msgs.find(m->key);
    if (it == q->msgs.end() || it->second.get() != m) return nullptr;
    unindex(q, m);
    std::unique_ptr<QeMsg> own = std::move(it->second);
    q->msgs.erase(it);
    return own;
}

void qe_msg_clear(QeQueue* q)
{
    q->msgs.clear();
    q->byMsgId.clear();
    q->byCorrelId.clear();
    q->byGroupId.clear();
}
