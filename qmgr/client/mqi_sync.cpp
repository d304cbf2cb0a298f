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

// Copies a name into a fixed MQ character field (blank-padded, cut at the field's length).
static void cl_fix(MQCHAR* dst, size_t n, const std::string& v)
{
    size_t k = v.size() < n ? v.size() : n;
    memcpy(dst, v.data(), k);
    memset(dst + k, ' ', n - k);
}

// Asks the queue manager for the summary of the connection's asynchronous puts (which it
// resets) and fills *sts with it. Returns the completion and reason of the call.
static void cl_stat_async(ClConn* c, MQSTS* sts, MQLONG* cc, MQLONG* rc)
{
    cl_request(c, WIRE_STAT);
    WireReader r;
    if (cl_exchange(c, &r, cc, rc) != 0 || *cc == MQCC_FAILED)
        return;
    int32_t v[6] = {};
    for (int32_t& x : v)
        wire_get_i32(&r, &x);
    std::string names[4];
    for (std::string& n : names)
        wire_get_string(&r, &n, WIRE_MAX_NAME);
    int32_t openOptions = 0;
    wire_get_i32(&r, &openOptions);
    if (r.bad) {
        c->broken = 1;
        *cc = MQCC_FAILED, *rc = MQRC_CONNECTION_BROKEN;
        return;
    }
    sts->CompCode = v[0];
    sts->Reason = v[1];
    sts->PutSuccessCount = v[2];
    sts->PutWarningCount = v[3];
    sts->PutFailureCount = v[4];
    sts->ObjectType = v[5];
    cl_fix(sts->ObjectName, sizeof sts->ObjectName, names[0]);
    cl_fix(sts->ObjectQMgrName, sizeof sts->ObjectQMgrName, names[1]);
    cl_fix(sts->ResolvedObjectName, sizeof sts->ResolvedObjectName, names[2]);
    cl_fix(sts->ResolvedQMgrName, sizeof sts->ResolvedQMgrName, names[3]);
    // Version 2: a queue has no object string and no subscription.
    sts->ObjectString.VSLength = 0;
    sts->SubName.VSLength = 0;
    sts->OpenOptions = openOptions;
    sts->SubOptions = 0;
}

// MQSTAT. MQSTAT_TYPE_ASYNC_ERROR returns the asynchronous puts' summary, in order behind
// every put sent before it. The outcome of a reconnection reaches the application through its
// calls and its event handler, so the reconnection types return a clean status: only CompCode
// and Reason (offsets 8 and 12, every version) are written for them.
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
    if (Type == MQSTAT_TYPE_ASYNC_ERROR) {
        ClCall call;
        rc = cl_call_begin(Hconn, &call);
        if (rc != MQRC_NONE)
            return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        MQSTS sts = {MQSTS_DEFAULT};
        memcpy(&sts, pStatus, len);  // keeps the application's pointers of version 2
        MQLONG cc = MQCC_OK;
        cl_stat_async(call.c.get(), &sts, &cc, &rc);
        if (cc != MQCC_FAILED)
            memcpy(pStatus, &sts, len);
        return cl_set(pCompCode, pReason, cc, rc);
    }
    MQLONG zero = 0;
    memcpy(static_cast<char*>(pStatus) + 8, &zero, sizeof zero);
    memcpy(static_cast<char*>(pStatus) + 12, &zero, sizeof zero);
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}
