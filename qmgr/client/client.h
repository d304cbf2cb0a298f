// The client library's internals: connection records and their handle table, the one request
// exchange, structure checks, and the message handles. The MQI entry points live in mqi_*.cpp.
//
// A connection (ClConn) is reached only through its handle. Every MQI call claims it for the
// call's duration (cl_call_begin): a non-shared handle only from the thread that connected
// (another thread gets MQRC_HCONN_ERROR), a shared one (MQCNO_HANDLE_SHARE_BLOCK) after waiting
// for a call in progress, or not at all (MQCNO_HANDLE_SHARE_NO_BLOCK: MQRC_CALL_IN_PROGRESS).
// One call is one request frame and one reply frame on the connection's transport.
#pragma once

#include "qmgr/client/transport.h"
#include "qmgr/wire/frame.h"
#include "qmgr/wire/requests.h"

#include <cmqc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define CL_EXPORT extern "C" __attribute__((visibility("default")))

struct ClCallbacks;  // callbacks.cpp

struct ClConn {
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    std::string qmName;
    int64_t id = 0;                 // the queue manager's id of this connection
    MQLONG shareOptions = 0;        // 0, MQCNO_HANDLE_SHARE_BLOCK or MQCNO_HANDLE_SHARE_NO_BLOCK
    std::thread::id owner;          // the connecting thread (non-shared handles)
    std::mutex call;                // held for the duration of one MQI call
    ClTransport t;
    WireWriter w;
    uint32_t seq = 0;
    int broken = 0;                 // the stream failed: every later call is MQRC_CONNECTION_BROKEN
    int closed = 0;                 // MQDISC done: the handle is no longer valid
    std::shared_ptr<ClCallbacks> cb;  // MQCB registrations, created on first use
};

// A claimed connection for one call; releases it when destroyed.
struct ClCall {
    std::shared_ptr<ClConn> c;
    std::unique_lock<std::mutex> lock;
};

// Claims the connection of hconn for one call by the calling thread. Returns MQRC_NONE, or the
// reason the call fails with (MQRC_HCONN_ERROR, MQRC_CALL_IN_PROGRESS, MQRC_CONNECTION_BROKEN).
MQLONG cl_call_begin(MQHCONN hconn, ClCall* call);
// Checks that hconn is usable by this thread without claiming it. Returns MQRC_NONE or the reason.
MQLONG cl_conn_check(MQHCONN hconn);
// Adds a connection to the handle table and gives it its handle.
void cl_conn_register(const std::shared_ptr<ClConn>& c);
// Removes a connection from the table (after MQDISC).
void cl_conn_unregister(MQHCONN hconn);

// Starts a request frame on the connection.
void cl_request(ClConn* c, uint32_t code);
// Sends the request built in c->w and reads its reply. On success returns 0, *r reads the
// reply after its codes and *cc/*rc hold them. When the stream fails, marks the connection
// broken, sets MQCC_FAILED/MQRC_CONNECTION_BROKEN and returns 1.
int cl_exchange(ClConn* c, WireReader* r, MQLONG* cc, MQLONG* rc);

// Structure kinds checked before a call.
enum ClStruc { CL_MD, CL_OD, CL_PMO, CL_GMO, CL_CNO, CL_CBD, CL_CTLO, CL_IMPO, CL_SMPO, CL_PD, CL_CMHO, CL_DMHO, CL_DMPO, CL_STS };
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

// One message property held by a message handle.
struct ClProp {
    std::string name;
    MQLONG type = MQTYPE_STRING;
    std::vector<uint8_t> value;
    MQLONG support = MQPD_SUPPORT_OPTIONAL;
    MQLONG context = MQPD_NO_CONTEXT;
    MQLONG copyOptions = MQCOPY_DEFAULT;
};

// Copies the properties of a message handle. Returns MQRC_NONE or MQRC_HMSG_ERROR.
MQLONG cl_msgh_get_props(MQHMSG hmsg, std::vector<ClProp>* out);
// Replaces the properties of a message handle (after a get). Returns MQRC_NONE or MQRC_HMSG_ERROR.
MQLONG cl_msgh_set_props(MQHMSG hmsg, std::vector<ClProp>&& props);
// Returns 1 when hmsg is a message handle of this process.
int cl_msgh_valid(MQHMSG hmsg);
// Deletes the message handles created on a connection (at MQDISC).
void cl_msgh_drop_conn(MQHCONN hconn);

// Stops the callbacks of a connection before it disconnects (joins their threads).
void cl_callbacks_end(ClConn* c);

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
