// The open and close wrappers: MQOPEN for input, for output (a queue or a distribution list),
// for any object with given options, and MQCLOSE.
#include <cstdio>

#include <cmqc.h>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/mqi/dist_list.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_internal.h"
#include "msgprobe/mqi/mqi_trace.h"

namespace {

// The open options that already say how the object is to be accessed for input.
const MQLONG INPUT_ACCESS_OPTIONS = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED |
                                    MQOO_INPUT_EXCLUSIVE | MQOO_BROWSE | MQOO_INQUIRE |
                                    MQOO_SET;

} // namespace

// Builds the open options in the block itself, so bits added here are still set at the next open
// that uses the same p.
int MQSeriesQOpenForInput(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p)
{
    strncpy2(p->od.ObjectName, mqi_text(p->queueName), sizeof p->od.ObjectName);
    if (p->browseMode != 0)
        p->openOptions |= MQOO_BROWSE;
    // Adds a default only when no access is named: options of 0x2000 (fail if quiescing) become
    // 0x2001, while a browse open already has MQOO_BROWSE from the step above and stays without an
    // input option. MQOO_INQUIRE or MQOO_SET alone also counts as access, so no input is added to
    // it.
    if ((p->openOptions & INPUT_ACCESS_OPTIONS) == 0)
        p->openOptions |= MQOO_INPUT_AS_Q_DEF;

    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQOPEN");
    api_trace_dsp(p, "MQOPEN start hcon:%d ObjectName:%.48s Options:0x%08x\n", hconn,
                  p->od.ObjectName, p->openOptions);
    MQOPEN(hconn, &p->od, p->openOptions, hobj, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQOPEN stop hcon:%d hobj:%d ObjectName:%.48s CompCd=%02d ReasonCd=%02d\n",
                  hconn, *hobj, p->od.ObjectName, cc, rc);
    // Stricter than the connection wrappers: a warning with a reason code is reported as a failure
    // too.
    if (cc == MQCC_FAILED || rc != MQRC_NONE) {
        printf_te(p, "MQOPEN fail : %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->queueName), cc,
                  rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

// The two kinds of output open share one MQOPEN and differ before it, in how the MQOD is filled,
// and after it, in how a reason code is judged.
int MQSeriesQOpenForOutput(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p)
{
    if (p->objectRecSpec != nullptr) {
        if (allocateForDestinationList(p) != 0)
            return MQI_PREP_FAILED;
    } else {
        strncpy2(p->od.ObjectName, mqi_text(p->queueName), sizeof p->od.ObjectName);
    }
    p->openOptions |= MQOO_OUTPUT;
    // Must be linked before MQOPEN, which writes one completion and reason code per destination
    // there; MQSeriesPut later hands the same records to the MQPMO.
    p->od.ResponseRecPtr = static_cast<PMQRR>(p->destRecords);

    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQOPEN");
    api_trace_dsp(p, "MQOPEN start hcon:%d ObjectName:%.48s ObjectQMgrName:%.48s Options:0x%08x\n",
                  hconn, p->od.ObjectName, p->od.ObjectQMgrName, p->openOptions);
    MQOPEN(hconn, &p->od, p->openOptions, hobj, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p,
                  "MQOPEN stop hcon:%d hobj:%d ObjectName:%.48s ObjectQMgrName:%.48s "
                  "CompCd=%02d ReasonCd=%02d\n",
                  hconn, *hobj, p->od.ObjectName, p->od.ObjectQMgrName, cc, rc);
    // For a list, the completion code decides, not the reason. With two destinations of which one
    // fails, MQOPEN gives MQCC_WARNING and MQRC_MULTIPLE_REASONS: the responses are printed and 0
    // is returned. If both fail for the same reason, that reason comes back instead, with
    // MQCC_FAILED, so testing for MQRC_MULTIPLE_REASONS alone would miss it.
    if (p->destCount != 0 && (cc == MQCC_FAILED || rc != MQRC_NONE)) {
        print_responses(rc == MQRC_MULTIPLE_REASONS ? "MQRC_MULTIPLE_REASONS:MQOPEN" : "MQOPEN", p);
        if (cc != MQCC_FAILED)
            return MQI_OK;  // some destinations are open: the puts go to those
        // No destination is open and no handle came back: nothing may be put or closed.
        printf_te(p, "MQOPEN fail : %s %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName),
                  mqi_text(p->queueName), cc, rc);
        // Released here because MQSeriesQClose, which otherwise does it, has no handle to close
        // after this return. It has to follow print_responses, which reports from the block's
        // list.
        freeForDestinationList(p);
        return MQI_CALL_FAILED;
    }
    if (rc == MQRC_MULTIPLE_REASONS) {
        print_responses("MQRC_MULTIPLE_REASONS:MQOPEN", p);
        return MQI_OK;
    }
    if (cc == MQCC_FAILED || rc != MQRC_NONE) {
        printf_te(p, "MQOPEN fail : %s %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName),
                  mqi_text(p->queueName), cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

// Sets only the name and options. The object type in p->od must already suit the name chosen,
// since a process or namelist is not opened as a queue.
int MQSeriesQOpen(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p, MQLONG options)
{
    const char *object = mqi_object_name(p);
    strncpy2(p->od.ObjectName, object, sizeof p->od.ObjectName);
    // The bits add up over calls with one block: MQOO_INQUIRE (0x20) followed by MQOO_SET (0x40)
    // opens the second time with 0x60.
    p->openOptions |= options;

    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQOPEN");
    api_trace_dsp(p, "MQOPEN start hcon:%d ObjectName:%.48s Options:0x%08x\n", hconn,
                  p->od.ObjectName, p->openOptions);
    MQOPEN(hconn, &p->od, p->openOptions, hobj, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQOPEN stop hcon:%d hobj:%d ObjectName:%.48s CompCd=%02d ReasonCd=%02d\n",
                  hconn, *hobj, p->od.ObjectName, cc, rc);
    if (cc == MQCC_FAILED || rc != MQRC_NONE) {
        printf_te(p, "MQOPEN fail : %s %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->qmgrName),
                  object, cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesQClose(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p)
{
    // The list can go before the call because MQCLOSE takes only the handle and the close options.
    // It is gone even if the close then fails.
    if (p->objectRecSpec != nullptr)
        freeForDestinationList(p);

    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQCLOSE");
    api_trace_dsp(p, "MQCLOSE start hcon:%d hobj:%d Options:0x%08x\n", hconn, *hobj,
                  p->closeOptions);
    MQCLOSE(hconn, hobj, p->closeOptions, &cc, &rc);
    _thread_yield(p);
    // A successful MQCLOSE resets *hobj to an unusable value, so this line can show another hobj
    // than the start line.
    api_trace_dsp(p, "MQCLOSE stop hcon:%d hobj:%d CompCd=%02d ReasonCd=%02d\n", hconn, *hobj,
                  cc, rc);
    if (rc != MQRC_NONE) {
        printf_te(p, "MQCLOSE fail : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}
