// Automatic reconnection of client connections (MQCNO_RECONNECT, MQCNO_RECONNECT_Q_MGR, or the
// channel's DefReconnect).
//
// When the stream of a reconnectable connection breaks, the thread that holds the connection
// (an MQI call in progress, the next call, or the event thread) waits, tries the connection
// name list again, and repeats until it succeeds or the reconnect time-out passes:
//   - delays follow IBM MQ's schedule, (1000,200)(2000,200)(4000,1000): 1 s plus up to 0.2 s
//     at random before the first attempt, 2 s plus up to 0.2 s before the second, 4 s plus up
//     to 1 s before each later one; ReconDelay in the CHANNELS stanza of $MQCLNTCF changes it;
//   - the time-out is 1800 s (MQReconnectTimeout in the same stanza changes it);
//   - the event handler hears MQRC_RECONNECTING (MQCC_WARNING, with the delay in
//     ReconnectDelay) before each attempt, then MQRC_RECONNECTED (MQCC_OK), or
//     MQRC_RECONNECT_FAILED (MQCC_FAILED) when the time-out passed; later calls then fail with
//     MQRC_RECONNECT_FAILED;
//   - a stop of the queue manager reconnects only when its notice (WIRE_ENDING) says so
//     (qmgrctl stop --reconnect) or when the stream ended without one (an unexpected end);
//     a controlled stop with reconnection moves the connection at its next call;
//   - MQCNO_RECONNECT_Q_MGR accepts only the queue manager of the same identifier;
//   - object handles are reopened with their original descriptors and options (browse
//     cursors and a unit of work in progress are lost: the next MQCMIT gives MQRC_BACKED_OUT).
#include "qmgr/client/client.h"
#include "qmgr/client/client_ini.h"

#include <chrono>
#include <random>

// Reopens every object of the connection on its new stream. Returns 0, or 1 when one failed.
static int cl_reopen_all(ClConn* c)
{
    for (auto& kv : c->opens) {
        ClOpenRec& rec = kv.second;
        cl_request(c, WIRE_OPEN);
        c->reqClass = CL_REQ_NO_RECONNECT;
        wire_put_block(&c->w, &rec.od, sizeof rec.od);
        wire_put_i32(&c->w, rec.options);
        wire_put_block(&c->w, rec.ors.data(), rec.ors.size() * sizeof(MQOR));
        WireReader r;
        MQLONG cc, rc;
        if (cl_exchange(c, &r, &cc, &rc) != 0 || cc == MQCC_FAILED)
            return 1;
        int32_t hobj = MQHO_UNUSABLE_HOBJ;
        wire_get_i32(&r, &hobj);
        if (r.bad)
            return 1;
        rec.server = hobj;
    }
    return 0;
}

// Waits up to ms milliseconds unless the connection is abandoned. Returns 1 when abandoned.
static int cl_reconnect_wait(ClConn* c, int ms)
{
    std::unique_lock<std::mutex> lock(c->rcMu);
    c->rcCv.wait_for(lock, std::chrono::milliseconds(ms), [c] { return c->abandon.load() != 0; });
    return c->abandon.load() != 0;
}

int cl_reconnect(ClConn* c)
{
    if (!c->route.reconnect || c->closed || c->reconnectFailed)
        return 1;
    const WireClientIni& ini = cl_client_ini();
    std::vector<WireReconDelay> schedule = ini.reconDelay.empty() ? wire_default_recon_delay() : ini.reconDelay;
    int timeoutSec = ini.reconnectTimeout >= 0 ? ini.reconnectTimeout : 1800;
    if (c->t.ops != nullptr)
        c->t.ops->close(&c->t);
    c->broken = 1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    std::random_device rd;
    std::mt19937 rng(rd());
    for (size_t attempt = 0;; attempt++) {
        const WireReconDelay& step = schedule[attempt < schedule.size() ? attempt : schedule.size() - 1];
        int delay = step.delayMs + (step.randMs > 0 ? static_cast<int>(rng() % static_cast<unsigned>(step.randMs + 1)) : 0);
        if (std::chrono::steady_clock::now() + std::chrono::milliseconds(delay) > deadline)
            break;
        cl_callbacks_notify(c, MQCC_WARNING, MQRC_RECONNECTING, delay);
        if (cl_reconnect_wait(c, delay))
            return 1;
        MQLONG cc = MQCC_FAILED, rc = MQRC_NONE;
        c->endNotice = 0;  // a stop notice belongs to the stream it came on
        cl_session_open(c, c->route.reconnect == MQCNO_RECONNECT_Q_MGR, &cc, &rc);
        if (cc == MQCC_FAILED)
            continue;
        if (cl_reopen_all(c) != 0) {
            c->t.ops->close(&c->t);
            c->broken = 1;
            continue;
        }
        c->broken = 0;
        c->generation++;
        if (c->uowActive) {
            c->uowActive = 0;
            c->uowLost = 1;
        }
        cl_callbacks_notify(c, MQCC_OK, MQRC_RECONNECTED, 0);
        return 0;
    }
    c->reconnectFailed = 1;
    cl_callbacks_notify(c, MQCC_FAILED, MQRC_RECONNECT_FAILED, 0);
    return 1;
}
