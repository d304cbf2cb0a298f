// The message-property wrappers: MQCRTMH, MQDLTMH, MQSETMP and MQINQMP.
#include <cstring>

#include <cmqc.h>

#include "common/console.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_internal.h"
#include "msgprobe/mqi/mqi_trace.h"

namespace {

// A variable-length name referring to the zero-terminated text name.
MQCHARV name_charv(const char *name)
{
    MQCHARV v = {MQCHARV_DEFAULT};
    v.VSPtr = const_cast<char *>(name);
    v.VSLength = static_cast<MQLONG>(strlen(name));
    return v;
}

// Tells whether an MQINQMP reason is a normal step of a property listing: no further
// property, or a name or value buffer too small (fetched again into a bigger one).
int inqmp_reason_is_walk_step(MQLONG reason)
{
    return reason == MQRC_PROPERTY_NOT_AVAILABLE || reason == MQRC_PROPERTY_NAME_TOO_BIG ||
           reason == MQRC_PROPERTY_VALUE_TOO_BIG;
}

} // namespace

int MQSeriesCreateMH(MQHCONN hconn, ArgParam *p)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQCRTMH");
    api_trace_dsp(p, "MQCRTMH start hcon:%d\n", hconn);
    MQCRTMH(hconn, &p->cmho, &p->msgHandle, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQCRTMH stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (rc != MQRC_NONE) {
        printf_te(p, "MQCRTMH fail : %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName), cc,
                  rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesDeleteMH(MQHCONN hconn, ArgParam *p)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQDLTMH");
    api_trace_dsp(p, "MQDLTMH start hcon:%d\n", hconn);
    MQDLTMH(hconn, &p->msgHandle, &p->dmho, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQDLTMH stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (rc != MQRC_NONE) {
        printf_te(p, "MQDLTMH fail : %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName), cc,
                  rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesSetMP(MQHCONN hconn, ArgParam *p, const char *name, MQLONG type,
                  MQLONG valueLength, void *value)
{
    p->pmo.OriginalMsgHandle = p->msgHandle;
    MQCHARV propName = name_charv(mqi_text(name));
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQSETMP");
    api_trace_dsp(p, "MQSETMP start hcon:%d\n", hconn);
    MQSETMP(hconn, p->msgHandle, &p->smpo, &propName, &p->pd, type, valueLength, value, &cc,
            &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQSETMP stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (rc != MQRC_NONE) {
        printf_te(p, "MQSETMP faild : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesInqMP(MQHCONN hconn, ArgParam *p, MQLONG nameSize, char *nameBuffer, MQLONG *type,
                  MQLONG valueSize, void *valueBuffer, MQLONG *dataLength, MQLONG *cc,
                  MQLONG *rc)
{
    *cc = MQCC_OK;
    *rc = MQRC_NONE;
    p->impo.ReturnedName.VSPtr = nameBuffer;
    p->impo.ReturnedName.VSBufSize = nameSize > 0 ? nameSize - 1 : 0;
    MQCHARV propName = name_charv("%");
    MQLONG valueBufSize = valueSize > 0 ? valueSize - 1 : 0;

    stopUntilHitKey(p, "MQINQMP");
    api_trace_dsp(p, "MQINQMP start hcon:%d\n", hconn);
    MQINQMP(hconn, p->msgHandle, &p->impo, &propName, &p->pd, type, valueBufSize, valueBuffer,
            dataLength, cc, rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQINQMP stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, *cc, *rc);
    if (*rc != MQRC_NONE) {
        // The end of the "%" walk and the two buffer-too-small answers are how a listing
        // normally goes on and ends: the caller acts on them, they are no failure.
        if (!inqmp_reason_is_walk_step(*rc))
            printf_te(p, "MQINQMP faild : CompCd=%02d ReasonCd=%02d\n", *cc, *rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}
