// The unit-of-work wrappers: MQCMIT and MQBACK.
#include <cmqc.h>

#include "common/console.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_trace.h"

namespace {

// The result line of MQCMIT for one completion code.
struct CommitResultRow {
    MQLONG compCode;
    FormatText<MQLONG, MQLONG> format;  // takes (CompCd, ReasonCd)
};

// The failing completion codes of MQCMIT and their lines; ended by a null row, whose line is
// the one for any code not listed.
const CommitResultRow COMMIT_FAILURE_TBL[] = {
    {MQCC_WARNING, "MQCMIT partially completed : CompCd=%02d ReasonCd=%02d\n"},
    {MQCC_FAILED, "MQCMIT fail : CompCd=%02d ReasonCd=%02d\n"},
    {0, nullptr},
};

constexpr FormatText<MQLONG, MQLONG> COMMIT_UNKNOWN_FORMAT = "MQCMIT unknown status : CompCd=%02d ReasonCd=%02d\n";

} // namespace

int MQSeriesCommit(MQHCONN hconn, ArgParam *p)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQCMIT");
    api_trace_dsp(p, "MQCMIT start hcon:%d\n", hconn);
    MQCMIT(hconn, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQCMIT stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (cc == MQCC_OK) {
        printf_t(p, "MQCMIT success : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_OK;
    }
    FormatText<MQLONG, MQLONG> format = COMMIT_UNKNOWN_FORMAT;
    for (const CommitResultRow *row = COMMIT_FAILURE_TBL; row->format; ++row) {
        if (row->compCode == cc) {
            format = row->format;
            break;
        }
    }
    printf_te(p, format, cc, rc);
    return MQI_CALL_FAILED;
}

int MQSeriesBack(MQHCONN hconn, ArgParam *p)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQBACK");
    api_trace_dsp(p, "MQBACK start hcon:%d\n", hconn);
    MQBACK(hconn, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQBACK stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (cc != MQCC_OK) {
        printf_te(p, "MQBACK fail : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    printf_t(p, "MQBACK success : CompCd=%02d ReasonCd=%02d\n", cc, rc);
    return MQI_OK;
}
