// The client library's internals: connection records and their handle table, the one request
// exchange, structure checks, and the message handles. The MQI entry points live in mqi_*.cpp.
//
// A connection (ClConn) is reached only through its handle. Every MQI call claims it for the
// call's duration (cl_call_begin): a non-shared handle only from the thread that connected
// (another thread gets MQRC_HCONN_ERROR), a shared one (MQCNO_HANDLE_SHARE_BLOCK) after waiting
// for a call in progress, or not at all (MQCNO_HANDLE_SHARE_NO_BLOCK: MQRC_CALL_IN_PROGRESS).
// One call is one request frame and one reply frame on the connection's transport.
//
// Bindings (ClRoute, route.cpp): client bindings over TCP when MQCONNX gives a client channel
// definition (MQCNO version 2 or more, ClientConnPtr/ClientConnOffset) or, without one, when
// MQSERVER is set; otherwise local bindings over the queue manager's Unix socket (a convenience
// of this library: IBM's client library has no local bindings).
//
// Reconnectable client connections (reconnect.cpp): when the stream breaks, the thread that
// holds the connection (an MQI call, or the event thread when the application is between
// calls) reconnects with the delay schedule, reopens the object handles and goes on; the
// application keeps its own handle values, mapped to the queue manager's (opens).
#pragma once

#include "qmgr/client/transport.h"
#include "qmgr/wire/conname.h"
#include "qmgr/wire/frame.h"
#include "qmgr/wire/props_codec.h"
#include "qmgr/wire/requests.h"

#include <cmqc.h>
#include <cmqxc.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define CL_EXPORT extern "C" __attribute__((visibility("default")))

struct ClCallbacks;  // callbacks.cpp

// How a connection reaches its queue manager, kept for reconnection.
struct ClRoute {
    int client = 0;                     // 1: client bindings over TCP
    std::string qmName;                 // local: the resolved name; client: the name to check
                                        // (empty: any queue manager)
    std::string channel;                // client: the SVRCONN channel
    std::vector<WireHostPort> hosts;    // client: the connection name list, tried in order
    WireLocalAddress local;             // client: the local address to bind to
    int authType = -1;                  // MQCSP_AUTH_*, -1 when no MQCSP was given
    std::string user;                   // MQCSP user id
    std::string password;               // MQCSP password (never logged; wiped at the end)
    MQLONG options = 0;                 // MQCNO options
    int reconnect = 0;                  // 0, MQCNO_RECONNECT or MQCNO_RECONNECT_Q_MGR
    MQLONG maxMsgLength = 0;            // client: the channel definition's MaxMsgLength (0: no
                                        // limit from this end)
    std::string applName;
    ClTlsSettings tls;                  // client: TLS of the channel (no CipherSpec: none)
    ~ClRoute();
};

// An open object of a reconnectable connection: what reopens it, and the queue manager's handle.
struct ClOpenRec {
    MQOD od;
    MQLONG options = 0;
    std::vector<MQOR> ors;
    MQHOBJ server = MQHO_UNUSABLE_HOBJ;
};

// How a request in flight is finished when the connection is re-established under it.
enum ClReqClass {
    CL_REQ_REDRIVE = 0,   // sent again (nothing is lost or doubled by doing so)
    CL_REQ_INTERRUPT,     // outcome unknown: MQRC_CALL_INTERRUPTED (persistent put, commit)
    CL_REQ_SYNC,          // under syncpoint: the unit of work is lost, MQRC_BACKED_OUT
    CL_REQ_BACK,          // a back out: the unit of work is gone anyway, success
    CL_REQ_NO_RECONNECT   // connect and disconnect: never reconnected
};

// A message the queue manager sent ahead of the gets of a read-ahead handle: what its get
// returned, kept until a get takes it (lost at MQCLOSE and MQDISC, as IBM MQ's client does:
// only non-persistent messages are sent ahead).
struct ClAheadMsg {
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    MQMD md;
    MQGMO gmo;
    MQLONG dataLength = 0;      // the message's whole length (data holds all of it)
    std::vector<uint8_t> data;
    WireProps props;
};

// What the library keeps of an open object handle (every connection; read_ahead.cpp).
struct ClHandle {
    MQLONG defPutResponse = MQPRT_SYNC_RESPONSE;  // the queue's DEFPRESP (output handles)
    int readAhead = 0;          // gets may be served from messages sent ahead
    // The first get on a read-ahead handle fixes the options every later get must repeat
    // (MQRC_OPTIONS_CHANGED otherwise).
    int fixed = 0;
    MQLONG fixedOptions = 0, fixedMatch = 0, fixedEncoding = 0, fixedCcsid = 0;
    int fixedHandle = 0;        // a message handle receives the properties
    std::deque<ClAheadMsg> ahead;
};

struct ClConn {
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    std::string qmName;
    int64_t id = 0;                 // the queue manager's id of this connection
    MQLONG shareOptions = 0;        // 0, MQCNO_HANDLE_SHARE_BLOCK or MQCNO_HANDLE_SHARE_NO_BLOCK
    std::thread::id owner;          // the connecting thread (non-shared handles)
    std::mutex call;                // held for the duration of one MQI call
    // Application calls waiting for the call mutex. The consumer dispatcher lets them go first
    // (std::mutex is not fair, and the dispatcher claims the connection again right after each
    // get): it waits on waitCv until the count is zero before it claims the connection.
    std::atomic<int> callWaiters{0};
    std::mutex waitMu;
    std::condition_variable waitCv;
    ClTransport t;
    WireWriter w;
    uint32_t seq = 0;
    int broken = 0;                 // the stream failed: every later call is MQRC_CONNECTION_BROKEN
    int closed = 0;                 // MQDISC done: the handle is no longer valid
    std::shared_ptr<ClCallbacks> cb;  // MQCB registrations, created on first use
    // Reaching the queue manager again.
    ClRoute route;
    size_t hostIndex = 0;           // which entry of route.hosts the connection uses
    int64_t eventKey = 0;
    std::string qmId;
    // Client bindings: the channel's negotiated maximum message length, which no put's data
    // and no get's buffer may exceed (MQRC_DATA_LENGTH_ERROR, as IBM's client answers); 0 for
    // local bindings.
    MQLONG maxMsgLength = 0;
    // Reconnection state (guarded by the call mutex).
    int reconnectFailed = 0;        // the reconnect time-out passed: calls fail for good
    uint64_t generation = 0;        // counts successful reconnections
    std::map<MQHOBJ, ClOpenRec> opens;  // reconnectable connections only: application handle -> open
    int uowActive = 0;              // a syncpoint put or get since the last commit or back out
    int uowLost = 0;                // the unit of work was lost by a reconnection
    MQHOBJ reqHobj = MQHO_NONE;     // application handle the request in flight starts with
    int reqHasHobj = 0;
    int reqClass = CL_REQ_REDRIVE;
    std::atomic<int> abandon{0};    // MQDISC is waiting: a reconnection gives up
    // Open handles (application handle), for asynchronous puts and read-ahead.
    std::map<MQHOBJ, ClHandle> handles;
    // Message identifiers reserved from the queue manager for asynchronous puts: the prefix,
    // then the 8-byte values idNext..idEnd-1.
    uint8_t idPrefix[16] = {};
    uint64_t idNext = 0, idEnd = 0;
    // The queue manager's stop notice (WIRE_ENDING), read from the MQI or the event stream (so
    // atomic: the event thread does not take the call mutex for it). Cleared by a reconnection.
    std::atomic<int> endNotice{0};      // a notice came
    std::atomic<int> endReconnect{0};   // it lets a reconnectable client reconnect
    std::atomic<int> endReason{0};      // what calls answer when the connection does not reconnect
    std::mutex rcMu;
    std::condition_variable rcCv;   // wakes a reconnection delay early
};

// A claimed connection for one call; releases it when destroyed.
struct ClCall {
    std::shared_ptr<ClConn> c;
    std::unique_lock<std::mutex> lock;
};

// Claims the connection of hconn for one call by the calling thread. Returns MQRC_NONE, or the
// reason the call fails with (MQRC_HCONN_ERROR, MQRC_CALL_IN_PROGRESS, MQRC_CONNECTION_BROKEN,
// MQRC_HCONN_ASYNC_ACTIVE while message consumers own the started connection and the caller
// is not one of them, unless whileStarted: MQCTL and MQDISC may stop or suspend it).
MQLONG cl_call_begin(MQHCONN hconn, ClCall* call, int whileStarted = 0);
// Checks that hconn is usable by this thread without claiming it. Returns MQRC_NONE or the reason.
MQLONG cl_conn_check(MQHCONN hconn);
// Adds a connection to the handle table and gives it its handle.
void cl_conn_register(const std::shared_ptr<ClConn>& c);
// Removes a connection from the table (after MQDISC).
void cl_conn_unregister(MQHCONN hconn);
// Tells a reconnection in progress on hconn (if any) to give up.
void cl_conn_abandon(MQHCONN hconn);

// Starts a request frame on the connection (class CL_REQ_REDRIVE, no object handle).
void cl_request(ClConn* c, uint32_t code);
// Starts a request whose first item is an object handle: writes the queue manager's handle of
// the application's hobj and remembers it, so that a re-sent request uses the reopened one.
void cl_request_hobj(ClConn* c, uint32_t code, MQHOBJ hobj);
// The queue manager's handle of an application's object handle (the same value unless the
// connection is reconnectable; MQHO_UNUSABLE_HOBJ when unknown).
MQHOBJ cl_server_hobj(ClConn* c, MQHOBJ hobj);
// Records a successful open of a reconnectable connection. Returns the application's handle.
MQHOBJ cl_open_record(ClConn* c, const MQOD* od, MQLONG options, const std::vector<MQOR>& ors, MQHOBJ server);
// Forgets a closed handle.
void cl_open_forget(ClConn* c, MQHOBJ hobj);

// Builds the route of a connect from its arguments (route.cpp). Returns MQRC_NONE or the reason.
MQLONG cl_route_build(PMQCHAR pQMgrName, PMQCNO cno, ClRoute* route);
// Opens the connection's stream along its route and sends WIRE_CONN: every host of a client
// route in order (the next one after a transport failure or an unavailable queue manager).
// With sameQmId only the queue manager of c->qmId is accepted. On success sets c->t, c->id,
// c->eventKey, c->qmId, c->hostIndex. Returns the completion and reason of the connect.
void cl_session_open(ClConn* c, int sameQmId, MQLONG* cc, MQLONG* rc);
// Opens another stream to where the connection is connected (its event channel). Returns 0,
// or 1 when it cannot be reached.
int cl_transport_reach(ClConn* c, ClTransport* t);

// Takes in a WIRE_ENDING payload (the queue manager stops): records what it says in c.
void cl_note_ending(ClConn* c, std::span<const uint8_t> payload);
// The reason the call that finds its stream ended fails with: the stop notice's when one said
// the connection does not reconnect, else MQRC_CONNECTION_BROKEN.
MQLONG cl_broken_reason(const ClConn* c);
// Whether a broken (or told to move) connection may reconnect now.
int cl_may_reconnect(const ClConn* c);
// Re-establishes a broken reconnectable connection (reconnect.cpp); the caller holds the call
// mutex. Calls the event handler with MQRC_RECONNECTING before each attempt, then
// MQRC_RECONNECTED, or MQRC_RECONNECT_FAILED when the time-out passes. Returns 0 when
// reconnected, 1 when not (reconnectFailed set when the time-out passed).
int cl_reconnect(ClConn* c);
// Calls the registered event handler of a connection, if any and not suspended (callbacks.cpp).
void cl_callbacks_notify(ClConn* c, MQLONG cc, MQLONG reason, MQLONG reconnectDelay);
// Sends the request built in c->w and reads its reply. On success returns 0, *r reads the
// reply after its codes and *cc/*rc hold them. When the stream fails, marks the connection
// broken, sets MQCC_FAILED/MQRC_CONNECTION_BROKEN and returns 1.
int cl_exchange(ClConn* c, WireReader* r, MQLONG* cc, MQLONG* rc);

// Structure kinds checked before a call.
enum ClStruc { CL_MD, CL_OD, CL_PMO, CL_GMO, CL_CNO, CL_CBD, CL_CTLO, CL_IMPO, CL_SMPO, CL_PD, CL_CMHO, CL_DMHO, CL_DMPO, CL_STS,
               CL_BMHO, CL_MHBO };
// Checks StrucId and Version of an application's structure (null is an error too). Returns
// MQRC_NONE and sets *length to the bytes of its declared version, or the kind's reason.
MQLONG cl_check_struc(const void* p, ClStruc kind, size_t* length);

// Sets cc and reason (either pointer may be null).
inline void cl_set(PMQLONG pCompCode, PMQLONG pReason, MQLONG cc, MQLONG rc)
{
    if (pCompCode != nullptr)
        *pCompCode = cc;
    if (pReason != nullptr)
        *pReason = rc;
}
inline MQLONG cl_cc_of(MQLONG rc) { return rc == MQRC_NONE ? MQCC_OK : MQCC_FAILED; }

// Copies the properties of a message handle. Returns MQRC_NONE or MQRC_HMSG_ERROR.
MQLONG cl_msgh_get_props(MQHMSG hmsg, WireProps* out);
// Replaces the properties of a message handle (after a get). Returns MQRC_NONE or MQRC_HMSG_ERROR.
MQLONG cl_msgh_set_props(MQHMSG hmsg, WireProps&& props);
// Returns 1 when hmsg is a message handle of this process.
int cl_msgh_valid(MQHMSG hmsg);
// Deletes the message handles created on a connection (at MQDISC).
void cl_msgh_drop_conn(MQHCONN hconn);

// Stops the callbacks of a connection before it disconnects (joins their threads).
void cl_callbacks_end(ClConn* c);
// Returns 1 when the connection is started for its message consumers (MQCTL START, not
// suspended) and the calling thread is not the one running them.
int cl_callbacks_own_connection(ClConn* c);

// Read-ahead (read_ahead.cpp). The handle of hobj when it reads ahead, else null.
ClHandle* cl_ahead_handle(ClConn* c, MQHOBJ hobj);
// Decides how a get on a read-ahead handle is served: checks its options against IBM's rules
// (MQRC_OPTIONS_ERROR for an option read-ahead does not permit, MQRC_OPTIONS_CHANGED for one
// that differs from the first get's). Returns 0 with *mode 1 when the get may take a message
// sent ahead (and asks for more), 0 when it goes to the queue manager alone (browsing, or
// options under which nothing is read ahead); or the reason the get fails with.
MQLONG cl_ahead_check(ClHandle* h, const MQMD* md, const MQGMO* gmo, int haveHandle, int* mode);
// Serves a get from the messages sent ahead. Returns 1 when one matched (the outputs are set
// as its get would have set them), 0 when none did.
int cl_ahead_take(ClHandle* h, PMQMD md, size_t mdLen, PMQGMO gmo, size_t gmoLen, const MQMD* fullMd,
                  const MQGMO* fullGmo, MQLONG bufferLength, PMQVOID pBuffer, PMQLONG pDataLength, MQHMSG hmsg,
                  MQLONG* cc, MQLONG* rc);
// Reads the messages sent ahead at the end of a WIRE_GET_AHEAD reply into the handle's buffer.
// Returns 0, or 1 when the reply is malformed.
int cl_ahead_store(ClHandle* h, WireReader* r);
// How many messages a WIRE_GET_AHEAD asks for, and the longest it takes ahead.
constexpr int32_t CL_AHEAD_MSGS = 128;
constexpr int32_t CL_AHEAD_MSG_LENGTH = 65536;

// Shared by MQOPEN and MQPUT1 (mqi_open.cpp).
MQLONG cl_prepare_od(PMQOD od, MQOD* full, size_t* odLen, std::vector<MQOR>* ors, MQRR** respOut);
void cl_return_od(PMQOD od, size_t odLen, const MQOD* reply);
void cl_return_rrs(WireReader* r, MQRR* resp, MQLONG count);

// MQGET on a connection already claimed by the caller (MQGET itself and message consumers).
void cl_get_claimed(ClConn* c, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts, MQLONG BufferLength,
                    PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason);
// Claims a connection for an internal call from any thread (no thread rule). Returns MQRC_NONE
// or the reason.
MQLONG cl_claim_any_thread(const std::shared_ptr<ClConn>& c, ClCall* call);
// Like cl_claim_any_thread, but first lets every application call waiting for the connection
// have it (the consumer dispatcher, which claims the connection over and over). Returns
// MQRC_NONE or the reason.
MQLONG cl_claim_after_callers(const std::shared_ptr<ClConn>& c, ClCall* call);
