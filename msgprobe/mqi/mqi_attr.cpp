// The attribute wrappers: MQINQ and MQSET.
#include <cmqc.h>

#include "common/console.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_internal.h"
#include "msgprobe/mqi/mqi_trace.h"

// The caller owns all three arrays and must size them to the counts given; charAttrLength is the
// length of charAttrs in bytes.
int MQSeriesInquiry(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, MQLONG *selectors,
                    MQLONG *intAttrs, char *charAttrs, MQLONG selectorCount,
                    MQLONG intAttrCount, MQLONG charAttrLength)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQINQ");
    api_trace_dsp(p, "MQINQ start hcon:%d Selector count:%d IntAttrCount:%d\n", hconn,
                  selectorCount, intAttrCount);
    // MQINQ wants each count ahead of its array, unlike this wrapper's parameter order, so the
    // arguments are rearranged here.
    MQINQ(hconn, hobj, selectorCount, selectors, intAttrCount, intAttrs, charAttrLength,
          charAttrs, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQINQ stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    // A warning counts as failure too: with cc 1 and rc 2008 (character attributes too short) the
    // caller gets MQI_CALL_FAILED although MQINQ has returned truncated values.
    if (cc == MQCC_FAILED || rc != MQRC_NONE) {
        printf_te(p, "MQINQ fail : %s %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName),
                  mqi_object_name(p), cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

// Takes its parameters in the same order as MQSeriesInquiry, but here intAttrs and charAttrs are
// input, holding the new values in selector order.
int MQSeriesSet(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, MQLONG *selectors, MQLONG *intAttrs,
                char *charAttrs, MQLONG selectorCount, MQLONG intAttrCount,
                MQLONG charAttrLength)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQSET");
    api_trace_dsp(p, "MQSET start hcon:%d Selector count:%d IntAttrCount:%d\n", hconn,
                  selectorCount, intAttrCount);
    MQSET(hconn, hobj, selectorCount, selectors, intAttrCount, intAttrs, charAttrLength,
          charAttrs, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQSET stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    // As in MQSeriesInquiry, any reason other than MQRC_NONE is reported and returned as a
    // failure, even when the completion code is only a warning.
    if (cc == MQCC_FAILED || rc != MQRC_NONE) {
        printf_te(p, "MQSET fail : %s %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName),
                  mqi_text(p->queueName), cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}
