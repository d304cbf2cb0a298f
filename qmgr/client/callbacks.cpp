// MQCB and MQCTL: the event handler of a connection and its message consumers.
//
// Event handler: registering one opens a second stream to the queue manager (WIRE_EVENTS) read
// by a thread of the library. An event frame (MQRC_Q_MGR_QUIESCING in a controlled stop) and
// the end of that stream (MQRC_CONNECTION_BROKEN: the queue manager ended) call the handler;
// a stop notice (WIRE_ENDING) on it decides whether a reconnectable connection reconnects.
// On a reconnectable connection the end of that stream starts the reconnection instead (when
// no MQI call is doing it already), whose events reach the handler from reconnect.cpp; the
// thread then opens the event stream of the new connection and goes on.
// Message consumers: registered per object handle, driven by MQCTL START (a library thread) or
// START_WAIT (the caller's thread), each message delivered by a get of the connection.
// A consumer runs unless it (MQCB SUSPEND) or the whole connection (MQCTL SUSPEND) is suspended;
// while none runs the dispatcher waits for a resume, keeping its place. MQCB and MQCTL change
// that state holding the connection, so no get starts for a consumer once its suspension returned.
//
// The connection's states, as IBM's MQCTL keeps them:
//   STOPPED   --START/START_WAIT-->  STARTED  --SUSPEND-->  SUSPENDED  --RESUME-->  STARTED
//   STARTED or SUSPENDED --STOP (or MQDISC)--> STOPPED
// SUSPEND and RESUME of a stopped connection, and START of a suspended one, answer
// MQRC_OPERATION_NOT_ALLOWED. While STARTED the connection belongs to its consumers: any other
// MQI call from another thread answers MQRC_HCONN_ASYNC_ACTIVE, except MQCTL STOP and SUSPEND
// and MQDISC (which stops first). START_WAIT returns when the connection is stopped, with
// MQRC_CONNECTION_SUSPENDED (a warning; it stays started) when it is suspended, and with
// MQRC_NO_CALLBACKS_ACTIVE when no registered consumer is left to run.
// A consumer whose get waits a finite WaitInterval is called with MQRC_NO_MSG_AVAILABLE each
// time that interval passes without a message for it.
#include "qmgr/client/client.h"

#include <chrono>
#include <cstring>

struct ClConsumer {
    MQHOBJ hobj = MQHO_NONE;
    MQCBD cbd = {MQCBD_DEFAULT};
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    int suspended = 0;
    int64_t idleSinceMs = 0;        // when its last call returned (or it was registered or resumed), steady clock
};

struct ClCallbacks {
    std::mutex lock;
    // The event handler.
    MQCBD eventCbd = {MQCBD_DEFAULT};
    int eventRegistered = 0;
    int eventSuspended = 0;
    ClTransport evT;
    std::thread evThread;
    std::atomic<int> evStop{0};
    // Message consumers and their dispatcher.
    std::vector<ClConsumer> consumers;
    int suspended = 0;              // MQCTL SUSPEND: no consumer runs until MQCTL RESUME
    std::condition_variable wake;   // with lock: a consumer may run again, or the dispatcher ends
    std::atomic<int> running{0};
    std::thread dispatcher;
    std::thread::id dispatcherId;   // with lock: the thread running the consumers
    int inCaller = 0;               // 1: START_WAIT runs them in the caller's thread
    MQPTR connectionArea = nullptr;
};

static int64_t cl_steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a consumer's get leaves the message on the queue (a browse).
static int cl_consumer_browses(const MQGMO& gmo)
{
    return (gmo.Options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT | MQGMO_BROWSE_MSG_UNDER_CURSOR)) != 0;
}

static std::shared_ptr<ClCallbacks> cl_cb_of(ClConn* c)
{
    if (!c->cb)
        c->cb = std::make_shared<ClCallbacks>();
    return c->cb;
}

// Calls an event handler.
static void cl_event_call(MQHCONN hconn, const MQCBD& cbd, MQPTR connArea, MQLONG cc, MQLONG reason,
                          MQLONG reconnectDelay)
{
    MQCBC ctx;
    memset(&ctx, 0, sizeof ctx);
    memcpy(ctx.StrucId, MQCBC_STRUC_ID, 4);
    ctx.Version = MQCBC_VERSION_2;
    ctx.CallType = MQCBCT_EVENT_CALL;
    ctx.Hobj = MQHO_NONE;
    ctx.CallbackArea = cbd.CallbackArea;
    ctx.ConnectionArea = connArea;
    ctx.CompCode = cc;
    ctx.Reason = reason;
    ctx.State = reason == MQRC_CONNECTION_BROKEN ? MQCS_STOPPED : MQCS_NONE;
    ctx.ReconnectDelay = reconnectDelay;
    MQCB_FUNCTION* fn = reinterpret_cast<MQCB_FUNCTION*>(cbd.CallbackFunction);
    fn(hconn, nullptr, nullptr, nullptr, &ctx);
}

void cl_callbacks_notify(ClConn* c, MQLONG cc, MQLONG reason, MQLONG reconnectDelay)
{
    std::shared_ptr<ClCallbacks> cb = c->cb;
    if (!cb)
        return;
    MQCBD cbd;
    {
        std::lock_guard<std::mutex> lock(cb->lock);
        if (!cb->eventRegistered || cb->eventSuspended)
            return;
        cbd = cb->eventCbd;
    }
    cl_event_call(c->hconn, cbd, cb->connectionArea, cc, reason, reconnectDelay);
}

// Opens an event stream for the connection's current session into *t. Returns MQRC_NONE or
// the reason.
static MQLONG cl_event_open(ClConn* c, ClTransport* t)
{
    if (cl_transport_reach(c, t) != 0)
        return MQRC_CONNECTION_BROKEN;
    WireWriter w;
    wire_begin(&w, WIRE_EVENTS, 1);
    wire_put_i64(&w, c->id);
    wire_put_i64(&w, c->eventKey);
    WireHeader h;
    std::span<const uint8_t> payload;
    int st = t->ops->send(t, wire_finish(&w));
    if (st == WIRE_OK)
        st = t->ops->recv(t, &h, &payload);
    WireReader r;
    int32_t cc = MQCC_FAILED, rc = MQRC_CONNECTION_BROKEN;
    if (st == WIRE_OK) {
        wire_reader_init(&r, payload);
        wire_get_i32(&r, &cc);
        wire_get_i32(&r, &rc);
    }
    if (st != WIRE_OK || cc != MQCC_OK) {
        t->ops->close(t);
        *t = ClTransport();
        return rc != MQRC_NONE ? rc : MQRC_CONNECTION_BROKEN;
    }
    return MQRC_NONE;
}

// After the event stream of a reconnectable connection ended: reconnects unless a call did
// already, then opens the new event stream. Returns 1 when the thread goes on, 0 when it ends.
static int cl_event_after_break(const std::shared_ptr<ClConn>& c, ClCallbacks* cb, uint64_t* gen)
{
    {
        std::lock_guard<std::mutex> callLock(c->call);
        if (cb->evStop.load() || c->closed)
            return 0;
        if (c->generation == *gen && !c->reconnectFailed) {
            c->broken = 1;
            cl_reconnect(c.get());
        }
        if (c->broken || c->reconnectFailed)
            return 0;
        *gen = c->generation;
        ClTransport t;
        if (cl_event_open(c.get(), &t) != MQRC_NONE)
            return 0;
        std::lock_guard<std::mutex> lock(cb->lock);
        if (cb->evStop.load()) {
            t.ops->close(&t);
            return 0;
        }
        if (cb->evT.ops != nullptr)
            cb->evT.ops->close(&cb->evT);
        cb->evT = std::move(t);
    }
    return 1;
}

static void cl_event_thread(std::shared_ptr<ClConn> c, std::shared_ptr<ClCallbacks> cb)
{
    uint64_t gen = c->generation;
    for (;;) {
        WireHeader h;
        std::span<const uint8_t> payload;
        int st = cb->evT.ops->recv(&cb->evT, &h, &payload);
        if (cb->evStop.load())
            return;
        MQLONG cc = MQCC_FAILED, reason = MQRC_CONNECTION_BROKEN;
        if (st == WIRE_OK && h.code == WIRE_ENDING) {
            // The queue manager stops. When it lets this connection reconnect, it does so now
            // (an idle application would otherwise move only at its next call); else the end
            // of the stream that follows reaches the handler as a broken connection.
            cl_note_ending(c.get(), payload);
            if (!c->endReconnect.load() || !c->route.reconnect)
                continue;
            if (cl_event_after_break(c, cb.get(), &gen))
                continue;
            return;
        }
        if (st == WIRE_OK && h.code == WIRE_EVENT) {
            WireReader r;
            wire_reader_init(&r, payload);
            int32_t vcc = 0, vrc = 0;
            wire_get_i32(&r, &vcc);
            wire_get_i32(&r, &vrc);
            if (r.bad)
                continue;
            cc = vcc, reason = vrc;
        }
        if (reason == MQRC_CONNECTION_BROKEN && cl_may_reconnect(c.get())) {
            if (cl_event_after_break(c, cb.get(), &gen))
                continue;
            return;
        }
        cl_callbacks_notify(c.get(), cc, reason, 0);
        if (reason == MQRC_CONNECTION_BROKEN)
            return;
    }
}

// Stops the event thread (the caller does not hold cb->lock).
static void cl_event_stop(ClCallbacks* cb)
{
    {
        std::lock_guard<std::mutex> lock(cb->lock);
        cb->evStop = 1;
        if (cb->evT.ops != nullptr)
            cb->evT.ops->abort(&cb->evT);
    }
    if (cb->evThread.joinable())
        cb->evThread.join();
    if (cb->evT.ops != nullptr)
        cb->evT.ops->close(&cb->evT);
    cb->evT = ClTransport();
}

// Opens the event channel of a connection and starts its thread. Returns MQRC_NONE or the reason.
static MQLONG cl_event_start(const std::shared_ptr<ClConn>& c, const std::shared_ptr<ClCallbacks>& cb)
{
    MQLONG rc = cl_event_open(c.get(), &cb->evT);
    if (rc != MQRC_NONE)
        return rc;
    cb->evStop = 0;
    cb->evThread = std::thread(cl_event_thread, c, cb);
    return MQRC_NONE;
}

// The index of the first consumer that runs from index from on, round the list, or -1 when
// none runs (the caller holds cb->lock).
static long cl_runnable(const ClCallbacks* cb, size_t from)
{
    size_t n = cb->consumers.size();
    if (cb->suspended)
        return -1;
    for (size_t i = 0; i < n; i++) {
        size_t at = (from + i) % n;
        if (!cb->consumers[at].suspended)
            return static_cast<long>(at);
    }
    return -1;
}

// Ends the dispatcher: clears running and wakes it if it waits for a resume.
static void cl_dispatch_end(ClCallbacks* cb)
{
    std::lock_guard<std::mutex> lock(cb->lock);
    cb->running = 0;
    cb->wake.notify_all();
}

// Marks the dispatcher running, its connection not suspended (a start delivers at once).
static void cl_dispatch_start(ClCallbacks* cb)
{
    std::lock_guard<std::mutex> lock(cb->lock);
    cb->running = 1;
    cb->suspended = 0;
}

// Runs the consumers in turn until MQCTL STOP, the end of the connection, or until no consumer
// is registered. While every consumer is suspended it waits for a resume, unless endWhenIdle
// (MQCTL START_WAIT, whose caller gets control back when no consumer runs). Returns why it
// ended: MQRC_NONE (stopped), MQRC_CONNECTION_SUSPENDED (START_WAIT's connection suspended:
// it stays started), or MQRC_NO_CALLBACKS_ACTIVE (no registered consumer left to run).
static MQLONG cl_dispatch_loop(std::shared_ptr<ClConn> c, std::shared_ptr<ClCallbacks> cb, int endWhenIdle)
{
    std::vector<uint8_t> buf(65536);
    size_t turn = 0;
    MQLONG ended = MQRC_NONE;
    while (cb->running.load()) {
        {
            std::unique_lock<std::mutex> lock(cb->lock);
            cb->wake.wait(lock, [&] {
                return endWhenIdle || !cb->running.load() || cb->consumers.empty() || cl_runnable(cb.get(), 0) >= 0;
            });
            if (!cb->running.load())
                break;
            if (endWhenIdle && cb->suspended) {
                ended = MQRC_CONNECTION_SUSPENDED;  // still started, nobody dispatching
                break;
            }
            if (cb->consumers.empty() || cl_runnable(cb.get(), 0) < 0) {
                cb->running = 0;
                ended = endWhenIdle ? MQRC_NO_CALLBACKS_ACTIVE : MQRC_NONE;
                break;
            }
        }
        ClConsumer k;
        MQMD md;
        MQGMO gmo;
        MQLONG len = 0, cc = MQCC_OK, rc = MQRC_NONE;
        {
            ClCall call;
            rc = cl_claim_after_callers(c, &call);
            if (rc != MQRC_NONE) {
                cl_dispatch_end(cb.get());
                break;
            }
            // The consumer is chosen with the connection claimed: a suspension or deregistration
            // made meanwhile is seen here.
            {
                std::lock_guard<std::mutex> lock(cb->lock);
                long at = cb->running.load() ? cl_runnable(cb.get(), turn) : -1;
                if (at < 0)
                    continue;
                k = cb->consumers[static_cast<size_t>(at)];
                turn = static_cast<size_t>(at) + 1;
            }
            md = k.md;
            gmo = k.gmo;
            // Waits are taken in short slices, so that MQCTL STOP is seen soon. A finite wait's
            // last slice ends when the interval does, so its MQRC_NO_MSG_AVAILABLE call comes on
            // time rather than up to a slice late.
            if (gmo.Options & MQGMO_WAIT) {
                MQLONG slice = 200;
                if (gmo.WaitInterval >= 0) {
                    int64_t left = gmo.WaitInterval - (cl_steady_ms() - k.idleSinceMs);
                    slice = left < 0 ? 0 : left < slice ? static_cast<MQLONG>(left) : slice;
                }
                gmo.WaitInterval = slice;
            }
            cl_get_claimed(c.get(), k.hobj, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
        }
        if (rc == MQRC_TRUNCATED_MSG_FAILED && len > static_cast<MQLONG>(buf.size())) {
            // The same consumer again, with a buffer that holds the message.
            buf.resize(static_cast<size_t>(len));
            turn--;
            continue;
        }
        int64_t now = cl_steady_ms();
        if (rc == MQRC_NO_MSG_AVAILABLE) {
            // Only a finite wait that has run out in full is reported to the consumer.
            MQLONG interval = k.gmo.WaitInterval;
            if (!(k.gmo.Options & MQGMO_WAIT) || interval == MQWI_UNLIMITED || interval < 0 ||
                now - k.idleSinceMs < interval)
                continue;
            len = 0;
        }
        MQCBC ctx;
        memset(&ctx, 0, sizeof ctx);
        memcpy(ctx.StrucId, MQCBC_STRUC_ID, 4);
        ctx.Version = MQCBC_VERSION_2;
        ctx.CallType = cc == MQCC_FAILED || cl_consumer_browses(k.gmo) ? MQCBCT_MSG_NOT_REMOVED : MQCBCT_MSG_REMOVED;
        ctx.Hobj = k.hobj;
        ctx.CallbackArea = k.cbd.CallbackArea;
        ctx.ConnectionArea = cb->connectionArea;
        ctx.CompCode = cc;
        ctx.Reason = rc;
        ctx.DataLength = len;
        ctx.BufferLength = static_cast<MQLONG>(buf.size());
        MQCB_FUNCTION* fn = reinterpret_cast<MQCB_FUNCTION*>(k.cbd.CallbackFunction);
        fn(c->hconn, &md, &gmo, buf.data(), &ctx);
        // Its next wait starts once the call returned: the time spent in the consumer is not
        // part of it.
        {
            std::lock_guard<std::mutex> lock(cb->lock);
            int64_t done = cl_steady_ms();
            for (ClConsumer& x : cb->consumers)
                if (x.hobj == k.hobj)
                    x.idleSinceMs = done;
        }
        if (rc == MQRC_CONNECTION_BROKEN || rc == MQRC_Q_MGR_STOPPING || (c->broken && !cl_may_reconnect(c.get())))
            cl_dispatch_end(cb.get());
    }
    return ended;
}

int cl_callbacks_own_connection(ClConn* c)
{
    std::shared_ptr<ClCallbacks> cb = c->cb;
    if (!cb)
        return 0;
    std::lock_guard<std::mutex> lock(cb->lock);
    return cb->running.load() && !cb->suspended && cb->dispatcherId != std::this_thread::get_id();
}

CL_EXPORT void MQCB(MQHCONN Hconn, MQLONG Operation, PMQVOID pCallbackDesc, MQHOBJ Hobj, PMQVOID pMsgDesc,
                    PMQVOID pGetMsgOpts, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::shared_ptr<ClConn> c = call.c;
    std::shared_ptr<ClCallbacks> cb = cl_cb_of(c.get());
    // Consumer operations keep the connection claimed (see the top of this file); the event
    // handler's do not (its thread claims the connection to reconnect, and is joined here).
    MQLONG op = Operation & (MQOP_REGISTER | MQOP_DEREGISTER | MQOP_SUSPEND | MQOP_RESUME);
    if (op == 0 || (op & (op - 1)) != 0 || (Operation & ~op) != 0)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPERATION_ERROR);
    PMQCBD cbd = static_cast<PMQCBD>(pCallbackDesc);
    size_t len = 0;
    int event = 0;
    if (op == MQOP_REGISTER) {
        rc = cl_check_struc(cbd, CL_CBD, &len);
        if (rc != MQRC_NONE)
            return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        if (cbd->CallbackType != MQCBT_MESSAGE_CONSUMER && cbd->CallbackType != MQCBT_EVENT_HANDLER)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CALLBACK_TYPE_ERROR);
        if (cbd->CallbackFunction == nullptr)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CALLBACK_ROUTINE_ERROR);
        event = cbd->CallbackType == MQCBT_EVENT_HANDLER;
    } else {
        // Without a descriptor the operation applies to the consumer of Hobj, or with
        // MQHO_NONE to the event handler.
        event = Hobj == MQHO_NONE;
    }
    if (event) {
        call.lock.unlock();
        if (op == MQOP_REGISTER) {
            std::unique_lock<std::mutex> lock(cb->lock);
            cb->eventCbd = *cbd;
            if (cb->eventRegistered)
                return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
            cb->eventRegistered = 1;
            cb->eventSuspended = 0;
            lock.unlock();
            rc = cl_event_start(c, cb);
            if (rc != MQRC_NONE) {
                std::lock_guard<std::mutex> relock(cb->lock);
                cb->eventRegistered = 0;
                return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
            }
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
        std::unique_lock<std::mutex> lock(cb->lock);
        if (!cb->eventRegistered)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CALLBACK_NOT_REGISTERED);
        if (op == MQOP_SUSPEND || op == MQOP_RESUME) {
            cb->eventSuspended = op == MQOP_SUSPEND;
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
        cb->eventRegistered = 0;
        lock.unlock();
        cl_event_stop(cb.get());
        return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
    }
    if (Hobj == MQHO_NONE || Hobj == MQHO_UNUSABLE_HOBJ)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HOBJ_ERROR);
    std::lock_guard<std::mutex> lock(cb->lock);
    auto it = cb->consumers.begin();
    while (it != cb->consumers.end() && it->hobj != Hobj)
        ++it;
    if (op == MQOP_REGISTER) {
        ClConsumer k;
        k.hobj = Hobj;
        k.cbd = *cbd;
        k.idleSinceMs = cl_steady_ms();
        size_t mdLen = 0, gmoLen = 0;
        if (pMsgDesc != nullptr) {
            rc = cl_check_struc(pMsgDesc, CL_MD, &mdLen);
            if (rc != MQRC_NONE)
                return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
            memcpy(&k.md, pMsgDesc, mdLen);
        }
        if (pGetMsgOpts != nullptr) {
            rc = cl_check_struc(pGetMsgOpts, CL_GMO, &gmoLen);
            if (rc != MQRC_NONE)
                return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
            memcpy(&k.gmo, pGetMsgOpts, gmoLen);
        }
        if (it != cb->consumers.end())
            *it = k;
        else
            cb->consumers.push_back(k);
        cb->wake.notify_all();
        return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
    }
    if (it == cb->consumers.end())
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CALLBACK_NOT_REGISTERED);
    if (op == MQOP_DEREGISTER) {
        cb->consumers.erase(it);
    } else {
        if (op == MQOP_RESUME && it->suspended)
            it->idleSinceMs = cl_steady_ms();  // its wait starts again
        it->suspended = op == MQOP_SUSPEND;
    }
    cb->wake.notify_all();
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void MQCTL(MQHCONN Hconn, MQLONG Operation, PMQVOID pControlOpts, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    // STOP and SUSPEND may come from any thread while the consumers run; the rest only from a
    // consumer or once the connection is stopped or suspended.
    int whileStarted = Operation == MQOP_STOP || Operation == MQOP_SUSPEND;
    MQLONG rc = cl_call_begin(Hconn, &call, whileStarted);
    if (rc != MQRC_NONE && !(rc == MQRC_HCONN_ERROR && call.c && call.c->cb &&
                             call.c->cb->dispatcherId == std::this_thread::get_id()))
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::shared_ptr<ClConn> c = call.c;
    std::shared_ptr<ClCallbacks> cb = cl_cb_of(c.get());
    // SUSPEND and RESUME keep the connection claimed (see the top of this file); the others
    // release it, as the dispatcher they start or stop claims it.
    if (call.lock.owns_lock() && Operation != MQOP_SUSPEND && Operation != MQOP_RESUME)
        call.lock.unlock();
    size_t len = 0;
    if (Operation == MQOP_START || Operation == MQOP_START_WAIT) {
        rc = cl_check_struc(pControlOpts, CL_CTLO, &len);
        if (rc != MQRC_NONE)
            return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    }
    int onDispatcher;
    int suspended;
    {
        std::lock_guard<std::mutex> lock(cb->lock);
        onDispatcher = cb->running.load() && cb->dispatcherId == std::this_thread::get_id();
        suspended = cb->suspended;
    }
    switch (Operation) {
    case MQOP_START:
    case MQOP_START_WAIT:
        if (cb->running.load() && suspended)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPERATION_NOT_ALLOWED);
        if (Operation == MQOP_START_WAIT && onDispatcher)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_ENVIRONMENT_ERROR);
        if (cb->running.load())
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HCONN_ASYNC_ACTIVE);
        cb->connectionArea = static_cast<PMQCTLO>(pControlOpts)->ConnectionArea;
        if (cb->dispatcher.joinable())
            cb->dispatcher.join();
        cl_dispatch_start(cb.get());
        if (Operation == MQOP_START) {
            cb->dispatcher = std::thread([c, cb] {
                {
                    std::lock_guard<std::mutex> lock(cb->lock);
                    cb->dispatcherId = std::this_thread::get_id();
                    cb->inCaller = 0;
                }
                cl_dispatch_loop(c, cb, 0);
            });
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
        [[fallthrough]];
    case MQOP_RESUME:
        if (Operation == MQOP_RESUME) {
            if (!cb->running.load())
                return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPERATION_NOT_ALLOWED);
            std::unique_lock<std::mutex> lock(cb->lock);
            cb->suspended = 0;
            cb->wake.notify_all();
            // A START_WAIT that returned suspended left nobody dispatching: the resume runs
            // the consumers in its own thread, as START_WAIT would.
            if (!cb->inCaller || cb->dispatcherId == std::this_thread::get_id())
                return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
            lock.unlock();
            if (call.lock.owns_lock())
                call.lock.unlock();
        }
        {
            {
                std::lock_guard<std::mutex> lock(cb->lock);
                cb->dispatcherId = std::this_thread::get_id();
                cb->inCaller = 1;
            }
            MQLONG ended = cl_dispatch_loop(c, cb, 1);
            {
                std::lock_guard<std::mutex> lock(cb->lock);
                if (ended != MQRC_CONNECTION_SUSPENDED) {
                    cb->dispatcherId = std::thread::id();
                    cb->inCaller = 0;
                }
            }
            if (ended == MQRC_CONNECTION_SUSPENDED)
                return cl_set(pCompCode, pReason, MQCC_WARNING, ended);
            if (ended != MQRC_NONE)
                return cl_set(pCompCode, pReason, MQCC_FAILED, ended);
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
    case MQOP_STOP:
        cl_dispatch_end(cb.get());
        if (cb->dispatcher.joinable() && cb->dispatcher.get_id() != std::this_thread::get_id())
            cb->dispatcher.join();
        {
            std::lock_guard<std::mutex> lock(cb->lock);
            cb->suspended = 0;
            if (cb->inCaller && cb->dispatcherId != std::this_thread::get_id()) {
                // A START_WAIT left suspended is stopped from here: nobody dispatches any more.
                cb->dispatcherId = std::thread::id();
                cb->inCaller = 0;
            }
        }
        return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
    case MQOP_SUSPEND: {
        if (!cb->running.load())
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPERATION_NOT_ALLOWED);
        std::lock_guard<std::mutex> lock(cb->lock);
        cb->suspended = 1;
        cb->wake.notify_all();
        return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
    }
    default:
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPERATION_ERROR);
    }
}

void cl_callbacks_end(ClConn* c)
{
    std::shared_ptr<ClCallbacks> cb = c->cb;
    if (!cb)
        return;
    cl_dispatch_end(cb.get());
    if (cb->dispatcher.joinable() && cb->dispatcher.get_id() != std::this_thread::get_id())
        cb->dispatcher.join();
    cl_event_stop(cb.get());
}
