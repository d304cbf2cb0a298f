// The engine's internal records: the manager, its connections and object handles, the
// runtime state of local queues and their messages, shared by the engine's source files.
//
// Invariants:
// - A QeQueue is shared: the name map, every handle's destinations and every unit-of-work
//   entry hold a reference, so a deleted queue (removed from the map and marked deleted)
//   lives on until the last handle closes and the last unit of work ends.
// - A message is on exactly one queue, linked into the list of its band (the top byte of its
//   key: 0 to 9, priority 9 first; every key of a FIFO queue is in band 0). Each band's list
//   is in key order, so the queue in key order is band 0's list, then band 1's, and so on.
//   Keys grow with arrival on a queue, so a message joins at the tail of its band.
//   Its state says who may see it: VISIBLE (any getter), PUT_PENDING (put in a unit of work,
//   or being written to the store: nobody), GET_PENDING (got in a unit of work: nobody).
//   Only the owning connection changes a pending message's state, always under the queue's
//   mutex.
// - Browse cursors, the start of a logical-order browse and the message a waiting getter was
//   woken for point at messages and pin them (pins, under the queue's mutex). A message
//   taken off the queue while pinned stays linked as a tombstone (gone): every walk skips it,
//   the pointers at it still lead on to the messages behind it, and it is freed when its
//   last pin goes. Nobody else keeps a message pointer beyond one hold of the mutex, except a
//   unit of work for its own pending messages.
// - depth counts VISIBLE and PUT_PENDING messages (IBM's CURDEPTH), uncommitted counts the
//   pending ones.
// - Once a queue's id index is built (at the first get that matches on that identifier), a
//   message's non-zero identifier of that kind is in it for as long as the message is in the
//   queue (whatever its state; never a tombstone): messages enter and leave a queue only
//   through qe_msg_add, qe_msg_remove and qe_msg_clear, which keep the built indexes so.
//   Queues nobody matches on pay nothing for them.
// - A message with an expiry stays on the queue (and in depth) once expired until a get or a
//   browse meets it, a get that finds nothing sweeps the queue (at most once a second), the
//   periodic scan of EXPRYINT runs, or the depth is inquired; then it is discarded with its
//   expiration report. Nothing ever returns an expired message.
// - A queue keeps at most QE_BODY_BUFFER bytes of message data in memory for the persistent
//   messages that arrive once it is over that (spillBuffer for non-persistent ones): a stored
//   visible message beyond it keeps
//   its descriptor in memory and its body in the store only (bodyInStore), read back under
//   the queue's mutex by whatever needs the data (a get, a browse, a report with data). A
//   non-persistent one beyond it keeps its body in the queue's spill file only
//   (bodyInSpill): a file without a name in the queue manager's directory, so that it is gone
//   with the process, as non-persistent messages are; emptied once nothing is spilled, and
//   rewritten with only the bodies still in it once the space of bodies gone from it
//   outgrows them (and 64 MiB), so that its size stays bounded by what it holds.
// - A get waiting on a queue is on the queue's waiter list (arrival order) from when it starts
//   waiting until it is woken or its wait ends; a message that becomes visible wakes the first
//   waiting getter that may take it (and the browsers it may concern), never all of them.
// - Lock order: a queue's mutex, then the message store's mutex, then the object store's
//   own mutex. Never two queue mutexes at once. The manager's maps, its outbox and the
//   connection's mutex are leaf locks taken for short lookups only.
// - Messages the queue manager sends itself (reports, trigger messages, dead letters) are
//   built while locks are held but put only once none is: they wait in the manager's outbox
//   (or, for a unit of work, in the connection's) until qe_outbox_flush.
#pragma once

#include "qmgr/engine/engine.h"
#include "qmgr/engine/msgstore.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A defaulted attribute not taken from a definition.
constexpr MQLONG QE_UNSET = -999999;

enum QeMsgState { QE_MSG_VISIBLE = 0, QE_MSG_PUT_PENDING = 1, QE_MSG_GET_PENDING = 2 };

struct QeMsg {
    uint64_t seq = 0;          // manager-wide arrival number, the key in the message store
    uint64_t key = 0;          // position in the queue (priority, then arrival)
    MQMD md;                   // version-2 descriptor as the message carries it
    std::vector<uint8_t> data;
    WireProps props;
    int64_t expireAtMs = 0;    // wall-clock milliseconds when it expires; 0 never
    int state = QE_MSG_VISIBLE;
    QeConn* owner = nullptr;   // the connection whose unit of work holds it
    int stored = 0;            // 1 when written to the message store
    // The body (data and properties) is in the store only: data and props are empty, bodyLen
    // is the data's length. Only a stored visible message of a queue over its body buffer.
    int bodyInStore = 0;
    size_t bodyLen = 0;
    // The body of a non-persistent message is in its queue's spill file only: data at
    // spillOff (bodyLen bytes), then the encoded properties (spillPropsLen bytes).
    int bodyInSpill = 0;
    int spillFd = -1;
    uint64_t spillOff = 0;
    uint32_t spillPropsLen = 0;
    // The queue's band list (guarded by the queue's mutex, as are pins and gone).
    QeMsg* prev = nullptr;
    QeMsg* next = nullptr;
    int pins = 0;              // cursors and wake-ups pointing at it
    int gone = 0;              // taken off the queue while pinned: a tombstone
};

// Bands of a queue: one per priority (FIFO queues use band 0 only).
constexpr int QE_BANDS = 10;
// A queue this deep trims the heap (gives freed memory back to the system) once it drains.
constexpr MQLONG QE_DEEP_QUEUE = 10000;
// Bytes of message bodies a queue keeps in memory; beyond them the bodies of persistent
// messages that become visible stay in the store only, and are read back when got.
constexpr size_t QE_BODY_BUFFER = (size_t)4 << 20;
// The same for non-persistent bodies, which go to the queue's spill file beyond it: larger,
// as each spilled body is a file write under the queue's mutex (the default of spillBuffer).
constexpr size_t QE_SPILL_BUFFER = (size_t)256 << 20;

// Queue attributes the put and get paths need, cached from the object store.
struct QeQueueAttrs {
    MQLONG qtype = MQQT_LOCAL;
    MQLONG maxDepth = 5000;
    MQLONG maxMsgLen = 4194304;
    MQLONG inhibitPut = MQQA_PUT_ALLOWED;
    MQLONG inhibitGet = MQQA_GET_ALLOWED;
    MQLONG defPriority = 0;
    MQLONG defPersistence = MQPER_NOT_PERSISTENT;
    MQLONG msgDeliverySeq = MQMDS_PRIORITY;
    MQLONG propControl = MQPROP_COMPATIBILITY;
    MQLONG shareability = MQQA_SHAREABLE;
    MQLONG defInputOpen = MQOO_INPUT_SHARED;
    MQLONG definitionType = MQQDT_PREDEFINED;
    MQLONG usage = MQUS_NORMAL;
    MQLONG triggerControl = MQTC_OFF;
    MQLONG triggerType = MQTT_FIRST;
    MQLONG triggerDepth = 1;
    MQLONG triggerMsgPriority = 0;
    MQLONG depthHighEvent = MQEVR_DISABLED, depthLowEvent = MQEVR_DISABLED, depthMaxEvent = MQEVR_ENABLED;
    MQLONG depthHighLimit = 80, depthLowLimit = 20;  // percent of maxDepth
    MQLONG serviceIntervalEvent = MQQSIE_NONE, serviceInterval = 999999999;  // QSVCIEV, QSVCINT (ms)
};

// A message the queue manager puts itself: a report, a trigger message or a dead letter.
struct QeSysMsg {
    std::string q, qm;           // destination (qm empty: this queue manager)
    MQMD md;                     // complete descriptor, context included
    std::vector<uint8_t> data;
    int dlqOnFailure = 1;        // an undeliverable one goes to the dead-letter queue
    int needsInputOpener = 0;    // a trigger message: only while q is open for input
};

// A 24-byte message identifier as the key of a queue's id index.
struct QeId {
    MQBYTE24 b;
    bool operator==(const QeId& o) const { return memcmp(b, o.b, sizeof b) == 0; }
};

struct QeIdHash {
    size_t operator()(const QeId& id) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(id.b), sizeof id.b));
    }
};

// Messages by identifier (zero identifiers are not indexed: nothing matches on them).
using QeIdIndex = std::unordered_multimap<QeId, QeMsg*, QeIdHash>;

// One get waiting on a queue (lives on the waiting thread's stack, on the queue's list while
// it waits; guarded by the queue's mutex).
struct QeWaiter {
    std::condition_variable cv;
    const struct QeGetSearch* search = nullptr;
    int browse = 0;         // a browse: it takes nothing, so waking it does not use up a message
    int anyMessage = 0;     // its search cannot be judged from one message: woken by every one
    int woken = 0;          // taken off the list by a wake-up
    QeMsg* wokenMsg = nullptr;  // the message it was woken for, pinned (null: every waiter woken)
    QeWaiter* prev = nullptr;
    QeWaiter* next = nullptr;
};

struct QeQueue {
    std::string name;
    std::mutex mu;
    QeWaiter* waitHead = nullptr;                    // waiting gets, in arrival order
    QeWaiter* waitTail = nullptr;
    // The messages, owned by the queue: one list per band, each in key order.
    QeMsg* bandHead[QE_BANDS] = {};
    QeMsg* bandTail[QE_BANDS] = {};
    QeIdIndex byMsgId, byCorrelId, byGroupId;
    int byMsgIdBuilt = 0, byCorrelIdBuilt = 0, byGroupIdBuilt = 0;
    MQLONG depth = 0;
    MQLONG uncommitted = 0;
    MQLONG openInput = 0, openOutput = 0, openBrowse = 0, openInquire = 0, openSet = 0;
    int exclusive = 0;          // opened for exclusive input
    QeQueueAttrs attrs;
    uint64_t attrsGen = 0;      // qmobj_generation the attributes were read at
    MQLONG expiring = 0;        // upper bound of messages with an expiry (0: skip scans)
    int64_t lastSweepMs = 0;    // when a get that found nothing last swept for expired messages
    int64_t lastScanMs = 0;     // when the periodic expiry scan last looked at this queue
    int deepSinceTrim = 0;      // grew deep since the heap was last trimmed
    size_t bodyBytes = 0;       // bytes of message data held in memory
    int spillFd = -1;           // the spill file, open once a body is spilled
    uint64_t spillEnd = 0;      // where the next spilled body goes
    size_t spilled = 0;         // messages whose body is in the spill file
    uint64_t spillLive = 0;     // bytes of the spill file those bodies take
    std::string spillDir;       // where the spill file is made
    size_t spillBuffer = QE_SPILL_BUFFER;  // bytes in memory beyond which bodies spill
    int deleted = 0;
    QeConn* tempOwner = nullptr;  // creator of a temporary dynamic queue
    // Handles open for input, readable without mu (trigger conditions of other queues).
    std::atomic<MQLONG> inputOpeners{0};
    int64_t lastTriggerMs = 0;    // when the last trigger message for this queue was made
    // Statistics of the queue depth events, reset by each event.
    int64_t statsResetMs = 0;
    MQLONG highDepth = 0, enqCount = 0, deqCount = 0;
    int64_t serviceTimerMs = 0;   // the service interval timer's start (0: not set yet, -1: off)

    QeQueue() = default;
    QeQueue(const QeQueue&) = delete;
    QeQueue& operator=(const QeQueue&) = delete;
    ~QeQueue();
};

// One destination of an output handle: a local queue, or a transmission queue with the
// remote names for the MQXQH.
struct QeDest {
    std::shared_ptr<QeQueue> q;
    int remote = 0;
    std::string remoteQ, remoteQMgr;
    std::string resolvedQ, resolvedQMgr;
    std::string aliasName;     // alias opened on the way (its own PUT attribute applies)
    // DEFPRTY and DEFPSIST of the first definition on the way (alias, remote or local queue),
    // which messages put with the AS_Q_DEF values take; QE_UNSET: the destination queue's.
    MQLONG defPriority = QE_UNSET;
    MQLONG defPersistence = QE_UNSET;
    MQLONG openRc = MQRC_NONE; // failed destination of a distribution list
};

// Where a handle stands in logical order: inside a group and/or a segmented logical message.
struct QeLogicalPos {
    int groupOpen = 0;      // more messages of the group to come
    int segOpen = 0;        // more segments of the logical message to come
    MQBYTE24 groupId;
    MQLONG seq = 0;         // MsgSeqNumber of the last message returned
    MQLONG nextOffset = 0;  // Offset of the next segment
    // Browse in logical order: the physical place of the message that began the current
    // group or logical message, where the scan goes on once it is complete (its later pieces
    // may lie physically before the one last returned). Pinned; null when none.
    QeMsg* start = nullptr;
};

struct QeHandle {
    MQLONG objType = MQOT_Q;
    MQLONG options = 0;
    std::string objName;       // object name as opened (dynamic queues: the generated name)
    std::string objQMgr;
    QeDest dest;               // the single destination (not a list)
    std::vector<QeDest> list;  // distribution list destinations
    int isList = 0;
    MQLONG inputMode = 0;      // MQOO_INPUT_SHARED or MQOO_INPUT_EXCLUSIVE when open for input
    int deleteAtClose = 0;     // temporary dynamic queue created by this open
    int readAhead = 0;         // its gets are read ahead for the client (DISPLAY CONN READA)
    // Browse cursor: the message it is on (pinned, perhaps a tombstone); null when none.
    // Guarded by the queue's mutex.
    QeMsg* cursor = nullptr;
    int browseLogical = -1;    // MQGMO_LOGICAL_ORDER of the browse scan under way; -1 none
    // Logical-order put state.
    int putGroupOpen = 0;      // inside a group (more messages to come)
    int putSegOpen = 0;        // inside a segmented logical message
    MQBYTE24 putGroupId;
    MQLONG putSeq = 1;
    MQLONG putOffset = 0;      // offset of the next segment
    // Whether the open group or logical message is being put (got) under syncpoint, and
    // whether the last put (destructive get) was in logical order: all of one group or
    // logical message belong to one unit of work or to none.
    int putSyncpoint = 0, putLastLogical = 0;
    int getSyncpoint = 0, getLastLogical = 0;
    // Logical-order position of the gets that remove messages, and separately of browsing
    // (MQGMO_BROWSE_FIRST starts the browse position afresh).
    QeLogicalPos getPos;
    QeLogicalPos browsePos;
    // Context saved by the last destructive get (MQOO_SAVE_ALL_CONTEXT).
    int ctxValid = 0;
    MQMD ctx;
};

enum QeUowKind { QE_UOW_PUT = 1, QE_UOW_GET = 2 };

struct QeUowEntry {
    std::shared_ptr<QeQueue> q;
    QeMsg* m;
    int kind;
};

struct QeConn {
    QeManager* mgr = nullptr;
    QeConnInfo info;
    MQBYTE24 connId;
    int64_t connectTimeMs = 0;
    std::mutex mu;  // guards handles against readers on other threads (status rows)
    std::vector<std::unique_ptr<QeHandle>> handles;  // index = hobj - 1; null = free
    std::vector<QeUowEntry> uow;
    std::vector<QeSysMsg> uowSys;  // trigger messages of the unit of work, sent at commit
    std::atomic<int> cancelled{0};
    std::shared_ptr<QeQueue> waitingOn;  // guarded by mu
};

struct QeManager {
    std::string name;
    QmObjectStore* store = nullptr;
    QeMsgStore* ms = nullptr;
    std::mutex qmu;  // queues
    std::unordered_map<std::string, std::shared_ptr<QeQueue>> queues;
    std::mutex cmu;  // conns
    std::condition_variable connsGone;  // signalled when a connection ends
    std::vector<QeConn*> conns;
    std::atomic<uint64_t> seq{1};
    uint64_t idBase = 0;
    std::atomic<uint64_t> idCounter{0};
    std::atomic<uint64_t> dynCounter{0};
    std::atomic<int> quiescing{0};
    std::atomic<int> stopping{0};
    int64_t startTimeMs = 0;
    // Queue manager attributes used on the put path, cached.
    // The numbers are read without the lock; amu guards the refresh and the names.
    std::mutex amu;
    std::atomic<uint64_t> attrsGen{0};
    std::atomic<MQLONG> qmMaxMsgLen{4194304};
    std::atomic<MQLONG> qmMaxUncommitted{10000};
    std::atomic<MQLONG> qmCcsid{1208};
    std::atomic<MQLONG> qmMaxHandles{256};
    std::atomic<MQLONG> qmTriggerInterval{999999999};
    std::atomic<MQLONG> qmExpiryInterval{MQEXPI_OFF};  // seconds between expiry scans
    std::atomic<int64_t> lastExpiryScanMs{0};
    std::atomic<MQLONG> qmPerfEvents{MQEVR_DISABLED};
    std::atomic<MQLONG> qmInhibitEvents{MQEVR_DISABLED};
    std::atomic<MQLONG> qmCommandEvents{MQEVR_DISABLED};
    std::atomic<MQLONG> qmConfigEvents{MQEVR_DISABLED};
    std::atomic<MQLONG> qmAuthorityEvents{MQEVR_DISABLED};
    std::atomic<MQLONG> qmLocalEvents{MQEVR_DISABLED};
    std::string deadLetterQ, defXmitQ;
    std::string dir;  // the queue manager's directory (spill files of its queues)
    std::mutex omu;  // outbox (leaf lock)
    std::vector<QeSysMsg> outbox;
};

// ---- helpers shared by the engine files (engine_util.cpp) ----

// Copies s into a fixed MQ character field of n bytes, padding with blanks, cutting at n.
void qe_fix(char* dst, size_t n, const std::string& s);
// The text of a fixed character field: up to the first NUL, trailing blanks removed.
std::string qe_str(const char* src, size_t n);
// Writes the current GMT date (YYYYMMDD) and time (HHMMSSTH) into two 8-byte fields.
void qe_stamp_now(char* date, char* time);
// Wall-clock milliseconds.
int64_t qe_now_ms();
// Fills a 24-byte identifier unique within this queue manager: "AMQ ", 12 characters of the
// queue manager name, 8 bytes of a counter seeded from the start time.
void qe_new_id(QeManager* mgr, MQBYTE24 id);
// Returns 1 when the 24 bytes are all zero.
int qe_id_none(const MQBYTE* id, size_t n);
// Sets *cc and *rc from a reason (MQRC_NONE: OK; warnings as IBM classes them).
void qe_result(MQLONG reason, MQLONG* cc, MQLONG* rc);

// ---- queues (queue_runtime.cpp) ----

// Finds or creates the runtime of the local queue qName (must exist as a local queue object in
// the store; reads its attributes). Returns null when there is no such local queue.
std::shared_ptr<QeQueue> qe_queue_get(QeManager* mgr, const std::string& qName);
// Finds the runtime of qName without creating it (null when none).
std::shared_ptr<QeQueue> qe_queue_find(QeManager* mgr, const std::string& qName);
// Refreshes q->attrs when the object store moved. Call with q->mu held. Returns 0, or 1 when
// the queue object no longer exists (q is then marked deleted).
int qe_queue_refresh(QeManager* mgr, QeQueue* q);
// Marks a queue deleted, drops its visible messages (and their stored copies) and removes it
// from the name map. The caller deletes the object definition.
void qe_queue_drop(QeManager* mgr, QeQueue* q);
// Ordering key of a message of priority prio on q.
uint64_t qe_msg_key(const QeQueue* q, MQLONG prio, uint64_t seq);
// Refreshes the cached queue manager attributes when the store moved.
void qe_mgr_refresh(QeManager* mgr);
// Removes expired visible messages of q (q->mu held) with their expiration reports; the
// deletions of their stored copies are appended to *ops, for the caller to apply once the
// mutex is released.
void qe_queue_expire(QeManager* mgr, QeQueue* q, int64_t nowMs, std::vector<QeStoreOp>* ops);
// Discards one expired visible message m of q (q->mu held), as qe_queue_expire does.
void qe_msg_expire(QeManager* mgr, QeQueue* q, QeMsg* m, std::vector<QeStoreOp>* ops);
// Store changes made under a queue's mutex and applied once it is released: declare before
// the lock, so that it is destroyed after it.
struct QeDeferredStore {
    QeMsgStore* ms;
    std::vector<QeStoreOp> ops;
    explicit QeDeferredStore(QeMsgStore* s) : ms(s) {}
    QeDeferredStore(const QeDeferredStore&) = delete;
    QeDeferredStore& operator=(const QeDeferredStore&) = delete;
    ~QeDeferredStore()
    {
        if (!ops.empty()) msgstore_apply(ms, ops);
    }
};
// Wakes every get waiting on q, to look again (q->mu held): the queue or the queue manager
// changed state.
void qe_queue_wake(QeQueue* q);
// Message m of q has become visible (q->mu held): wakes the first waiting get that may take it,
// and the waiting browses it may concern (message_get.cpp).
void qe_queue_wake_msg(QeManager* mgr, QeQueue* q, const QeMsg* m);

// The messages of a queue (q->mu held), kept in step with its id indexes. qe_msg_add puts m
// in at m->key (at its band's tail, in constant time, when its key is the band's largest)
// and returns it; qe_msg_remove takes m out in constant time and hands it back (to be freed
// after the lock is released, or kept), or returns null when m is pinned (it stays as a
// tombstone, the queue's to free); qe_msg_clear empties the queue. qe_msg_first and
// qe_msg_next walk the queue in key order, skipping tombstones (m may be one).
QeMsg* qe_msg_add(QeQueue* q, std::unique_ptr<QeMsg> m);
std::unique_ptr<QeMsg> qe_msg_remove(QeQueue* q, QeMsg* m);
void qe_msg_clear(QeQueue* q);
QeMsg* qe_msg_first(const QeQueue* q);
QeMsg* qe_msg_next(const QeQueue* q, const QeMsg* m);
// The length of m's data, wherever its body is.
size_t qe_msg_len(const QeMsg* m);
// Reads the data of m wherever its body is into *data (any lock that keeps m alive held).
// Returns 0, or 1 when it cannot be read.
int qe_msg_read_data(QeManager* mgr, const QeMsg* m, std::vector<uint8_t>* data);
// The bodies of persistent messages (q->mu held): qe_msg_settle leaves the body of m, stored
// and just become visible, in the store only when the queue is over its body buffer;
// qe_msg_load reads a body kept in the store only back into m (returns 0, or 1 when the
// store cannot give it); qe_msg_unload lets go of a body loaded for a browse again. The
// same for a non-persistent message, through the queue's spill file.
void qe_msg_settle(QeQueue* q, QeMsg* m);
int qe_msg_load(QeManager* mgr, QeQueue* q, QeMsg* m);
void qe_msg_unload(QeQueue* q, QeMsg* m);
// Pins m (q->mu held); qe_msg_unpin drops a pin and frees a tombstone whose last pin it was.
void qe_msg_pin(QeMsg* m);
void qe_msg_unpin(QeQueue* q, QeMsg* m);
// Points *slot (a cursor or a start of h) at m (null: at nothing), moving the pin (q->mu held).
void qe_msg_point(QeQueue* q, QeMsg** slot, QeMsg* m);
// Drops the pins of h's browse cursor and browse position (q->mu held): h is closing.
void qe_handle_unpin(QeQueue* q, QeHandle* h);

// The index of q by MsgId (which 0), CorrelId (1) or GroupId (2), built first when it is not
// yet (q->mu held).
const QeIdIndex* qe_msg_index(QeQueue* q, int which);

// ---- handles (engine.cpp) ----

// The handle record of hobj, or null when it is not a valid open handle of conn.
QeHandle* qe_handle(QeConn* conn, MQHOBJ hobj);

// ---- units of work (uow.cpp) ----

// Backs out or commits every entry of conn's unit of work. Returns MQRC_NONE or a reason.
MQLONG qe_uow_end(QeConn* conn, int commit);
// Drops the entries of conn's unit of work that refer to q (the queue is being deleted).
void qe_uow_forget_queue(QeConn* conn, QeQueue* q);

// ---- headers (headers.cpp) ----

// Returns 1 when md's version-2 fields are not all at their defaults.
int qe_md_v2_nondefault(const MQMD* md);
// Builds the transmission-queue form of a message: MQXQH (with the descriptor as version-1
// MQMD), an MQMDE when the version-2 fields matter, then data. Returns the bytes in *out.
void qe_build_xmit(const MQMD* md, const std::string& remoteQ, const std::string& remoteQMgr,
                   std::span<const uint8_t> data, std::vector<uint8_t>* out);
// Writes an MQMDE describing md's version-2 fields and its Encoding/CCSID/Format to dst (72
// bytes).
void qe_build_mde(const MQMD* md, uint8_t* dst);
// Reads a leading MQMDE of data into md's version-2 fields and Encoding/CCSID/Format.
// Returns the MQMDE's length (consumed), or 0 when data does not start with a valid MQMDE.
size_t qe_take_mde(std::span<const uint8_t> data, MQMD* md);
// Builds an MQRFH2 carrying props (folders by prefix; bare names in usr) describing md's
// Encoding/CCSID/Format as the data that follows. Appends to *out.
void qe_build_rfh2(const MQMD* md, const WireProps& props, std::vector<uint8_t>* out);

// ---- messages of the queue manager's own (own_messages.cpp) ----

// What follows the arrival of message m put on q outside a unit of work (q->mu held, m
// visible on it): its trigger message and its confirm-on-arrival report, appended to *sys (a
// message on a transmission queue has not arrived: the queue manager it is for reports it).
// In message_put.cpp.
void qe_msg_arrived(QeManager* mgr, QeQueue* q, const QeMsg* m, std::vector<QeSysMsg>* sys);

// Queues a message for qe_outbox_flush (any locks may be held).
void qe_outbox_add(QeManager* mgr, QeSysMsg&& m);
// Puts every queued message (call with no lock held). Undeliverable reports and trigger
// messages go to the dead-letter queue; when that fails too they are discarded.
void qe_outbox_flush(QeManager* mgr);
// Builds the report of kind feedback (MQFB_COA, MQFB_COD, MQFB_EXPIRATION) that the report
// options of the message m ask for and appends it to *out. Returns 1 when one was made.
int qe_report_make(QeManager* mgr, const QeMsg* m, MQLONG feedback, std::vector<QeSysMsg>* out);
// Evaluates the trigger conditions of q after m arrived on it (q->mu held, m counted in the
// queue) and appends the trigger message to *out when they hold. m null: the conditions are
// looked at again without an arrival (a trigger monitor came, TRIGGER was switched on), and
// hold when messages that count wait on the queue.
void qe_trigger_check(QeManager* mgr, QeQueue* q, const QeMsg* m, std::vector<QeSysMsg>* out);
// Counts a message put on q (added) or taken from it, and makes the queue depth events the
// queue's attributes ask for (q->mu held, depth already changed): Queue Depth High after a
// put, Queue Depth Low after a get, Queue Full (full non-zero) when a put found it full; and
// the queue service interval events (QSVCIEV, QSVCINT) of a put or get.
void qe_depth_events(QeManager* mgr, QeQueue* q, int added, int taken, int full);
// Makes the queue manager event of an MQI call that failed with reason (MQRC_PUT_INHIBITED,
// MQRC_GET_INHIBITED: inhibit events; MQRC_UNKNOWN_OBJECT_NAME: local events) when the queue
// manager's INHIBTEV or LOCALEV asks for it: PCF on SYSTEM.ADMIN.QMGR.EVENT naming the queue
// as the application gave it. Calls of the queue manager's own make none.
void qe_qmgr_event(QeConn* conn, MQLONG reason, const std::string& qName, const std::string& objQMgr);
// Makes the local or remote event (LOCALEV, REMOTEEV) of an MQOPEN or MQPUT1 of a queue that
// failed with reason, when the reason is one IBM makes an event of: unknown object name,
// unknown alias base queue, alias base queue type error; unknown remote queue manager,
// unknown transmission queue, transmission queue usage error, remote queue name error, queue
// type error. Any other reason makes none.
void qe_open_failure_event(QeConn* conn, MQLONG reason, const MQOD* od);
// Makes the command event of a command that succeeded when the queue manager's CMDEV asks for
// it (NODISPLAY: not for inquiries): PCF on SYSTEM.ADMIN.COMMAND.EVENT, the CommandContext group
// (who, from where, which command; the command message's context when origin is MQEVO_MSG) and
// the CommandData group (the command's parameters, in PCF also for MQSC).
struct PcfParam;
struct QmObject;
// Makes one configuration event (MQRC_CONFIG_CREATE_OBJECT, _CHANGE_OBJECT, _DELETE_OBJECT)
// of obj as it is (or was) when the queue manager's CONFIGEV asks for it: PCF on
// SYSTEM.ADMIN.CONFIG.EVENT with who changed it and every attribute of the object.
void qe_config_event(QeManager* mgr, MQLONG reason, MQLONG origin, const MQMD* md, const QmObject& obj);
void qe_command_event(QeManager* mgr, MQLONG reason, MQLONG origin, const MQMD* md, MQLONG command,
                      const std::vector<PcfParam>& params);
// Looks at the trigger conditions of one queue (only), or of every queue served by the
// initiation queue initq (only null), again, queueing the trigger messages in the outbox.
// Call with no queue locked.
void qe_trigger_rescan(QeManager* mgr, const std::shared_ptr<QeQueue>& only, const std::string& initq);

// ---- data conversion (convert.cpp) ----

// Converts message data described by md (Format, Encoding, CodedCharSetId) to the integer
// encoding tEnc and character set tCcsid, through the built-in headers. *out receives the
// data, converted as far as conversion went; *outEnc and *outCcsid what the descriptor then
// says. Returns MQRC_NONE, or the warning that stopped it (MQRC_FORMAT_ERROR,
// MQRC_NOT_CONVERTED, MQRC_SOURCE_CCSID_ERROR, MQRC_TARGET_CCSID_ERROR).
MQLONG qe_convert(std::span<const uint8_t> in, const MQMD& md, MQLONG tEnc, MQLONG tCcsid,
                  std::vector<uint8_t>* out, MQLONG* outEnc, MQLONG* outCcsid);

// ---- properties (props.cpp) ----

// Serialises properties for the message store; parses them back (returns 0 or 1 on bad input).
void qe_props_encode(const WireProps& props, std::vector<uint8_t>* out);
int qe_props_decode(std::span<const uint8_t> in, WireProps* out);
// The folder-qualified form of a property name: "usr.x" for a bare "x", else unchanged.
std::string qe_prop_full_name(const std::string& name);
