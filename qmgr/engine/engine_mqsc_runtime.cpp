// The live state of the running queue manager as the MQSC interpreter and the command server
// see it: queue depths and open counts, clearing a queue, and the status rows of DISPLAY
// QSTATUS (queues and handles), DISPLAY CONN and DISPLAY QMSTATUS.
#include "qmgr/engine/engine_internal.h"

#include <cstdio>
#include <ctime>

// Returns 1 when name matches a generic name ("*" all, a trailing '*' any tail).
static int generic_match(const std::string& generic, const std::string& name)
{
    // An empty generic counts as "*", so a caller that gives no name gets everything.
    if (generic.empty() || generic == "*") return 1;
    // For "AB*" the first 2 characters are compared. A name shorter than that prefix, such as "A",
    // compares unequal and does not match.
    if (generic.back() == '*')
        return name.compare(0, generic.size() - 1, generic, 0, generic.size() - 1) == 0;
    return generic == name;
}

// Runs an expiry pass before it reads the counter, so asking for the depth can itself change the
// queue. A queue that qe_queue_get does not return counts as depth 0.
MQLONG qe_queue_depth(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_get(mgr, qName);
    if (!q) return 0;
    // Declared before the lock guard, so it is destroyed after q->mu has been released. Keep this
    // order: the store operations that expiry collects then outlive the locked section.
    QeDeferredStore deferred(mgr->ms);
    std::lock_guard<std::mutex> lock(q->mu);
    qe_queue_expire(mgr, q.get(), qe_now_ms(), &deferred.ops);
    return q->depth;
}

// Sums all five kinds of open, including inquire and set, which qe_clear_queue does not count as
// use. A queue that is not found gives 0, not an error.
MQLONG qe_queue_open_count(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_find(mgr, qName);
    if (!q) return 0;
    std::lock_guard<std::mutex> lock(q->mu);
    return q->openInput + q->openOutput + q->openBrowse + q->openInquire + q->openSet;
}

// Empties the queue in memory under its lock, and takes the stored messages out of the message
// store afterwards. When the queue is in use it returns before anything has changed.
MQLONG qe_clear_queue(QeManager* mgr, const std::string& qName)
{
    std::shared_ptr<QeQueue> q = qe_queue_get(mgr, qName);
    if (!q) return MQRC_UNKNOWN_OBJECT_NAME;
    std::vector<QeStoreOp> ops;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        // Handles open only for inquire or set do not block the clear. Uncommitted messages do,
        // because a unit of work still refers to them. Check and clear share one hold of q->mu, so
        // no open can be counted in between.
        if (q->openInput + q->openOutput + q->openBrowse > 0 || q->uncommitted > 0)
            return MQRC_OBJECT_IN_USE;
        for (QeMsg* m = qe_msg_first(q.get()); m; m = qe_msg_next(q.get(), m)) {
            // Must run before qe_msg_clear, since the sequence numbers come from the messages
            // themselves. Messages that were never stored need no store operation.
            if (m->stored) {
                QeStoreOp op;
                op.msg.seq = m->seq;
                ops.push_back(op);
            }
        }
        qe_msg_clear(q.get());
        // Both counters describe the list just emptied, so they are reset under the same lock.
        q->depth = 0;
        q->expiring = 0;
    }
    // The block above has ended, so q->mu is no longer held during the store work.
    msgstore_apply(mgr->ms, ops);
    return MQRC_NONE;
}

// Hexadecimal text of bytes (upper case), as connection identifiers are shown.
static std::string hex(const MQBYTE* b, size_t n)
{
    std::string s;
    // Two hex digits and the terminating null need 3 bytes. A byte of 10 becomes "0A", so every
    // byte takes exactly two characters.
    char buf[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(buf, sizeof(buf), "%02X", b[i]);
        s += buf;
    }
    return s;
}

// Fills the attributes a connection contributes to CONN and HANDLE rows.
static void conn_attrs(const QeConn* c, QmObject* row)
{
    row->ints[MQIACF_PROCESS_ID] = c->info.pid;
    row->ints[MQIACF_THREAD_ID] = c->info.tid;
    row->ints[MQIA_APPL_TYPE] = qe_status_appl_type(c->info);
    row->strs[MQCACF_APPL_TAG] = c->info.applName;
    row->strs[MQCACF_USER_IDENTIFIER] = c->info.userId;
    row->strs[MQCACH_CHANNEL_NAME] = c->info.channel;
    row->strs[MQCACH_CONNECTION_NAME] = c->info.connName;
}

// Works from the queue definitions, not from the live queues, so a defined queue for which
// qe_queue_get returns nothing still gets a row, with all four counts 0.
static void queue_rows(QeManager* mgr, const std::string& generic, std::vector<QmObject>* rows)
{
    std::vector<QmObject> qs;
    qmobj_list(mgr->store, MQOT_Q, generic.empty() ? "*" : generic, &qs);
    for (const QmObject& o : qs) {
        auto qt = o.ints.find(MQIA_Q_TYPE);
        // A definition without a queue type is treated as local. Other types are left out.
        if (qt != o.ints.end() && qt->second != MQQT_LOCAL) continue;
        QmObject row;
        row.type = MQOT_Q;
        row.name = o.name;
        row.strs[MQCA_Q_NAME] = o.name;
        MQLONG depth = 0, in = 0, out = 0, unc = 0;
        std::shared_ptr<QeQueue> q = qe_queue_get(mgr, o.name);
        if (q) {
            // The four values are copied under one lock, so they belong to the same moment.
            std::lock_guard<std::mutex> lock(q->mu);
            depth = q->depth;
            in = q->openInput;
            out = q->openOutput;
            unc = q->uncommitted;
        }
        row.ints[MQIA_CURRENT_Q_DEPTH] = depth;
        row.ints[MQIA_OPEN_INPUT_COUNT] = in;
        row.ints[MQIA_OPEN_OUTPUT_COUNT] = out;
        row.ints[MQIACF_UNCOMMITTED_MSGS] = unc;
        rows->push_back(std::move(row));
    }
}

// Gives one row per open queue handle, so a queue opened three times appears three times. Locks
// are taken in the order mgr->cmu, then the connection's mu; code that needs both must keep that
// order or risk a deadlock.
static void handle_rows(QeManager* mgr, const std::string& generic, std::vector<QmObject>* rows)
{
    std::lock_guard<std::mutex> cl(mgr->cmu);
    for (QeConn* c : mgr->conns) {
        std::lock_guard<std::mutex> hl(c->mu);
        for (const auto& h : c->handles) {
            // The handle table can have empty slots, which are skipped along with handles for
            // other object types and lists.
            if (!h || h->objType != MQOT_Q || h->isList) continue;
            if (!generic_match(generic, h->objName)) continue;
            QmObject row;
            row.type = MQOT_Q;
            row.name = h->objName;
            row.strs[MQCA_Q_NAME] = h->objName;
            conn_attrs(c, &row);
            // Uses inputMode because an open with MQOO_INPUT_AS_Q_DEF does not say in its options
            // whether input is shared or exclusive.
            row.ints[MQIACF_OPEN_INPUT_TYPE] = h->inputMode == MQOO_INPUT_EXCLUSIVE ? MQQSO_EXCLUSIVE
                                               : h->inputMode                       ? MQQSO_SHARED
                                                                                    : MQQSO_NO;
            row.ints[MQIACF_OPEN_OUTPUT] = (h->options & MQOO_OUTPUT) ? MQQSO_YES : MQQSO_NO;
            row.ints[MQIACF_OPEN_BROWSE] = (h->options & MQOO_BROWSE) ? MQQSO_YES : MQQSO_NO;
            row.ints[MQIACF_OPEN_INQUIRE] = (h->options & MQOO_INQUIRE) ? MQQSO_YES : MQQSO_NO;
            row.ints[MQIACF_OPEN_SET] = (h->options & MQOO_SET) ? MQQSO_YES : MQQSO_NO;
            row.ints[MQIACF_OPEN_OPTIONS] = h->options;
            rows->push_back(std::move(row));
        }
    }
}

static void connection_rows(QeManager* mgr, const std::string& generic, std::vector<QmObject>* rows)
{
    std::lock_guard<std::mutex> cl(mgr->cmu);
    for (QeConn* c : mgr->conns) {
        // The 24 bytes become 48 upper-case digits, and the generic is matched against that text,
        // so lower-case digits find nothing.
        std::string id = hex(c->connId, 24);
        if (!generic_match(generic, id)) continue;
        QmObject row;
        row.type = MQOT_Q_MGR;
        row.name = id;
        conn_attrs(c, &row);
        rows->push_back(std::move(row));
    }
}

static void qmgr_row(QeManager* mgr, std::vector<QmObject>* rows)
{
    QmObject row;
    row.type = MQOT_Q_MGR;
    row.name = mgr->name;
    row.strs[MQCA_Q_MGR_NAME] = mgr->name;
    row.ints[MQIACF_Q_MGR_STATUS] = mgr->quiescing ? MQQMSTA_QUIESCING : MQQMSTA_RUNNING;
    {
        std::lock_guard<std::mutex> cl(mgr->cmu);
        row.ints[MQIACF_CONNECTION_COUNT] = (MQLONG)mgr->conns.size();
    }
    // The start time is in milliseconds and time_t in seconds. Date and time are shown in the
    // local time zone.
    time_t t = (time_t)(mgr->startTimeMs / 1000);
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y-%m-%d", &tm);
    row.strs[MQCACF_Q_MGR_START_DATE] = buf;
    strftime(buf, sizeof(buf), "%H.%M.%S", &tm);
    row.strs[MQCACF_Q_MGR_START_TIME] = buf;
    rows->push_back(std::move(row));
}

// Appends to rows without clearing it. If memory runs out midway, rows added so far stay in the
// vector, so check the return code before using them. An unknown kind adds nothing and returns
// MQRC_NONE.
MQLONG qe_status_rows(QeManager* mgr, MqscStatusKind kind, const std::string& generic,
                      std::vector<QmObject>* rows)
{
    try {
        switch (kind) {
        case MQSC_STATUS_QUEUE: queue_rows(mgr, generic, rows); break;
        case MQSC_STATUS_HANDLE: handle_rows(mgr, generic, rows); break;
        case MQSC_STATUS_CONN: connection_rows(mgr, generic, rows); break;
        case MQSC_STATUS_QMGR: qmgr_row(mgr, rows); break;
        default: break;
        }
        return MQRC_NONE;
    } catch (const std::bad_alloc&) {
        return MQRC_STORAGE_NOT_AVAILABLE;
    }
}

// The rt_ functions adapt the engine calls to the callback table; ctx is the QeManager that
// qe_mqsc_runtime stored there.
static MQLONG rt_depth(void* ctx, const std::string& q) { return qe_queue_depth((QeManager*)ctx, q); }
static MQLONG rt_open_count(void* ctx, const std::string& q)
{
    return qe_queue_open_count((QeManager*)ctx, q);
}
static MQLONG rt_clear(void* ctx, const std::string& q) { return qe_clear_queue((QeManager*)ctx, q); }
static MQLONG rt_rows(void* ctx, MqscStatusKind kind, const std::string& generic,
                      std::vector<QmObject>* rows)
{
    return qe_status_rows((QeManager*)ctx, kind, generic, rows);
}

// Definitions changed: every queue refreshes its cached attributes and wakes its waiters, which
// re-check whether they may go on (an alias's change concerns the waiters of its target), and
// a queue whose TRIGGER was switched on is looked at for its trigger conditions.
static void rt_objects_changed(void* ctx)
{
    QeManager* mgr = (QeManager*)ctx;
    std::vector<std::shared_ptr<QeQueue>> queues;
    {
        // Copies the shared pointers so that qmu is free before any queue is locked, and each
        // queue stays alive even if it leaves the map meanwhile.
        std::lock_guard<std::mutex> lock(mgr->qmu);
        for (auto& kv : mgr->queues) queues.push_back(kv.second);
    }
    std::vector<QeSysMsg> sys;
    for (const std::shared_ptr<QeQueue>& q : queues) {
        std::lock_guard<std::mutex> lock(q->mu);
        // Read before the refresh, which replaces the cached attributes; otherwise the change from
        // off to on could not be seen.
        MQLONG trigger = q->attrs.triggerControl;
        qe_queue_refresh(mgr, q.get());
        qe_queue_wake(q.get());
        // TRIGGER switched on over messages that wait: they trigger now.
        if (trigger != MQTC_ON && q->attrs.triggerControl == MQTC_ON && q->depth > 0 && !q->deleted)
            qe_trigger_check(mgr, q.get(), nullptr, &sys);
    }
    // Trigger messages are gathered first and sent only once no queue lock is held, since
    // delivering them may need a queue's lock.
    for (QeSysMsg& x : sys) qe_outbox_add(mgr, std::move(x));
    qe_outbox_flush(mgr);
}

// The table keeps a raw pointer to the manager, so the manager must outlive every use of rt.
void qe_mqsc_runtime(QeManager* mgr, MqscRuntime* rt)
{
    rt->ctx = mgr;
    rt->objects_changed = rt_objects_changed;
    rt->queue_depth = rt_depth;
    rt->queue_open_count = rt_open_count;
    rt->clear_queue = rt_clear;
    rt->status_rows = rt_rows;
}
