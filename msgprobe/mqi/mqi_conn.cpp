// The connection wrappers: MQCONN, MQCONNX (after the connection setup) and MQDISC.
#include <cstdio>

#include <cmqc.h>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/mqi/conn_setup.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_internal.h"
#include "msgprobe/mqi/mqi_trace.h"

// Makes and ends the queue manager connection whose handle the other wrappers take. Each function
// pauses if asked, traces, makes its call, yields, traces again and only then judges the
// completion code, so a failed call leaves its stop line too. Only MQCC_FAILED counts as failure:
// a warning, such as already being connected, still gives 0. MQSeriesConnX prepares its option
// structures before the pause, so a failed preparation neither stops nor traces.
int MQSeriesConn(MQHCONN *hconn, ArgParam *p)
{
    const char *qm = mqi_text(p->qmgrName);
    MQCHAR48 name;
    strncpy2(name, qm, sizeof name);
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;

    stopUntilHitKey(p, "MQCONN");
    api_trace_dsp(p, "MQCONN start qmgr:%s\n", qm);
    MQCONN(name, hconn, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQCONN stop hcon:%d qmgr:%s CompCd=%02d ReasonCd=%02d\n", *hconn, qm, cc,
                  rc);
    if (cc == MQCC_FAILED) {
        printf_te(p, "MQCONN fail : %s CompCd=%02d ReasonCd=%02d\n", qm, cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesConnX(MQHCONN *hconn, ArgParam *p)
{
    if (prepareConnX(p) != 0)
        return MQI_PREP_FAILED;

    const char *qm = mqi_text(p->qmgrName);
    MQCHAR48 name;
    strncpy2(name, qm, sizeof name);
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;

    stopUntilHitKey(p, "MQCONNX");
    api_trace_dsp(p, "MQCONNX start qmgr:%s Options:0x%08x\n", qm, p->cno.Options);
    MQCONNX(name, &p->cno, hconn, &cc, &rc);
    _thread_yield(p);
    // MQCONNX reads the linked structures through p->cno, so the records must last until it
    // returns. Releasing them before the code is tested covers success and failure alike.
    releaseOCSPRecords(p);
    api_trace_dsp(p, "MQCONNX stop hcon:%d qmgr:%s CompCd=%02d ReasonCd=%02d\n", *hconn, qm, cc,
                  rc);
    if (cc == MQCC_FAILED) {
        printf_te(p, "MQCONNX fail : %s CompCd=%02d ReasonCd=%02d\n", qm, cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesDisconn(MQHCONN *hconn, ArgParam *p)
{
    stopUntilHitKey(p, "MQDISC");
    // Tested after the stop, so -s MQDISC still pauses when the disconnect is skipped; *hconn then
    // stays as it was.
    if (p->skipDisc)
        return MQI_OK;

    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    api_trace_dsp(p, "MQDISC start hcon:%d\n", *hconn);
    MQDISC(hconn, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQDISC stop hcon:%d CompCd=%02d ReasonCd=%02d\n", *hconn, cc, rc);
    if (cc == MQCC_FAILED) {
        printf_te(p, "MQDISC fail : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}
