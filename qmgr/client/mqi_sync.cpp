// Units of work (MQCMIT, MQBACK, MQBEGIN) and MQSTAT.
#include "qmgr/client/client.h"

#include <cstring>

// Ends the unit of work with a commit (WIRE_CMIT) or a back out (WIRE_BACK) and returns its
// codes. A unit of work lost by a reconnection is backed out, and a commit reports
// MQRC_BACKED_OUT.
static void cl_simple(MQHCONN Hconn, uint32_t code, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    int lost = c->uowLost;
    cl_request(c, lost ? WIRE_BACK : code);
    c->reqClass = code == WIRE_CMIT && !lost ? CL_REQ_INTERRUPT : CL_REQ_BACK;
    WireReader r;
    MQLONG cc;
    cl_exchange(c, &r, &cc, &rc);
    if (cc != MQCC_FAILED || !c->broken) {
        c->uowActive = 0;
        c->uowLost = 0;
    }
    if (lost && code == WIRE_CMIT && cc != MQCC_FAILED)
        cc = MQCC_FAILED, rc = MQRC_BACKED_OUT;
    cl_set(pCompCode, pReason, cc, rc);
}

CL_EXPORT void MQCMIT(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_simple(Hconn, WIRE_CMIT, pCompCode, pReason);
}

CL_EXPORT void MQBACK(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_simple(Hconn, WIRE_BACK, pCompCode, pReason);
}

// Global units of work coordinated by the queue manager need resource managers; there are
// none, so MQBEGIN starts nothing and says so, as IBM MQ does without participants.
CL_EXPORT void MQBEGIN(MQHCONN Hconn, PMQVOID pBeginOptions, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)pBeginOptions;
    MQLONG rc = cl_conn_check(Hconn);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    cl_set(pCompCode, pReason, MQCC_WARNING, MQRC_NO_EXTERNAL_PARTICIPANTS);
}

// MQSTAT: puts are never asynchronous and the outcome of a reconnection reaches the
// application through its calls and its event handler, so the status is always clean. Only CompCode and Reason (offsets 8 and 12, every version) are written.
CL_EXPORT void MQSTAT(MQHCONN Hconn, MQLONG Type, PMQVOID pStatus, PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = cl_conn_check(Hconn);
    size_t len = 0;
    if (rc == MQRC_NONE && Type != MQSTAT_TYPE_ASYNC_ERROR && Type != MQSTAT_TYPE_RECONNECTION &&
        Type != MQSTAT_TYPE_RECONNECTION_ERROR)
        rc = MQRC_STAT_TYPE_ERROR;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pStatus, CL_STS, &len);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    MQLONG zero = 0;
    memcpy(static_cast<char*>(pStatus) + 8, &zero, sizeof zero);
    memcpy(static_cast<char*>(pStatus) + 12, &zero, sizeof zero);
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}
