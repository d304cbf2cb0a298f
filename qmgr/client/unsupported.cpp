// Entry points the stand-in does not implement yet: publish/subscribe. Each exists, as in
// IBM's libraries, so that programs calling them link and load, and answers
// MQRC_FUNCTION_NOT_SUPPORTED, leaving its other outputs as IBM MQ leaves them on failure.
#include "qmgr/client/client.h"

CL_EXPORT void MQSUB(MQHCONN, PMQVOID, PMQHOBJ, PMQHOBJ pHsub, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pHsub != nullptr)
        *pHsub = MQHO_UNUSABLE_HOBJ;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void MQSUBRQ(MQHCONN, MQHOBJ, MQLONG, PMQVOID, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}
