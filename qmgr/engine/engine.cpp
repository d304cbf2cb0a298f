// The queue manager's lifecycle and connections: start (reload of persistent messages),
// quiesce, stop, connect, disconnect, and the per-connection table of object handles.
//
// Object handles are small integers from 1: each open takes the lowest free value, so the
// handles of a connection are deterministic and reused after a close.
#include "qmgr/engine/engine_internal.h"

#include <algorithm>
#include <chrono>

// Runs the life of a queue manager and its connections, and converts put message records to and
// from packed bytes. Start opens the message store and rebuilds the queues from it before handing
// the manager out. Quiesce and shutdown set flags that refuse new connections, then wake waiting
// gets. Connect and disconnect keep the connection list under cmu, and stop waits for that list to
// empty before it closes the store and frees the manager. The record functions share one field
// order, chosen by the MQPMRF flags.
size_t qe_pmr_size(MQLONG f)
{
    size_t n = 0;
    if (f & MQPMRF_MSG_ID) n += 24;
    if (f & MQPMRF_CORREL_ID) n += 24;
    if (f & MQPMRF_GROUP_ID) n += 24;
    if (f & MQPMRF_FEEDBACK) n += 4;
    if (f & MQPMRF_ACCOUNTING_TOKEN) n += 32;
    return n;
}

// Returns 1 when the bytes are too few for count records, else 0. With message id and feedback
// selected the stride is 28, so 56 bytes hold two records and a count of 3 is refused. Dividing
// the size, rather than multiplying the count, avoids overflow. Fields not selected keep their
// initial values.
int qe_pmr_unpack(MQLONG f, std::span<const uint8_t> packed, size_t count,
                  std::vector<QePutMsgRec>* out)
{
    size_t stride = qe_pmr_size(f);
    // The count comes from the caller's structure: check it against the bytes that exist
    // before allocating anything for it.
    if (stride != 0 && packed.size() / stride < count) return 1;
    out->assign(count, QePutMsgRec{});
    if (stride == 0) return 0;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = packed.data() + i * stride;
        QePutMsgRec& r = (*out)[i];
        if (f & MQPMRF_MSG_ID) { memcpy(r.MsgId, p, 24); p += 24; }
        if (f & MQPMRF_CORREL_ID) { memcpy(r.CorrelId, p, 24); p += 24; }
        if (f & MQPMRF_GROUP_ID) { memcpy(r.GroupId, p, 24); p += 24; }
        if (f & MQPMRF_FEEDBACK) { memcpy(&r.Feedback, p, 4); p += 4; }
        if (f & MQPMRF_ACCOUNTING_TOKEN) memcpy(r.AccountingToken, p, 32);
    }
    return 0;
}

// The inverse of qe_pmr_unpack: both must walk the fields in the same order, or the bytes land in
// the wrong ones. With no field selected the result is empty.
void qe_pmr_pack(MQLONG f, const std::vector<QePutMsgRec>& recs, std::vector<uint8_t>* packed)
{
    size_t stride = qe_pmr_size(f);
    packed->assign(stride * recs.size(), 0);
    for (size_t i = 0; i < recs.size() && stride; i++) {
        uint8_t* p = packed->data() + i * stride;
        const QePutMsgRec& r = recs[i];
        if (f & MQPMRF_MSG_ID) { memcpy(p, r.MsgId, 24); p += 24; }
        if (f & MQPMRF_CORREL_ID) { memcpy(p, r.CorrelId, 24); p += 24; }
        if (f & MQPMRF_GROUP_ID) { memcpy(p, r.GroupId, 24); p += 24; }
        if (f & MQPMRF_FEEDBACK) { memcpy(p, &r.Feedback, 4); p += 4; }
        if (f & MQPMRF_ACCOUNTING_TOKEN) memcpy(p, r.AccountingToken, 32);
    }
}

// Deletes the temporary dynamic queues a previous run left in the store: they never outlive
// the queue manager.
static void drop_temporary_queues(QmObjectStore* store)
{
    std::vector<QmObject> all;
    qmobj_list(store, MQOT_Q, "*", &all);
    for (const QmObject& o : all) {
        auto it = o.ints.find(MQIA_DEFINITION_TYPE);
        auto qt = o.ints.find(MQIA_Q_TYPE);
        // A queue without a type attribute is treated as local.
        if (it != o.ints.end() && it->second == MQQDT_TEMPORARY_DYNAMIC &&
            (qt == o.ints.end() || qt->second == MQQT_LOCAL))
            qmobj_delete(store, MQOT_Q, o.name);
    }
}

// Returns 0 with a manager the caller ends through qe_stop, or 1 on failure. Until the release at
// the end a unique_ptr owns the manager, so an early return frees it.
int qe_start(const std::string& qmName, QmObjectStore* store, const std::string& dbPath,
             QeManager** out, std::string* err)
{
    try {
        auto mgr = std::make_unique<QeManager>();
        mgr->name = qmName;
        size_t slash = dbPath.rfind('/');
        // "/var/q.db" gives "/var", "/q.db" gives "/" and "q.db" gives ".".
        mgr->dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dbPath.substr(0, slash);
        mgr->store = store;
        mgr->startTimeMs = qe_now_ms();
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // Identifiers continue from the start time in microseconds: unique across restarts.
        mgr->idBase = (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
        if (msgstore_open(dbPath, &mgr->ms, err)) return 1;
        // Done before the load, so no message is put back on a queue about to be deleted.
        drop_temporary_queues(store);
        qe_mgr_refresh(mgr.get());
        uint64_t maxSeq = 0;
        std::vector<uint64_t> orphans;
        int64_t now = qe_now_ms();
        QeManager* m = mgr.get();
        int rc = msgstore_load(
            mgr->ms,
            [&](const QeStoredMsg& sm) {
                // Counted before the filter below, so a discarded message's number is not handed
                // out again: if 7 is the highest and is dropped, the next is still 8.
                if (sm.seq > maxSeq) maxSeq = sm.seq;
                std::shared_ptr<QeQueue> q = qe_queue_get(m, sm.qName);
                if (!q || (sm.expireAtMs && sm.expireAtMs <= now)) {
                    // Only noted here; the store is changed once the load has finished, not from
                    // inside its callback.
                    orphans.push_back(sm.seq);
                    return;
                }
                auto msg = std::make_unique<QeMsg>();
                msg->seq = sm.seq;
                msg->md = sm.md;
                msg->data.assign(sm.data.begin(), sm.data.end());
                // When the properties cannot be decoded the message is still loaded, without them.
                if (qe_props_decode(sm.props, &msg->props)) msg->props.clear();
                msg->expireAtMs = sm.expireAtMs;
                msg->stored = 1;
                msg->key = qe_msg_key(q.get(), sm.md.Priority, sm.seq);
                if (msg->expireAtMs) q->expiring++;
                std::lock_guard<std::mutex> lock(q->mu);
                // Ownership moves into the queue here, so the settle call needs the raw pointer
                // that comes back.
                QeMsg* raw = qe_msg_add(q.get(), std::move(msg));
                q->depth++;
                qe_msg_settle(q.get(), raw);
            },
            err);
        if (rc) {
            msgstore_close(mgr->ms);
            return 1;
        }
        if (!orphans.empty()) {
            std::vector<QeStoreOp> ops(orphans.size());
            for (size_t i = 0; i < orphans.size(); i++) ops[i].msg.seq = orphans[i];
            msgstore_apply(mgr->ms, ops);
        }
        mgr->seq = maxSeq + 1;
        *out = mgr.release();
        return 0;
    } catch (const std::bad_alloc&) {
        *err = "out of memory";
        return 1;
    }
}

// Wakes every waiting get of the manager.
static void wake_all(QeManager* mgr)
{
    // The shared pointers are copied under qmu and the queues locked after it is released. The two
    // locks are thus not nested here, and a queue dropped from the map meanwhile stays alive until
    // it is woken.
    std::vector<std::shared_ptr<QeQueue>> qs;
    {
        std::lock_guard<std::mutex> lock(mgr->qmu);
        for (auto& kv : mgr->queues) qs.push_back(kv.second);
    }
    for (auto& q : qs) {
        std::lock_guard<std::mutex> lock(q->mu);
        qe_queue_wake(q.get());
    }
}

void qe_quiesce(QeManager* mgr)
{
    // Set before the wake, so that a woken get can already see it.
    mgr->quiescing = 1;
    wake_all(mgr);
}

int qe_is_quiescing(QeManager* mgr)
{
    return mgr->quiescing.load() || mgr->stopping.load();
}

void qe_shutdown(QeManager* mgr)
{
    mgr->quiescing = 1;
    mgr->stopping = 1;
    wake_all(mgr);
}

void qe_stop(QeManager* mgr)
{
    if (!mgr) return;
    qe_shutdown(mgr);
    {
        // Session threads see MQRC_Q_MGR_STOPPING and disconnect; give them a moment.
        std::unique_lock<std::mutex> lock(mgr->cmu);
        // The wait releases cmu, which qe_disconnect needs to remove its connection. With no
        // connections it returns at once.
        mgr->connsGone.wait_for(lock, std::chrono::seconds(5), [&] { return mgr->conns.empty(); });
        if (!mgr->conns.empty()) {
            // A connection is still in use by a thread that did not end: freeing the manager
            // under it would crash that thread. The process is ending, so leave it all; the
            // uncommitted work was never written, so a restart sees it backed out.
            return;
        }
    }
    // Reached only with the connection list empty. The block above has ended, so cmu is unlocked
    // before the manager that holds it is deleted.
    msgstore_close(mgr->ms);
    delete mgr;
}

const std::string& qe_name(QeManager* mgr) { return mgr->name; }
QmObjectStore* qe_store(QeManager* mgr) { return mgr->store; }

QeConn* qe_connect(QeManager* mgr, const QeConnInfo& info, MQLONG* cc, MQLONG* rc)
{
    // Tested before quiescing because qe_shutdown sets both flags, and the caller should get the
    // stopping reason then.
    if (mgr->stopping) {
        qe_result(MQRC_Q_MGR_STOPPING, cc, rc);
        return nullptr;
    }
    if (mgr->quiescing) {
        qe_result(MQRC_Q_MGR_QUIESCING, cc, rc);
        return nullptr;
    }
    try {
        QeConn* c = new QeConn;
        c->mgr = mgr;
        c->info = info;
        c->connectTimeMs = qe_now_ms();
        qe_new_id(mgr, c->connId);
        std::lock_guard<std::mutex> lock(mgr->cmu);
        // Listed only once its fields and id are filled in, so a thread walking the list under cmu
        // does not meet a half-built connection.
        mgr->conns.push_back(c);
        qe_result(MQRC_NONE, cc, rc);
        return c;
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
        return nullptr;
    }
}

void qe_close_all(QeConn* conn);  // queue_open.cpp

void qe_set_authenticated(QeConn* conn, int authenticated)
{
    conn->info.authenticated = authenticated;
}

int qe_authenticated(const QeConn* conn)
{
    return conn->info.authenticated;
}

// The order matters: the unit of work ends while the handles are still open, then they are closed,
// then the connection leaves the list, and only then is it freed. Taking cmu for the removal also
// waits out a status listing that may be reading this connection. The pointer is invalid
// afterwards.
void qe_disconnect(QeConn* conn, int commit)
{
    if (!conn) return;
    QeManager* mgr = conn->mgr;
    qe_uow_end(conn, commit);
    qe_outbox_flush(mgr);
    qe_close_all(conn);
    {
        std::lock_guard<std::mutex> lock(mgr->cmu);
        auto it = std::find(mgr->conns.begin(), mgr->conns.end(), conn);
        if (it != mgr->conns.end()) mgr->conns.erase(it);
        // Signalled with cmu held: qe_stop cannot go on to delete the manager until this block has
        // released the lock.
        mgr->connsGone.notify_all();
    }
    delete conn;
}

int qe_store_health(QeManager* mgr, std::string* why) { return msgstore_health(mgr->ms, why); }

int qe_store_check_integrity(const std::string& dbPath, std::string* why)
{
    return msgstore_check_integrity(dbPath, why);
}

void qe_cancel_waits(QeConn* conn)
{
    // Set before the wake, so the woken get can tell it was cancelled.
    conn->cancelled = 1;
    std::shared_ptr<QeQueue> q;
    {
        std::lock_guard<std::mutex> lock(conn->mu);
        // The copy keeps the queue alive after conn->mu is released, so the queue's lock is not
        // taken inside the connection's.
        q = conn->waitingOn;
    }
    if (q) {
        std::lock_guard<std::mutex> lock(q->mu);
        qe_queue_wake(q.get());
    }
}

void qe_conn_id(QeConn* conn, MQBYTE24 id) { memcpy(id, conn->connId, 24); }

QeHandle* qe_handle(QeConn* conn, MQHOBJ hobj)
{
    // Handle 1 is slot 0. A number outside the table gives null, as does an empty slot; the table
    // keeps ownership of what is returned.
    if (hobj < 1 || (size_t)hobj > conn->handles.size()) return nullptr;
    return conn->handles[(size_t)hobj - 1].get();
}
