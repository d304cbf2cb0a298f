// Entry points the stand-in does not implement yet: the MQAI bag calls (answered by a later
// version of this library) and publish/subscribe. Each exists, as in IBM's libraries, and
// answers MQRC_FUNCTION_NOT_SUPPORTED, leaving its other outputs as IBM MQ leaves them on failure.
#include "qmgr/client/client.h"

#include <cmqbc.h>

CL_EXPORT void mqCreateBag(MQLONG, PMQHBAG pBag, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pBag != nullptr)
        *pBag = MQHB_UNUSABLE_HBAG;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqDeleteBag(PMQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqClearBag(MQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddString(MQHBAG, MQLONG, MQLONG, PMQCHAR, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddStringFilter(MQHBAG, MQLONG, MQLONG, PMQCHAR, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddByteString(MQHBAG, MQLONG, MQLONG, PMQBYTE, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInteger(MQHBAG, MQLONG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInteger64(MQHBAG, MQLONG, MQINT64, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInquiry(MQHBAG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqExecute(MQHCONN, MQLONG, MQHBAG, MQHBAG, MQHBAG, MQHOBJ, MQHOBJ, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqCountItems(MQHBAG, MQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireBag(MQHBAG, MQLONG, MQLONG, PMQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireInteger(MQHBAG, MQLONG, MQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireInteger64(MQHBAG, MQLONG, MQLONG, PMQINT64, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireString(MQHBAG, MQLONG, MQLONG, MQLONG, PMQCHAR, PMQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireByteString(MQHBAG, MQLONG, MQLONG, MQLONG, PMQBYTE, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqTrim(MQLONG, PMQCHAR, PMQCHAR, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqPutBag(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqGetBag(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqBagToBuffer(MQHBAG, MQHBAG, MQLONG, PMQVOID, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqBufferToBag(MQHBAG, MQLONG, PMQVOID, MQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddBag(MQHBAG, MQLONG, MQHBAG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddIntegerFilter(MQHBAG, MQLONG, MQLONG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddByteStringFilter(MQHBAG, MQLONG, MQLONG, PMQBYTE, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqDeleteItem(MQHBAG, MQLONG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireItemInfo(MQHBAG, MQLONG, MQLONG, PMQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireIntegerFilter(MQHBAG, MQLONG, MQLONG, PMQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireStringFilter(MQHBAG, MQLONG, MQLONG, MQLONG, PMQCHAR, PMQLONG, PMQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireByteStringFilter(MQHBAG, MQLONG, MQLONG, MQLONG, PMQBYTE, PMQLONG, PMQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetInteger(MQHBAG, MQLONG, MQLONG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetInteger64(MQHBAG, MQLONG, MQLONG, MQINT64, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetIntegerFilter(MQHBAG, MQLONG, MQLONG, MQLONG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetString(MQHBAG, MQLONG, MQLONG, MQLONG, PMQCHAR, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetStringFilter(MQHBAG, MQLONG, MQLONG, MQLONG, PMQCHAR, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetByteString(MQHBAG, MQLONG, MQLONG, MQLONG, PMQBYTE, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetByteStringFilter(MQHBAG, MQLONG, MQLONG, MQLONG, PMQBYTE, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqPad(PMQCHAR, MQLONG, PMQCHAR, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqTruncateBag(MQHBAG, MQLONG, PMQLONG pCompCode, PMQLONG pReason)
{
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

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
