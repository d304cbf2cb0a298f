// Entry points the stand-in does not implement yet: the MQAI bag calls (answered by a later
// version of this library) and publish/subscribe. Each exists, as in IBM's libraries, and
// answers MQRC_FUNCTION_NOT_SUPPORTED, leaving its other outputs as IBM MQ leaves them on failure.
#include "qmgr/client/client.h"

#include <cmqbc.h>

CL_EXPORT void mqCreateBag(MQLONG Options, PMQHBAG pBag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Options;
    (void)pBag;
    if (pBag != nullptr)
        *pBag = MQHB_UNUSABLE_HBAG;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqDeleteBag(PMQHBAG pBag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)pBag;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqClearBag(MQHBAG Bag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddString(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)BufferLength;
    (void)pBuffer;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQCHAR pBuffer, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)BufferLength;
    (void)pBuffer;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddByteString(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQBYTE pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)BufferLength;
    (void)pBuffer;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInteger64(MQHBAG Bag, MQLONG Selector, MQINT64 ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddInquiry(MQHBAG Bag, MQLONG Selector, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqExecute(MQHCONN Hconn, MQLONG Command, MQHBAG OptionsBag, MQHBAG AdminBag, MQHBAG ResponseBag, MQHOBJ AdminQ, MQHOBJ ResponseQ, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Hconn;
    (void)Command;
    (void)OptionsBag;
    (void)AdminBag;
    (void)ResponseBag;
    (void)AdminQ;
    (void)ResponseQ;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqCountItems(MQHBAG Bag, MQLONG Selector, PMQLONG pItemCount, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)pItemCount;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireBag(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQHBAG pItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)pItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)pItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireInteger64(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQINT64 pItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)pItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pStringLength, PMQLONG pCodedCharSetId, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)pStringLength;
    (void)pCodedCharSetId;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireByteString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQBYTE pBuffer, PMQLONG pByteStringLength, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)pByteStringLength;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqTrim(MQLONG BufferLength, PMQCHAR pBuffer, PMQCHAR pString, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)BufferLength;
    (void)pBuffer;
    (void)pString;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqPutBag(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts, MQHBAG Bag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Hconn;
    (void)Hobj;
    (void)pMsgDesc;
    (void)pPutMsgOpts;
    (void)Bag;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqGetBag(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts, MQHBAG Bag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Hconn;
    (void)Hobj;
    (void)pMsgDesc;
    (void)pGetMsgOpts;
    (void)Bag;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqBagToBuffer(MQHBAG OptionsBag, MQHBAG DataBag, MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)OptionsBag;
    (void)DataBag;
    (void)BufferLength;
    (void)pBuffer;
    (void)pDataLength;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqBufferToBag(MQHBAG OptionsBag, MQLONG BufferLength, PMQVOID pBuffer, MQHBAG DataBag, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)OptionsBag;
    (void)BufferLength;
    (void)pBuffer;
    (void)DataBag;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddBag(MQHBAG Bag, MQLONG Selector, MQHBAG ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemValue, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemValue;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqAddByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQBYTE pBuffer, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)BufferLength;
    (void)pBuffer;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqDeleteItem(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireItemInfo(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pOutSelector, PMQLONG pItemType, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)pOutSelector;
    (void)pItemType;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pItemValue, PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)pItemValue;
    (void)pOperator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pStringLength, PMQLONG pCodedCharSetId, PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)pStringLength;
    (void)pCodedCharSetId;
    (void)pOperator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqInquireByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQBYTE pBuffer, PMQLONG pByteStringLength, PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)pByteStringLength;
    (void)pOperator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)ItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetInteger64(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQINT64 ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)ItemValue;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG ItemValue, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)ItemValue;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetByteString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQBYTE pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqSetByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQBYTE pBuffer, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)Selector;
    (void)ItemIndex;
    (void)BufferLength;
    (void)pBuffer;
    (void)Operator;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqPad(PMQCHAR pString, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)pString;
    (void)BufferLength;
    (void)pBuffer;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void mqTruncateBag(MQHBAG Bag, MQLONG ItemCount, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Bag;
    (void)ItemCount;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void MQSUB(MQHCONN Hconn, PMQVOID pSubDesc, PMQHOBJ pHobj, PMQHOBJ pHsub, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Hconn;
    (void)pSubDesc;
    (void)pHobj;
    (void)pHsub;
    if (pHsub != nullptr)
        *pHsub = MQHO_UNUSABLE_HOBJ;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}

CL_EXPORT void MQSUBRQ(MQHCONN Hconn, MQHOBJ Hsub, MQLONG Action, PMQVOID pSubRqOpts, PMQLONG pCompCode, PMQLONG pReason)
{
    (void)Hconn;
    (void)Hsub;
    (void)Action;
    (void)pSubRqOpts;
    cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
}
