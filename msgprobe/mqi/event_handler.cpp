// Callback registration (MQCB) and the program's one callback function, EventHandler, which
// prints a time-stamped line for each connection event that IBM MQ reports.
#include <cstdio>

#include <cmqc.h>

#include "common/console.h"
#include "common/log_stamp.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_trace.h"
#include "msgprobe/params/const_tables.h"

namespace {

// The line printed for one event reason: a fixed text, or one that shows the reconnect delay
// in milliseconds (the other one is null).
struct EventLineRow {
    MQLONG reason;
    const char *text;
    FormatText<MQLONG> withDelay;
};

// The events with lines of their own; ended by a null row.
const EventLineRow EVENT_LINE_TBL[] = {
    {MQRC_CONNECTION_BROKEN, "EVENT : Connection Broken\n", nullptr},
    {MQRC_RECONNECTING, nullptr, "EVENT : Reconnecting (Delay: %dms)\n"},
    {MQRC_RECONNECTED, "EVENT : Reconnected\n", nullptr},
    {MQRC_RECONNECT_FAILED, "EVENT : Reconnection failed\n", nullptr},
    {0, nullptr, nullptr},
};

// The line of any other reason, printed with the reason.
constexpr FormatText<MQLONG> EVENT_OTHER_FORMAT = "EVENT : Reason(%d)\n";

} // namespace

int MQSeriesCB(MQHCONN hconn, ArgParam *p)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    stopUntilHitKey(p, "MQCB");
    p->cbd.CallbackArea = p;
    api_trace_dsp(p, "MQCB start hcon:%d\n", hconn);
    MQCB(hconn, p->cbOperation, &p->cbd, MQHO_NONE, nullptr, nullptr, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQCB stop hcon:%d CompCd=%02d ReasonCd=%02d\n", hconn, cc, rc);
    if (rc != MQRC_NONE) {
        printf_te(p, "MQCB faild : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

void EventHandler(MQHCONN, PMQMD, PMQGMO, PMQVOID, PMQCBC context)
{
    if (context == nullptr || context->CallbackArea == nullptr)
        return;
    const ArgParam *p = static_cast<const ArgParam *>(context->CallbackArea);
    if (lock_section(p) != 0)
        return;

    // Under -raw standard output carries message bytes only.
    FILE *stream = p->outputStyle == 1 ? stderr : stdout;
    char stamp[LOG_STAMP_SIZE];
    log_time_stamp(p, stamp, sizeof stamp);
    fputs(stamp, stream);

    const EventLineRow *row = EVENT_LINE_TBL;
    while ((row->text != nullptr || row->withDelay) && row->reason != context->Reason)
        ++row;
    if (row->text != nullptr)
        fputs(row->text, stream);
    else if (row->withDelay)
        fprintf_checked(stream, row->withDelay, context->ReconnectDelay);
    else
        fprintf_checked(stream, EVENT_OTHER_FORMAT, context->Reason);
    fflush(stream);
    unlock_section(p);
}
