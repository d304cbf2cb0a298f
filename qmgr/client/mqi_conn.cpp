// MQCONN, MQCONNX and MQDISC: reaching the queue manager (route.cpp), the one-connection-per-
// thread rule for non-shared handles, and the end of a connection.
#include "qmgr/client/client.h"
#include "qmgr/wire/paths.h"

#include <cstring>
#include <unistd.h>

// The non-shared connection of this thread, if any.
static thread_local MQHCONN cl_thread_hconn = MQHC_UNUSABLE_HCONN;
static thread_local std::string cl_thread_qm;

// Checks the options of an MQCNO. Returns MQRC_NONE or MQRC_OPTIONS_ERROR.
static MQLONG cl_check_cno_options(MQLONG options)
{
    MQLONG share = options & (MQCNO_HANDLE_SHARE_NONE | MQCNO_HANDLE_SHARE_BLOCK | MQCNO_HANDLE_SHARE_NO_BLOCK);
    if (share != 0 && (share & (share - 1)) != 0)
        return MQRC_OPTIONS_ERROR;
    MQLONG binding = options & (MQCNO_FASTPATH_BINDING | MQCNO_SHARED_BINDING | MQCNO_ISOLATED_BINDING);
    if (binding != 0 && (binding & (binding - 1)) != 0)
        return MQRC_OPTIONS_ERROR;
    if ((options & MQCNO_CLIENT_BINDING) && (options & MQCNO_LOCAL_BINDING))
        return MQRC_OPTIONS_ERROR;
    MQLONG recon = options & (MQCNO_RECONNECT | MQCNO_RECONNECT_Q_MGR | MQCNO_RECONNECT_DISABLED);
    if (recon != 0 && (recon & (recon - 1)) != 0)
        return MQRC_OPTIONS_ERROR;
    return MQRC_NONE;
}

// Connects to a queue manager. cno may be null (MQCONN).
static void cl_connect(PMQCHAR pQMgrName, PMQCNO cno, PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pHconn == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HCONN_ERROR);
    MQLONG options = 0;
    size_t cnoLen = 0;
    if (cno != nullptr) {
        MQLONG rc = cl_check_struc(cno, CL_CNO, &cnoLen);
        if (rc == MQRC_NONE)
            rc = cl_check_cno_options(cno->Options);
        if (rc != MQRC_NONE) {
            *pHconn = MQHC_UNUSABLE_HCONN;
            return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        }
        options = cno->Options;
    }
    std::shared_ptr<ClConn> c;
    try {
        c = std::make_shared<ClConn>();
    } catch (const std::bad_alloc&) {
        *pHconn = MQHC_UNUSABLE_HCONN;
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_STORAGE_NOT_AVAILABLE);
    }
    MQLONG rc = pQMgrName == nullptr ? MQRC_Q_MGR_NAME_ERROR : cl_route_build(pQMgrName, cno, &c->route);
    if (rc != MQRC_NONE) {
        *pHconn = MQHC_UNUSABLE_HCONN;
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    }
    const std::string& name = c->route.qmName;
    MQLONG share = options & (MQCNO_HANDLE_SHARE_BLOCK | MQCNO_HANDLE_SHARE_NO_BLOCK);
    if (share == 0 && cl_thread_hconn != MQHC_UNUSABLE_HCONN && cl_conn_check(cl_thread_hconn) == MQRC_NONE) {
        if (cl_thread_qm == name || (c->route.client && name.empty())) {
            *pHconn = cl_thread_hconn;
            return cl_set(pCompCode, pReason, MQCC_WARNING, MQRC_ALREADY_CONNECTED);
        }
        *pHconn = MQHC_UNUSABLE_HCONN;
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_ANOTHER_Q_MGR_CONNECTED);
    }
    c->qmName = name;
    c->shareOptions = share;
    c->owner = std::this_thread::get_id();
    MQLONG cc = MQCC_OK, reason = MQRC_NONE;
    cl_session_open(c.get(), 0, &cc, &reason);
    if (cc == MQCC_FAILED) {
        *pHconn = MQHC_UNUSABLE_HCONN;
        return cl_set(pCompCode, pReason, cc, reason);
    }
    cl_conn_register(c);
    if (share == 0) {
        cl_thread_hconn = c->hconn;
        cl_thread_qm = c->qmName;
    }
    if (cno != nullptr && cno->Version >= MQCNO_VERSION_5) {
        // A connection id of our own making: the queue manager's name part and the id.
        MQBYTE24 connId;
        memset(connId, 0, sizeof connId);
        memcpy(connId, "MQCT", 4);
        memcpy(connId + 4, c->qmName.data(), c->qmName.size() < 12 ? c->qmName.size() : 12);
        memcpy(connId + 16, &c->id, 8);
        memcpy(cno->ConnectionId, connId, sizeof connId);
    }
    *pHconn = c->hconn;
    cl_set(pCompCode, pReason, cc, reason);
}

CL_EXPORT void MQCONN(PMQCHAR pQMgrName, PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_connect(pQMgrName, nullptr, pHconn, pCompCode, pReason);
}

CL_EXPORT void MQCONNX(PMQCHAR pQMgrName, PMQCNO pConnectOpts, PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pConnectOpts == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CNO_ERROR);
    cl_connect(pQMgrName, pConnectOpts, pHconn, pCompCode, pReason);
}

CL_EXPORT void MQDISC(PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pHconn == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HCONN_ERROR);
    // A reconnection in progress gives up: the application is leaving (only a thread that may
    // use the handle can make it give up).
    if (cl_conn_check(*pHconn) == MQRC_NONE)
        cl_conn_abandon(*pHconn);
    ClCall call;
    MQLONG rc = cl_call_begin(*pHconn, &call, 1);  // MQDISC stops the consumers first
    // A broken connection (whatever reason its calls give) is still ended here.
    int brokenClaimed = call.lock.owns_lock() && call.c->broken;
    if (rc != MQRC_NONE && rc != MQRC_RECONNECT_FAILED && !brokenClaimed)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    // Callbacks end first: an event handler must not report the connection's own end.
    call.lock.unlock();
    cl_callbacks_end(c);
    call.lock.lock();
    if (c->closed)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HCONN_ERROR);
    MQLONG cc = MQCC_OK;
    rc = MQRC_NONE;
    if (!c->broken) {
        cl_request(c, WIRE_DISC);
        c->reqClass = CL_REQ_NO_RECONNECT;
        WireReader r;
        cl_exchange(c, &r, &cc, &rc);
    } else {
        cc = MQCC_FAILED, rc = MQRC_CONNECTION_BROKEN;
    }
    c->closed = 1;
    c->t.ops->close(&c->t);
    cl_conn_unregister(c->hconn);
    cl_msgh_drop_conn(c->hconn);
    if (cl_thread_hconn == c->hconn) {
        cl_thread_hconn = MQHC_UNUSABLE_HCONN;
        cl_thread_qm.clear();
    }
    *pHconn = MQHC_UNUSABLE_HCONN;
    cl_set(pCompCode, pReason, cc, rc);
}
