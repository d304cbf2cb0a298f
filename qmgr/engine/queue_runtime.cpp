// The runtime of local queues: created on first use from the object definition, attributes
// cached and refreshed when the object store moves, the message map with its id indexes,
// expiry, wake-ups, deletion.
#include "qmgr/engine/engine_internal.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Where each cached queue attribute comes from.
struct QeAttrSel {
    MQLONG selector;
    MQLONG QeQueueAttrs::*field;
};
// The walk over this table stops at the entry whose member pointer is null, so that entry must
// stay last and new attributes go above it.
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
        // An attribute the object does not carry keeps the default that the fresh QeQueueAttrs
        // gave it.
        if (it != obj.ints.end()) a->*(s->field) = it->second;
    }
}

// Builds the sort key of a message; the lists run from low keys to high, so a lower key is
// delivered earlier. With FIFO the key is the sequence number alone. Otherwise the top byte holds
// 9 minus the priority: priority 4 with seq 7 gives 0x0500000000000007, which sorts behind every
// priority 9 key (top byte 0). The sequence number must stay below 2^56, or it would run into the
// priority byte.
uint64_t qe_msg_key(const QeQueue* q, MQLONG prio, uint64_t seq)
{
    if (q->attrs.msgDeliverySeq == MQMDS_FIFO) return seq;
    if (prio < 0) prio = 0;
    if (prio > 9) prio = 9;
    return ((uint64_t)(9 - prio) << 56) | seq;
}

// Brings the cached attributes up to date when the store's generation has moved. Returns 0 when q
// can be used, 1 when its object is gone or no longer a local queue. qe_queue_get calls it with
// q->mu held.
int qe_queue_refresh(QeManager* mgr, QeQueue* q)
{
    if (q->deleted) return 1;
    // The generation is read before the object: if the store moves in between, the older number is
    // recorded and the next call reads the object again.
    uint64_t gen = qmobj_generation(mgr->store);
    if (gen == q->attrsGen) return 0;
    QmObject obj;
    if (qmobj_find(mgr->store, MQOT_Q, q->name, &obj) != 0) {
        q->deleted = 1;
        return 1;
    }
    // An object without a type attribute counts as a local queue; qe_queue_get applies the same
    // rule.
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

// Looks only among the queues already created and makes none. The shared pointer keeps the queue
// alive after qmu is released, even if another thread erases it from the map.
std::shared_ptr<QeQueue> qe_queue_find(QeManager* mgr, const std::string& qName)
{
    std::lock_guard<std::mutex> lock(mgr->qmu);
    auto it = mgr->queues.find(qName);
    return it == mgr->queues.end() ? nullptr : it->second;
}

// Returns the runtime of a local queue, creating it on first use, or null when the object is
// missing or of another type. A cached queue that fails its refresh is dropped first, so a queue
// defined again under the same name starts with a new QeQueue.
std::shared_ptr<QeQueue> qe_queue_get(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_find(mgr, qName);
    if (q) {
        std::lock_guard<std::mutex> lock(q->mu);
        if (qe_queue_refresh(mgr, q.get()) == 0) return q;
    }
    // The guard on q->mu ended with the block above; qe_queue_drop locks that mutex itself and
    // would deadlock if it were still held.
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
    nq->spillDir = mgr->dir;
    attrs_from_object(obj, &nq->attrs);
    nq->attrsGen = qmobj_generation(mgr->store);
    mgr->queues.emplace(qName, nq);
    return nq;
}

// Takes a queue out of service: marks it deleted, frees its visible messages, wakes its waiters,
// then updates the store and the map. q->mu and qmu are held one after the other, not together.
// The caller needs its own reference to the queue, since another thread may erase the map's.
void qe_queue_drop(QeManager* mgr, QeQueue* q)
{
    std::vector<QeStoreOp> ops;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->deleted = 1;
        // Pending messages stay referenced by their units of work; only visible ones go.
        for (QeMsg *m = qe_msg_first(q), *next; m; m = next) {
            // The successor is fetched first, because removing m frees it unless it is pinned.
            next = qe_msg_next(q, m);
            if (m->stored) {
                // Stored messages get an op whatever their state, though only the visible ones
                // leave the list.
                QeStoreOp op;
                op.msg.seq = m->seq;
                ops.push_back(op);
            }
            if (m->state == QE_MSG_VISIBLE) qe_msg_remove(q, m);
        }
        q->depth = 0;
        qe_queue_wake(q);
    }
    // Applied after q->mu is released, so the store's work does not hold up threads that wait for
    // the queue.
    msgstore_apply(mgr->ms, ops);
    std::lock_guard<std::mutex> lock(mgr->qmu);
    auto it = mgr->queues.find(q->name);
    // The pointers are compared because another thread may already have put a new queue under this
    // name; that one must stay.
    if (it != mgr->queues.end() && it->second.get() == q) mgr->queues.erase(it);
}

// Refreshes the cached queue manager attributes when the object store has moved. The first
// generation check avoids the lock in the usual case; the second, under amu, stops threads that
// waited there from repeating the work.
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
        i = obj.ints.find(MQIA_EXPIRY_INTERVAL);
        // Unlike the integers above, which keep their old value when the attribute is absent, the
        // expiry interval falls back to off, and so does a value of zero or less. The two queue
        // names below fall back to empty.
        mgr->qmExpiryInterval = i != obj.ints.end() && i->second > 0 ? i->second : MQEXPI_OFF;
        auto s = obj.strs.find(MQCA_DEAD_LETTER_Q_NAME);
        mgr->deadLetterQ = s != obj.strs.end() ? s->second : "";
        s = obj.strs.find(MQCA_DEF_XMIT_Q_NAME);
        mgr->defXmitQ = s != obj.strs.end() ? s->second : "";
    }
    // Set last, so that a thread passing the check without the lock sees this generation only
    // after the values were written. It is also set when the object was not found, which puts off
    // the next attempt until the store moves again.
    mgr->attrsGen = gen;
}

// Discards one expired message; the callers hold q->mu. The report must be made first, as it is
// built from m, and m may be freed by the removal at the end. Store changes are only appended to
// ops and reports only put in the outbox, so the caller decides when to carry them out.
void qe_msg_expire(QeManager* mgr, QeQueue* q, QeMsg* m, std::vector<QeStoreOp>* ops)
{
    std::vector<QeSysMsg> rep;
    if (qe_report_make(mgr, m, MQFB_EXPIRATION, &rep))
        for (QeSysMsg& r : rep) qe_outbox_add(mgr, std::move(r));
    if (m->stored) {
        QeStoreOp op;
        op.msg.seq = m->seq;
        ops->push_back(op);
    }
    q->depth--;
    if (q->expiring > 0) q->expiring--;
    qe_msg_remove(q, m);
}

// Discards the visible messages whose time has come and recounts those that still carry an expiry.
// With three expiring messages, two visible and due and one in a unit of work, the two go and
// expiring ends as 1. A due message that is not visible stays counted, so a later scan can take
// it.
void qe_queue_expire(QeManager* mgr, QeQueue* q, int64_t nowMs, std::vector<QeStoreOp>* ops)
{
    // The count spares a walk over the whole queue when no message has an expiry.
    if (q->expiring == 0) return;
    MQLONG remaining = 0;
    for (QeMsg *m = qe_msg_first(q), *next; m; m = next) {
        next = qe_msg_next(q, m);
        if (!m->expireAtMs) continue;
        if (m->state == QE_MSG_VISIBLE && m->expireAtMs <= nowMs)
            qe_msg_expire(mgr, q, m, ops);
        else
            remaining++;
    }
    // The recount replaces the value that qe_msg_expire lowered on the way, which also corrects
    // any drift in it.
    q->expiring = remaining;
}

// Scans all cached queues for expired messages, at most once per interval, and returns how many
// were discarded. It returns 0 at once when expiry is off, when the interval has not passed or
// when another thread has claimed the scan.
long qe_expiry_tick(QeManager* mgr, int64_t nowMs)
{
    qe_mgr_refresh(mgr);
    MQLONG interval = mgr->qmExpiryInterval.load();
    if (interval <= 0) return 0;
    int64_t last = mgr->lastExpiryScanMs.load();
    // The interval is in seconds and the clock in milliseconds: 60 means at least 60000 ms between
    // scans. A last time of 0 means no scan yet, so the first call goes ahead.
    if (last != 0 && nowMs - last < (int64_t)interval * 1000) return 0;
    if (!mgr->lastExpiryScanMs.compare_exchange_strong(last, nowMs)) return 0;  // another thread scans
    // The pointers are copied so that qmu is released before any queue is locked; the copies keep
    // the queues alive during the scan.
    std::vector<std::shared_ptr<QeQueue>> qs;
    {
        std::lock_guard<std::mutex> lock(mgr->qmu);
        for (auto& kv : mgr->queues) qs.push_back(kv.second);
    }
    long discarded = 0;
    for (auto& q : qs) {
        // Declared outside the block that holds q->mu, so it is destroyed only after the queue is
        // unlocked.
        QeDeferredStore deferred(mgr->ms);
        {
            std::lock_guard<std::mutex> lock(q->mu);
            MQLONG before = q->depth;
            qe_queue_expire(mgr, q.get(), nowMs, &deferred.ops);
            q->lastScanMs = nowMs;
            // Under the lock only expiry changes the depth here, so the difference is the number
            // of messages discarded.
            discarded += before - q->depth;
        }
    }
    if (discarded) qe_outbox_flush(mgr);
    return discarded;
}

// Unlinks and wakes every waiter. woken set with a null wokenMsg tells a waiter that it was roused
// without being handed a message. Each is taken off the list and its links cleared before the
// notify, so none is left linked when its thread runs on. The list belongs to q->mu.
void qe_queue_wake(QeQueue* q)
{
    while (QeWaiter* w = q->waitHead) {
        q->waitHead = w->next;
        if (q->waitHead) q->waitHead->prev = nullptr;
        w->prev = w->next = nullptr;
        w->woken = 1;
        w->wokenMsg = nullptr;
        w->cv.notify_one();
    }
    q->waitTail = nullptr;
}

// Counts the waiters of a queue. A queue with no runtime yet has none, so it is not created just
// to be asked.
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

QeQueue::~QeQueue()
{
    if (spillFd >= 0) close(spillFd);
    for (int b = 0; b < QE_BANDS; b++) {
        // Follows the raw links instead of qe_msg_next, so messages marked gone but still pinned
        // are freed too.
        for (QeMsg* m = bandHead[b]; m;) {
            QeMsg* next = m->next;
            delete m;
            m = next;
        }
    }
}

// The band is the key's top byte: priority 9 and FIFO keys fall in band 0, priority 4 in band 5.
// Larger values are clamped to the last band, so the result is always a valid array index.
static int band_of(uint64_t key)
{
    uint64_t b = key >> 56;
    return b < (uint64_t)QE_BANDS ? (int)b : QE_BANDS - 1;
}

static void index_add(QeIdIndex* index, const MQBYTE* id, QeMsg* m)
{
    // Messages without an id are left out, so a search for such an id finds nothing through the
    // index.
    if (qe_id_none(id, 24)) return;
    QeId k;
    memcpy(k.b, id, sizeof k.b);
    index->emplace(k, m);
}

static void index_remove(QeIdIndex* index, const MQBYTE* id, const QeMsg* m)
{
    if (qe_id_none(id, 24)) return;
    QeId k;
    memcpy(k.b, id, sizeof k.b);
    auto range = index->equal_range(k);
    // Several messages may share an id, so the entry is picked by its message pointer. The id must
    // be the same as when it was indexed, or the entry is not found and a stale pointer remains.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == m) {
            index->erase(it);
            return;
        }
    }
}

// m's body leaves the spill file (read back, or the message gone); the file is emptied once
// it holds no body any more.
static void unspill(QeQueue* q, QeMsg* m)
{
    m->bodyInSpill = 0;
    if (q->spilled > 0) q->spilled--;
    // The properties lie in the file behind the body, so both lengths leave together.
    uint64_t len = m->bodyLen + m->spillPropsLen;
    q->spillLive = q->spillLive > len ? q->spillLive - len : 0;
    if (q->spilled == 0 && q->spillFd >= 0) {
        q->spillEnd = 0;
        q->spillLive = 0;
        // A file that cannot be emptied is closed; spill_open makes a new one for the next body.
        // No message refers to the old descriptor here, as the spilled count is zero.
        if (ftruncate(q->spillFd, 0) != 0) {
            close(q->spillFd);
            q->spillFd = -1;
        }
    }
}

// Takes ownership of the message, links it in key order and returns a plain pointer that the queue
// owns. Only a body held in memory counts towards bodyBytes, and only indexes already built are
// updated.
QeMsg* qe_msg_add(QeQueue* q, std::unique_ptr<QeMsg> m)
{
    QeMsg* raw = m.release();
    if (!raw->bodyInStore && !raw->bodyInSpill) q->bodyBytes += raw->data.size();
    if (q->byMsgIdBuilt) index_add(&q->byMsgId, raw->md.MsgId, raw);
    if (q->byCorrelIdBuilt) index_add(&q->byCorrelId, raw->md.CorrelId, raw);
    if (q->byGroupIdBuilt) index_add(&q->byGroupId, raw->md.GroupId, raw);
    int b = band_of(raw->key);
    // Keys grow with arrival, so the place is the tail; the walk back is for keys of another
    // delivery sequence (MSGDLVSQ changed while messages were on the queue).
    QeMsg* after = q->bandTail[b];
    while (after && after->key > raw->key) after = after->prev;
    // A null after means the new key is the lowest of its band, so the message becomes the head. A
    // message with an equal key goes behind the one already there.
    raw->prev = after;
    raw->next = after ? after->next : q->bandHead[b];
    if (raw->next)
        raw->next->prev = raw;
    else
        q->bandTail[b] = raw;
    if (after)
        after->next = raw;
    else
        q->bandHead[b] = raw;
    return raw;
}

// The band is worked out from the key again, so a message's key must not change while it is
// linked; otherwise the head or tail of the wrong band would be altered.
static void unlink_msg(QeQueue* q, QeMsg* m)
{
    int b = band_of(m->key);
    if (m->prev)
        m->prev->next = m->next;
    else
        q->bandHead[b] = m->next;
    if (m->next)
        m->next->prev = m->prev;
    else
        q->bandTail[b] = m->prev;
    m->prev = m->next = nullptr;
}

// Steps to the next message that is not gone, going on into later bands when one ends. m itself
// may be gone: while pinned it stays linked, so a cursor on it still finds its way. Returns null
// after the last band.
QeMsg* qe_msg_next(const QeQueue* q, const QeMsg* m)
{
    int b = band_of(m->key);
    const QeMsg* n = m->next;
    for (;;) {
        while (n && n->gone) n = n->next;
        if (n) return const_cast<QeMsg*>(n);
        if (++b >= QE_BANDS) return nullptr;
        n = q->bandHead[b];
    }
}

QeMsg* qe_msg_first(const QeQueue* q)
{
    for (int b = 0; b < QE_BANDS; b++) {
        for (QeMsg* m = q->bandHead[b]; m; m = m->next)
            if (!m->gone) return m;
    }
    return nullptr;
}

// Returns the index by MsgId (0), CorrelId (1) or GroupId (any other value). It is filled from the
// queue on first request; afterwards qe_msg_add and qe_msg_remove keep it current, so queues never
// searched by id do not pay for it.
const QeIdIndex* qe_msg_index(QeQueue* q, int which)
{
    QeIdIndex* index = which == 0 ? &q->byMsgId : which == 1 ? &q->byCorrelId : &q->byGroupId;
    int* built = which == 0 ? &q->byMsgIdBuilt : which == 1 ? &q->byCorrelIdBuilt : &q->byGroupIdBuilt;
    if (!*built) {
        index->clear();
        for (QeMsg* m = qe_msg_first(q); m; m = qe_msg_next(q, m)) {
            const MQMD& md = m->md;
            index_add(index, which == 0 ? md.MsgId : which == 1 ? md.CorrelId : md.GroupId, m);
        }
        *built = 1;
    }
    return index;
}

static void unindex(QeQueue* q, const QeMsg* m)
{
    if (q->byMsgIdBuilt) index_remove(&q->byMsgId, m->md.MsgId, m);
    if (q->byCorrelIdBuilt) index_remove(&q->byCorrelId, m->md.CorrelId, m);
    if (q->byGroupIdBuilt) index_remove(&q->byGroupId, m->md.GroupId, m);
}

// Takes m off the queue and hands its ownership to the caller; ignoring the result frees the
// message. Returns null when m was already gone or is still pinned, and then the last qe_msg_unpin
// frees it. Depth, the expiry count and the store are left to the caller.
std::unique_ptr<QeMsg> qe_msg_remove(QeQueue* q, QeMsg* m)
{
    // A second removal must do nothing, or bodyBytes would be lowered twice.
    if (m->gone) return nullptr;
    unindex(q, m);
    if (!m->bodyInStore && !m->bodyInSpill) q->bodyBytes -= m->data.size();
    if (m->bodyInSpill) unspill(q, m);
    if (m->pins > 0) {
        // Still pointed at: it stays linked, so that a cursor on it still leads on from here.
        // Its data is not needed any more.
        m->gone = 1;
        std::vector<uint8_t>().swap(m->data);
        m->props.clear();
        return nullptr;
    }
    unlink_msg(q, m);
    return std::unique_ptr<QeMsg>(m);
}

// Empties the queue in memory and its spill file in one go. Pinned messages stay linked and marked
// gone until they are unpinned. The depth, the expiry count and the message store are not touched.
void qe_msg_clear(QeQueue* q)
{
    q->bodyBytes = 0;
    q->spilled = 0;
    q->spillEnd = 0;
    q->spillLive = 0;
    if (q->spillFd >= 0 && ftruncate(q->spillFd, 0) != 0) {
        close(q->spillFd);  // a file that cannot be emptied is not written again
        q->spillFd = -1;
    }
    q->byMsgId.clear();
    q->byCorrelId.clear();
    q->byGroupId.clear();
    for (int b = 0; b < QE_BANDS; b++) {
        for (QeMsg* m = q->bandHead[b]; m;) {
            QeMsg* next = m->next;
            if (m->pins > 0) {
                m->gone = 1;
                std::vector<uint8_t>().swap(m->data);
                m->props.clear();
            } else {
                unlink_msg(q, m);
                delete m;
            }
            m = next;
        }
    }
}

// bodyLen holds the length only while the body is out of memory; data is empty then.
size_t qe_msg_len(const QeMsg* m)
{
    return m->bodyInStore || m->bodyInSpill ? m->bodyLen : m->data.size();
}

// Reads n bytes at off of fd, whole. Returns 0, or 1.
static int read_at(int fd, uint64_t off, uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t got = pread(fd, p, n, (off_t)off);
        if (got < 0 && errno == EINTR) continue;
        // Reaching the end of the file early is a failure too, since the caller asked for all n
        // bytes.
        if (got <= 0) return 1;
        p += got;
        n -= (size_t)got;
        off += (uint64_t)got;
    }
    return 0;
}

// Writes all n bytes at off, going on after a short write or an interrupt. Returns 0, or 1 on
// failure, when part of the data may already be in the file.
static int write_at(int fd, uint64_t off, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t put = pwrite(fd, p, n, (off_t)off);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 1;
        p += put;
        n -= (size_t)put;
        off += (uint64_t)put;
    }
    return 0;
}

// Makes a spill file: a file without a name in the directory dir, so that nothing of it
// outlives the process. Returns its descriptor, or -1.
static int spill_file(const std::string& dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, removed at once.
        std::string tmpl = dir + "/spill.XXXXXX";
        // mkostemp writes the chosen name into tmpl, which is why the unlink can use it.
        fd = mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd >= 0) unlink(tmpl.c_str());
    }
    return fd;
}

// Opens the spill file of q when it has none. Returns 0, or 1.
static int spill_open(QeQueue* q)
{
    if (q->spillFd >= 0) return 0;
    q->spillFd = spill_file(q->spillDir);
    q->spillEnd = 0;
    q->spillLive = 0;
    return q->spillFd < 0;
}

// Copies the body out without moving it back into memory, so m and the queue's counters stay as
// they are. It reads through the descriptor kept in the message. A stored body whose length
// differs from the one noted counts as a failure.
int qe_msg_read_data(QeManager* mgr, const QeMsg* m, std::vector<uint8_t>* data)
{
    if (m->bodyInStore) return msgstore_read(mgr->ms, m->seq, data, nullptr) || data->size() != m->bodyLen;
    if (m->bodyInSpill) {
        data->resize(m->bodyLen);
        return read_at(m->spillFd, m->spillOff, data->data(), m->bodyLen);
    }
    *data = m->data;
    return 0;
}

// Space the spill file may hold of bodies gone from it beyond the bodies still in it.
constexpr uint64_t QE_SPILL_SLACK = (uint64_t)64 << 20;

// Rewrites q's spill file with only the bodies still in it (q->mu held): a new unnamed file
// takes them, in queue order, and replaces the old one. Nothing changes when it cannot be
// made or written.
static void spill_compact(QeQueue* q)
{
    int fd = spill_file(q->spillDir);
    if (fd < 0) return;
    std::vector<uint8_t> buf;
    uint64_t end = 0;
    // New offsets are collected here and set only after every copy succeeded, so a failed read or
    // write leaves the messages pointing at the intact old file.
    std::vector<std::pair<QeMsg*, uint64_t>> moved;
    for (int b = 0; b < QE_BANDS; b++) {
        for (QeMsg* m = q->bandHead[b]; m; m = m->next) {
            if (!m->bodyInSpill) continue;
            size_t n = m->bodyLen + m->spillPropsLen;
            buf.resize(n);
            if (read_at(q->spillFd, m->spillOff, buf.data(), n) || write_at(fd, end, buf.data(), n)) {
                close(fd);
                return;
            }
            moved.emplace_back(m, end);
            end += n;
        }
    }
    for (auto& mv : moved) {
        mv.first->spillOff = mv.second;
        mv.first->spillFd = fd;
    }
    // Closed only now that each spilled message has the new descriptor.
    close(q->spillFd);
    q->spillFd = fd;
    q->spillEnd = end;
    q->spillLive = end;
}

// Writes the body of the non-persistent message m to q's spill file and lets go of it in
// memory; a body that cannot be written stays in memory.
static void spill_body(QeQueue* q, QeMsg* m)
{
    // Compaction starts when the dead space exceeds the live space by more than 64 MiB. With 200
    // MiB written and 60 live, 140 are dead, over the limit of 124, so the file is rewritten; with
    // 100 live it is not.
    if (q->spillFd >= 0 && q->spillEnd - q->spillLive > q->spillLive + QE_SPILL_SLACK) spill_compact(q);
    if (spill_open(q)) return;
    std::vector<uint8_t> pbuf;
    if (!m->props.empty()) qe_props_encode(m->props, &pbuf);
    if (pbuf.size() > UINT32_MAX) return;
    uint64_t off = q->spillEnd;
    // On failure spillEnd has not moved, so the next body overwrites whatever was partly written.
    if (write_at(q->spillFd, off, m->data.data(), m->data.size()) ||
        write_at(q->spillFd, off + m->data.size(), pbuf.data(), pbuf.size()))
        return;
    q->spillEnd = off + m->data.size() + pbuf.size();
    q->spillLive += m->data.size() + pbuf.size();
    m->bodyLen = m->data.size();
    m->spillOff = off;
    m->spillPropsLen = (uint32_t)pbuf.size();
    m->spillFd = q->spillFd;
    q->bodyBytes -= m->bodyLen;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(m->data);
    WireProps().swap(m->props);
    m->bodyInSpill = 1;
    q->spilled++;
}

// Nothing is written here: the message is already in the store, and qe_msg_load fetches it back by
// its sequence number.
static void evict_body(QeQueue* q, QeMsg* m)
{
    m->bodyLen = m->data.size();
    q->bodyBytes -= m->bodyLen;
    std::vector<uint8_t>().swap(m->data);
    WireProps().swap(m->props);
    m->bodyInStore = 1;
}

// Lets go of m's body if the queue holds too many body bytes in memory. Stored messages are
// measured against QE_BODY_BUFFER, the others against the queue's spillBuffer. Only m is
// considered, and only while visible.
void qe_msg_settle(QeQueue* q, QeMsg* m)
{
    if (m->bodyInStore || m->bodyInSpill || m->gone || m->state != QE_MSG_VISIBLE) return;
    // A visible message that is not stored is a non-persistent one.
    if (m->stored && q->bodyBytes > QE_BODY_BUFFER)
        evict_body(q, m);
    else if (!m->stored && q->bodyBytes > q->spillBuffer)
        spill_body(q, m);
}

void qe_msg_unload(QeQueue* q, QeMsg* m)
{
    qe_msg_settle(q, m);
}

// Brings the body and properties back into memory from the spill file or the store; does nothing
// when they are there already. Returns 1 when the read fails, with m unchanged, because the data
// is read into local buffers and swapped in only afterwards.
int qe_msg_load(QeManager* mgr, QeQueue* q, QeMsg* m)
{
    if (m->bodyInSpill) {
        std::vector<uint8_t> data(m->bodyLen), pbuf(m->spillPropsLen);
        if (read_at(m->spillFd, m->spillOff, data.data(), data.size()) ||
            read_at(m->spillFd, m->spillOff + m->bodyLen, pbuf.data(), pbuf.size()))
            return 1;
        WireProps props;
        // Properties that cannot be decoded are dropped, and the message still loads with its
        // body.
        if (!pbuf.empty() && qe_props_decode(pbuf, &props)) props.clear();
        m->data.swap(data);
        m->props.swap(props);
        // Must follow the reads: when this was the last spilled body, the file is truncated.
        unspill(q, m);
        q->bodyBytes += m->data.size();
        return 0;
    }
    if (!m->bodyInStore) return 0;
    std::vector<uint8_t> data, pbuf;
    if (msgstore_read(mgr->ms, m->seq, &data, &pbuf) || data.size() != m->bodyLen) return 1;
    WireProps props;
    if (!pbuf.empty() && qe_props_decode(pbuf, &props)) props.clear();
    m->data.swap(data);
    m->props.swap(props);
    m->bodyInStore = 0;
    q->bodyBytes += m->data.size();
    return 0;
}

void qe_msg_pin(QeMsg* m)
{
    m->pins++;
}

// Drops one pin. The last one frees a message that was removed in the meantime, so m must not be
// used after the call; a message still on the queue just stays.
void qe_msg_unpin(QeQueue* q, QeMsg* m)
{
    if (--m->pins > 0 || !m->gone) return;
    unlink_msg(q, m);
    delete m;
}

// Moves a pointer kept in *slot to m, which may be null, along with its pin. The old message may
// be freed here, so the slot is overwritten before q->mu is given up.
void qe_msg_point(QeQueue* q, QeMsg** slot, QeMsg* m)
{
    if (*slot == m) return;
    if (m) qe_msg_pin(m);
    if (*slot) qe_msg_unpin(q, *slot);
    *slot = m;
}

// Releases both positions a handle can hold. Without this, removed messages they point at would
// stay linked until the queue itself is destroyed.
void qe_handle_unpin(QeQueue* q, QeHandle* h)
{
    qe_msg_point(q, &h->cursor, nullptr);
    qe_msg_point(q, &h->browsePos.start, nullptr);
}
