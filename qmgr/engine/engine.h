// The in-process MQI of one running queue manager: connections, object handles, queues with
// their messages, units of work, persistence of persistent messages, MQINQ/MQSET, and the live
// state the MQSC interpreter and the command server report.
//
// The caller (qmgrd's session threads) hands IBM's structures in directly, in their full
// current layout, with StrucId and Version already checked and the fields beyond the caller's
// Version filled with their defaults. The engine checks field values and option combinations
// as IBM MQ on distributed platforms does and answers with IBM's completion and reason codes.
// Pointer fields inside the structures (ObjectRecPtr, ResponseRecPtr, PutMsgRecPtr, MsgHandle
// contents) are never followed: the arrays they refer to travel as the vectors below.
//
// Threads: every function may be called from any thread. One connection is used by one thread
// at a time (qmgrd serialises the calls of a connection), except qe_cancel_waits, which any
// thread may call at any time. Queues are locked one at a time with their own mutex; there is
// no global lock on the put and get path.
//
// Lifecycle: qe_start -> (qe_connect ... qe_disconnect)* -> qe_quiesce (optional) ->
// qe_shutdown -> (session threads disconnect) -> qe_stop. qe_shutdown makes every call still
// running return (waiting gets end with MQRC_Q_MGR_STOPPING); qe_stop waits a few seconds for
// the connections to be disconnected and then frees the manager. If some connection is still
// open then, qe_stop frees nothing (a thread may still be inside the engine) and returns: the
// process is expected to end. qe_cancel_waits must not race with qe_disconnect of the same
// connection (the server takes the connection away under its own lock before disconnecting).
#pragma once

#include "qmgr/engine/mqsc.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/props_codec.h"

#include <cmqc.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct QeManager;  // one running queue manager
struct QeConn;     // one connection (MQCONN handle) to it

// Who is connecting: shown by DISPLAY CONN and used for the message context.
struct QeConnInfo {
    std::string applName;   // program name (PutApplName takes its last 28 characters)
    std::string userId;     // user of the connecting process (UserIdentifier, 12 characters)
    MQLONG applType = MQAT_UNIX;  // PutApplType of messages put by this connection
    MQLONG pid = 0;
    MQLONG tid = 0;
    std::string channel;    // SVRCONN channel name for a client connection, else empty
    std::string connName;   // client's address for a client connection, else empty
    MQLONG connectOptions = 0;  // MQCNO options given by the application
    int authenticated = 0;  // 1: a client connection whose user id and password were checked
};

// The application type a connection shows in connection and handle status (DISPLAY CONN,
// QSTATUS TYPE(HANDLE)): IBM reports every application program as MQAT_USER there, whatever
// PutApplType its messages carry; the queue manager's own connections keep their type.
inline MQLONG qe_status_appl_type(const QeConnInfo& info)
{
    return info.applType == MQAT_QMGR || info.applType == MQAT_SYSTEM_EXTENSION ? info.applType : MQAT_USER;
}


// One put-message record of a distribution list, with every field present. Which fields the
// application really supplied (and wants back) is said by MQPMO.PutMsgRecFields; the helpers
// below convert between this form and the application's packed variable-length records.
struct QePutMsgRec {
    MQBYTE24 MsgId;
    MQBYTE24 CorrelId;
    MQBYTE24 GroupId;
    MQLONG Feedback;
    MQBYTE32 AccountingToken;
};

// Size in bytes of one packed put-message record for these MQPMRF_* fields (0 when none).
size_t qe_pmr_size(MQLONG putMsgRecFields);
// Unpacks count packed records (stride qe_pmr_size) into *out; absent fields are zero.
// Returns 0, or 1 when packed is shorter than count records.
int qe_pmr_unpack(MQLONG putMsgRecFields, std::span<const uint8_t> packed, size_t count,
                  std::vector<QePutMsgRec>* out);
// Packs records back into the application's layout (the fields it selected only).
void qe_pmr_pack(MQLONG putMsgRecFields, const std::vector<QePutMsgRec>& recs,
                 std::vector<uint8_t>* packed);

// Starts a queue manager over an open object store. dbPath is the queue manager's SQLite file
// (the same file the store uses); the engine opens its own connection to it, creates its
// message table when missing and reloads the persistent messages in their order.
// Returns 0 and sets *out, or 1 with a one-line reason in *err.
int qe_start(const std::string& qmName, QmObjectStore* store, const std::string& dbPath,
             QeManager** out, std::string* err);
// Begins a controlled stop: new connections are refused with MQRC_Q_MGR_QUIESCING, and calls
// (and waiting gets) that carry a FAIL_IF_QUIESCING option fail with MQRC_Q_MGR_QUIESCING.
void qe_quiesce(QeManager* mgr);
// Returns 1 once qe_quiesce or qe_stop was called.
int qe_is_quiescing(QeManager* mgr);
// Begins an immediate stop: new connections are refused and every call, waiting gets
// included, ends with MQRC_Q_MGR_STOPPING. Frees nothing; safe from any thread.
void qe_shutdown(QeManager* mgr);
// Ends the queue manager: qe_shutdown, then waits up to 5 seconds for every connection to be
// disconnected, then closes the message store and frees the manager (persistent messages stay
// in the database). With connections left it frees nothing; see the lifecycle above.
void qe_stop(QeManager* mgr);
// The queue manager's name.
const std::string& qe_name(QeManager* mgr);
// The object store the manager runs over.
QmObjectStore* qe_store(QeManager* mgr);
// Checks the persistent-message store: its file must still be the one opened and still be a
// database. Returns 0 while it is sound, or 1 with the reason in *why once it has failed for
// good (from then on every persistent put, get and commit fails with MQRC_RESOURCE_PROBLEM or
// MQRC_BACKED_OUT instead of being acknowledged).
int qe_store_health(QeManager* mgr, std::string* why);
// The periodic expiry scan, called often (any thread, no lock held): when the queue
// manager's EXPRYINT is set (MQIA_EXPIRY_INTERVAL; OFF when it is absent or 0), every queue
// holding messages with an expiry is swept for expired ones once per interval, each
// discarded with its expiration report. Returns the number of messages discarded.
long qe_expiry_tick(QeManager* mgr, int64_t nowMs);

// A local queue's statistics since they were last reset (by RESET QUEUE STATISTICS or by a
// queue depth event): the seconds since, the highest depth, the messages put and got.
struct QeQueueStats {
    MQLONG sinceResetSec = 0;
    MQLONG highDepth = 0;
    MQLONG enqCount = 0;
    MQLONG deqCount = 0;
};
// Returns the statistics of local queue qName and resets them. Returns MQRC_NONE, or
// MQRC_UNKNOWN_OBJECT_NAME when no such queue runs.
MQLONG qe_queue_reset_stats(QeManager* mgr, const std::string& qName, QeQueueStats* out);
// Runs SQLite's quick integrity check on a queue manager's database file before it is
// started. Returns 0 when it is sound, or 1 with what was found in *why.
int qe_store_check_integrity(const std::string& dbPath, std::string* why);

// Connects. Returns the connection, or null with *cc = MQCC_FAILED and *rc the reason
// (MQRC_Q_MGR_QUIESCING, MQRC_Q_MGR_STOPPING, MQRC_STORAGE_NOT_AVAILABLE).
QeConn* qe_connect(QeManager* mgr, const QeConnInfo& info, MQLONG* cc, MQLONG* rc);
// Ends a connection and frees it: commit non-zero (MQDISC) commits the unit of work, zero (a
// lost connection) backs it out; every handle is closed (temporary dynamic queues deleted).
void qe_disconnect(QeConn* conn, int commit);
// Whether the connection's next calls have the authority of a proved (authenticated) user:
// a receiving channel agent with PUTAUT(CTX) puts each message with the authority of the user
// its context names, then returns to its own. The connection's user id is not changed.
void qe_set_authenticated(QeConn* conn, int authenticated);
int qe_authenticated(const QeConn* conn);
// Ends a wait in qe_get of this connection (it returns MQRC_CONNECTION_BROKEN) and makes any
// later wait end at once. Safe from any thread.
void qe_cancel_waits(QeConn* conn);
// The 24-byte connection identifier (DISPLAY CONN, MQBACF_CONNECTION_ID).
void qe_conn_id(QeConn* conn, MQBYTE24 id);

// MQOPEN. od in, and out (ObjectName of a dynamic queue, ResolvedQName, ResolvedQMgrName,
// ResolvedType, KnownDestCount...). For a distribution list (od->Version >= 2 and
// od->RecsPresent > 0) objectRecs holds RecsPresent records and responseRecs is resized to
// match and filled. Sets *hobj (small integers from 1; the lowest free value is reused after a
// close). objectRecs/responseRecs may be null when no list is opened.
void qe_open(QeConn* conn, MQOD* od, MQLONG options, const std::vector<MQOR>* objectRecs,
             std::vector<MQRR>* responseRecs, MQHOBJ* hobj, MQLONG* cc, MQLONG* rc);
// MQCLOSE. On success *hobj becomes MQHO_UNUSABLE_HOBJ. options: MQCO_NONE, MQCO_DELETE,
// MQCO_DELETE_PURGE (permanent dynamic queues).
void qe_close(QeConn* conn, MQHOBJ* hobj, MQLONG options, MQLONG* cc, MQLONG* rc);

// MQPUT. md and pmo in and out. data is the message body; props the properties of the
// message handle given as OriginalMsgHandle (null or empty: none). For a distribution list
// putMsgRecs holds pmo->RecsPresent records (or is empty: none supplied) and is filled back
// (generated MsgIds); responseRecs is resized to RecsPresent and filled. Either may be null.
void qe_put(QeConn* conn, MQHOBJ hobj, MQMD* md, MQPMO* pmo, std::span<const uint8_t> data,
            const WireProps* props, std::vector<QePutMsgRec>* putMsgRecs,
            std::vector<MQRR>* responseRecs, MQLONG* cc, MQLONG* rc);
// MQPUT1: open for output, put, close, as one call.
void qe_put1(QeConn* conn, MQOD* od, const std::vector<MQOR>* objectRecs, MQMD* md, MQPMO* pmo,
             std::span<const uint8_t> data, const WireProps* props,
             std::vector<QePutMsgRec>* putMsgRecs, std::vector<MQRR>* responseRecs, MQLONG* cc,
             MQLONG* rc);

// Converts message data described by md (Format, Encoding, CodedCharSetId) to the encoding
// tEnc and character set tCcsid as MQGET with MQGMO_CONVERT would: *out the data, *outEnc and
// *outCcsid what its descriptor then says. Returns MQRC_NONE, or the warning that stopped it.
MQLONG qe_convert_data(std::span<const uint8_t> in, const MQMD& md, MQLONG tEnc, MQLONG tCcsid,
                       std::vector<uint8_t>* out, MQLONG* outEnc, MQLONG* outCcsid);

// A report message the queue manager makes for an application message, and where it goes.
struct QeReport {
    std::string q, qm;  // ReplyToQ and ReplyToQMgr of the original (qm empty: this queue manager)
    MQMD md;            // version 2, context included
    std::vector<uint8_t> data;
};
// The exception report that original's report options ask for (MQRO_EXCEPTION, _WITH_DATA,
// _WITH_FULL_DATA) when it cannot be delivered for reason: Feedback is the reason, MsgId and
// CorrelId as MQRO_NEW_MSG_ID/PASS_MSG_ID and COPY_MSG_ID_TO_CORREL_ID/PASS_CORREL_ID say,
// data none, the first 100 bytes or all of data. Returns 1 with *out filled, or 0 when none
// is asked for (or there is no reply queue to send it to).
int qe_exception_report(QeManager* mgr, const MQMD* original, std::span<const uint8_t> data, MQLONG reason,
                        QeReport* out);

// Puts a message that cannot be delivered on the queue manager's dead-letter queue (DEADQ)
// behind an MQDLH: Reason, DestQName and DestQMgrName as given (a blank queue manager name
// means this one), the Encoding, CodedCharSetId and Format of md, PutApplType MQAT_QMGR and
// the queue manager's name as PutApplName, the time now. md keeps the message's context; its
// Format, Encoding and CodedCharSetId are made to describe the header. Returns MQRC_NONE,
// MQRC_UNKNOWN_OBJECT_NAME when the queue manager has no dead-letter queue, or the reason the
// put to it failed with (the caller then keeps or discards the message). Call with no queue
// locked (from any thread).
MQLONG qe_dlq_put(QeManager* mgr, const MQMD* md, std::span<const uint8_t> data, MQLONG reason,
                  const std::string& destQ, const std::string& destQMgr);

// MQGET. md and gmo in and out. bufferLength is the application's buffer size; *data receives
// min(bufferLength, message length) bytes (headers the queue manager puts in front included)
// and *dataLength the full length. propsOut non-null means the application passed a message
// handle (gmo Version 4, MsgHandle not MQHM_NONE): the properties go there unless the options
// or the queue's PROPCTL say otherwise; otherwise they come as an MQRFH2 or are dropped.
// Blocks up to gmo->WaitInterval with MQGMO_WAIT.
void qe_get(QeConn* conn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
            std::vector<uint8_t>* data, MQLONG* dataLength, WireProps* propsOut, MQLONG* cc,
            MQLONG* rc);

// A get for a client's read-ahead buffer: as qe_get with MQGMO_NO_WAIT, but it takes only a
// non-persistent message that is neither grouped nor segmented and whose data and properties
// each fit bufferLength;
// any other next message is left where it is and the call fails with MQRC_NO_MSG_AVAILABLE.
void qe_get_ahead(QeConn* conn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
                  std::vector<uint8_t>* data, MQLONG* dataLength, WireProps* propsOut, MQLONG* cc,
                  MQLONG* rc);

// What an open handle's queue says about its calls (handle_info.cpp): *defPutResponse the
// DEFPRESP of an output handle's queue (MQPRT_SYNC_RESPONSE when it has none), *readAhead 1
// when an input handle's gets may be read ahead (its MQOO_*READ_AHEAD* option and the queue's
// DEFREADA). An unknown handle or a distribution list gets SYNC and 0.
void qe_handle_defaults(QeConn* conn, MQHOBJ hobj, MQLONG* defPutResponse, MQLONG* readAhead);
// The names an asynchronous put's failure is reported against (MQSTS).
struct QeHandleNames {
    MQLONG objType = MQOT_Q;
    std::string objName, objQMgr, resolvedName, resolvedQMgr;
    MQLONG openOptions = 0;
};
// Fills *out for hobj. Returns 0, or 1 when the handle is unknown.
int qe_handle_names(QeConn* conn, MQHOBJ hobj, QeHandleNames* out);
// Reserves count message identifiers of this queue manager's own kind for a client that
// generates them: each is the 16-byte prefix followed by one 8-byte value from *first on.
void qe_reserve_ids(QeManager* mgr, uint32_t count, uint8_t prefix[16], uint64_t* first);

// MQINQ: selectors in, intAttrs (IntAttrCount = its size) and charAttrs (CharAttrLength = its
// size) out.
void qe_inq(QeConn* conn, MQHOBJ hobj, std::span<const MQLONG> selectors,
            std::span<MQLONG> intAttrs, std::span<MQCHAR> charAttrs, MQLONG* cc, MQLONG* rc);
// MQSET of settable queue attributes.
void qe_set(QeConn* conn, MQHOBJ hobj, std::span<const MQLONG> selectors,
            std::span<const MQLONG> intAttrs, std::span<const MQCHAR> charAttrs, MQLONG* cc,
            MQLONG* rc);

// MQCMIT and MQBACK of the connection's unit of work.
void qe_cmit(QeConn* conn, MQLONG* cc, MQLONG* rc);
void qe_back(QeConn* conn, MQLONG* cc, MQLONG* rc);

// Live state, for the MQSC interpreter and the command server.
// Current depth of a local queue (committed and uncommitted puts, less uncommitted gets).
MQLONG qe_queue_depth(QeManager* mgr, const std::string& qName);
// The number of gets waiting on local queue qName now (0 when it has no runtime state).
int qe_queue_waiting(QeManager* mgr, const std::string& qName);
// Handles open on a queue (input + output + inquire/set/browse), 0 when none.
MQLONG qe_queue_open_count(QeManager* mgr, const std::string& qName);
// Removes every message of a local queue. Returns 0, MQRC_OBJECT_IN_USE when the queue is
// open or holds uncommitted messages, or MQRC_UNKNOWN_OBJECT_NAME.
MQLONG qe_clear_queue(QeManager* mgr, const std::string& qName);
// Status rows of the engine's kinds (QUEUE, HANDLE, CONN, QMGR; other kinds add nothing).
// Returns 0 or an MQRC_* reason.
MQLONG qe_status_rows(QeManager* mgr, MqscStatusKind kind, const std::string& generic,
                      std::vector<QmObject>* rows);
// Fills the hooks of *rt with the engine's implementations (control is left null: channels
// and listeners belong to the server).
void qe_mqsc_runtime(QeManager* mgr, MqscRuntime* rt);

// Makes the Not Authorized event of a refused connection (MQRQ_CONN_NOT_AUTHORIZED) when the
// queue manager's AUTHOREV asks for it: PCF on SYSTEM.ADMIN.QMGR.EVENT naming the user, the
// user id the application presented (cspUser, empty: none), the application and its channel.
// Call with no lock of the engine held.
void qe_auth_connect_event(QeManager* mgr, const std::string& userId, const std::string& cspUser,
                           const std::string& applName, const std::string& connName, const std::string& channel);
