// The connection-handle table of the process, the per-call claim of a connection and the
// request/reply exchange on its transport.
#include "qmgr/client/client.h"

#include <cstring>
#include <map>

namespace {
std::mutex cl_table_lock;
std::map<MQHCONN, std::shared_ptr<ClConn>> cl_table;
MQHCONN cl_next_hconn = 1;  // handles count up from 1 in each process
}  // namespace

void cl_conn_register(const std::shared_ptr<ClConn>& c)
{
    std::lock_guard<std::mutex> lock(cl_table_lock);
    c->hconn = cl_next_hconn++;
    cl_table[c->hconn] = c;
}

void cl_conn_unregister(MQHCONN hconn)
{
    std::lock_guard<std::mutex> lock(cl_table_lock);
    cl_table.erase(hconn);
}

// The state of a connection just claimed: a broken reconnectable connection is reconnected
// first. Returns MQRC_NONE or the reason the call fails with.
static MQLONG cl_claimed_state(ClConn* c)
{
    if (c->closed)
        return MQRC_HCONN_ERROR;
    // A controlled stop with reconnection told this connection to move: it does, now that no
    // call is in flight on the old stream.
    if (!c->broken && c->endNotice.load() && c->endReconnect.load() && c->route.reconnect && !c->reconnectFailed &&
        !c->abandon.load())
        cl_reconnect(c);
    if (c->broken && cl_may_reconnect(c) && !c->abandon.load())
        cl_reconnect(c);
    if (c->reconnectFailed)
        return MQRC_RECONNECT_FAILED;
    // The call that met the end of the stream had the stop's reason; later ones find the
    // connection broken, as IBM's client reports them.
    if (c->broken)
        return MQRC_CONNECTION_BROKEN;
    return MQRC_NONE;
}

void cl_note_ending(ClConn* c, std::span<const uint8_t> payload)
{
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t reconnect = 0, reason = MQRC_CONNECTION_BROKEN;
    wire_get_i32(&r, &reconnect);
    wire_get_i32(&r, &reason);
    if (r.bad)
        reconnect = 1, reason = MQRC_CONNECTION_BROKEN;  // unreadable: as an unexpected end
    else if (reason != MQRC_CONNECTION_QUIESCING && reason != MQRC_Q_MGR_STOPPING)
        reason = MQRC_CONNECTION_BROKEN;  // only a stop's reasons reach the application
    c->endReason = reason;
    c->endReconnect = reconnect != 0;
    c->endNotice = 1;
}

MQLONG cl_broken_reason(const ClConn* c)
{
    if (c->endNotice.load() && !c->endReconnect.load())
        return c->endReason.load();
    return MQRC_CONNECTION_BROKEN;
}

int cl_may_reconnect(const ClConn* c)
{
    if (!c->route.reconnect || c->reconnectFailed || c->closed)
        return 0;
    return !c->endNotice.load() || c->endReconnect.load();
}

// Finds the connection of a handle and checks the thread rule. Returns MQRC_NONE or the reason.
static MQLONG cl_conn_find(MQHCONN hconn, std::shared_ptr<ClConn>* out)
{
    {
        std::lock_guard<std::mutex> lock(cl_table_lock);
        auto it = cl_table.find(hconn);
        if (it == cl_table.end())
            return MQRC_HCONN_ERROR;
        *out = it->second;
    }
    if ((*out)->shareOptions == 0 && (*out)->owner != std::this_thread::get_id())
        return MQRC_HCONN_ERROR;
    return MQRC_NONE;
}

void cl_conn_abandon(MQHCONN hconn)
{
    std::shared_ptr<ClConn> c;
    {
        std::lock_guard<std::mutex> lock(cl_table_lock);
        auto it = cl_table.find(hconn);
        if (it == cl_table.end())
            return;
        c = it->second;
    }
    std::lock_guard<std::mutex> lock(c->rcMu);
    c->abandon = 1;
    c->rcCv.notify_all();
}

MQLONG cl_conn_check(MQHCONN hconn)
{
    std::shared_ptr<ClConn> c;
    return cl_conn_find(hconn, &c);
}

MQLONG cl_call_begin(MQHCONN hconn, ClCall* call, int whileStarted)
{
    MQLONG rc = cl_conn_find(hconn, &call->c);
    if (rc != MQRC_NONE)
        return rc;
    ClConn* c = call->c.get();
    // A started connection belongs to its consumers: others wait for nothing, they are told.
    if (!whileStarted && cl_callbacks_own_connection(c))
        return MQRC_HCONN_ASYNC_ACTIVE;
    if (c->shareOptions == MQCNO_HANDLE_SHARE_NO_BLOCK) {
        call->lock = std::unique_lock<std::mutex>(c->call, std::try_to_lock);
        if (!call->lock.owns_lock())
            return MQRC_CALL_IN_PROGRESS;
    } else {
        c->callWaiters++;
        call->lock = std::unique_lock<std::mutex>(c->call);
        if (--c->callWaiters == 0) {
            std::lock_guard<std::mutex> lock(c->waitMu);
            c->waitCv.notify_all();
        }
    }
    return cl_claimed_state(c);
}

void cl_request(ClConn* c, uint32_t code)
{
    wire_begin(&c->w, code, ++c->seq);
    c->reqClass = CL_REQ_REDRIVE;
    c->reqHasHobj = 0;
}

void cl_request_hobj(ClConn* c, uint32_t code, MQHOBJ hobj)
{
    cl_request(c, code);
    c->reqHobj = hobj;
    c->reqHasHobj = 1;
    wire_put_i32(&c->w, cl_server_hobj(c, hobj));
}

MQHOBJ cl_server_hobj(ClConn* c, MQHOBJ hobj)
{
    if (!c->route.reconnect)
        return hobj;
    auto it = c->opens.find(hobj);
    return it != c->opens.end() ? it->second.server : MQHO_UNUSABLE_HOBJ;
}

MQHOBJ cl_open_record(ClConn* c, const MQOD* od, MQLONG options, const std::vector<MQOR>& ors, MQHOBJ server)
{
    if (!c->route.reconnect)
        return server;
    // The application keeps the queue manager's value unless an older handle holds it.
    MQHOBJ app = server;
    while (c->opens.count(app) != 0)
        app++;
    ClOpenRec& rec = c->opens[app];
    rec.od = *od;
    rec.options = options;
    rec.ors = ors;
    rec.server = server;
    return app;
}

void cl_open_forget(ClConn* c, MQHOBJ hobj)
{
    if (c->route.reconnect)
        c->opens.erase(hobj);
}

// Sends the request once and reads its reply. Returns 0 with the codes, or 1 when the stream
// failed (*sent: the request had been written whole).
static int cl_exchange_once(ClConn* c, WireReader* r, MQLONG* cc, MQLONG* rc, int* sent)
{
    WireHeader h;
    std::span<const uint8_t> payload;
    wire_finish(&c->w);
    int st = c->t.ops->send_frame(&c->t, &c->w);
    *sent = st == WIRE_OK;
    if (st == WIRE_OK)
        st = c->t.ops->recv(&c->t, &h, &payload);
    // The stop notice may come before the reply (the queue manager answers the call after it,
    // or ends the stream).
    while (st == WIRE_OK && h.code == WIRE_ENDING && h.seq == 0) {
        cl_note_ending(c, payload);
        st = c->t.ops->recv(&c->t, &h, &payload);
    }
    int32_t vcc = 0, vrc = 0;
    if (st == WIRE_OK && h.seq == c->seq && h.code == reinterpret_cast<const WireHeader*>(c->w.buf.data())->code) {
        wire_reader_init(r, payload);
        wire_get_i32(r, &vcc);
        wire_get_i32(r, &vrc);
        if (!r->bad) {
            *cc = vcc;
            *rc = vrc;
            return 0;
        }
    }
    return 1;
}

int cl_exchange(ClConn* c, WireReader* r, MQLONG* cc, MQLONG* rc)
{
    for (;;) {
        int sent = 0;
        if (cl_exchange_once(c, r, cc, rc, &sent) == 0)
            return 0;
        c->broken = 1;
        *cc = MQCC_FAILED;
        *rc = cl_broken_reason(c);
        if (!cl_may_reconnect(c) || c->reqClass == CL_REQ_NO_RECONNECT)
            return 1;
        // Reconnecting builds requests of its own (the connect, the reopens) in the same
        // writer: the request in flight and what decides its fate are kept aside meanwhile, or
        // the last reopen would be sent again in its place and its answer taken for this one's.
        WireWriter pending = c->w;
        int reqClass = c->reqClass;
        int reqHasHobj = c->reqHasHobj;
        MQHOBJ reqHobj = c->reqHobj;
        if (cl_reconnect(c) != 0) {
            if (c->reconnectFailed)
                *rc = MQRC_RECONNECT_FAILED;
            return 1;
        }
        std::swap(c->w, pending);
        c->reqClass = reqClass;
        c->reqHasHobj = reqHasHobj;
        c->reqHobj = reqHobj;
        uint32_t seq = ++c->seq;
        memcpy(c->w.buf.data() + 8, &seq, sizeof seq);
        // Reconnected: a request that never reached the queue manager, or one that may safely
        // run twice, is sent again on the new stream with the reopened handle.
        if (sent && c->reqClass == CL_REQ_INTERRUPT) {
            *rc = MQRC_CALL_INTERRUPTED;
            return 1;
        }
        if (sent && c->reqClass == CL_REQ_SYNC) {
            c->uowLost = 0;  // reported here
            *rc = MQRC_BACKED_OUT;
            return 1;
        }
        if (c->reqClass == CL_REQ_BACK) {
            c->uowLost = 0;
            *cc = MQCC_OK, *rc = MQRC_NONE;
            wire_reader_init(r, std::span<const uint8_t>());
            return 0;
        }
        if (c->reqHasHobj) {
            int32_t server = cl_server_hobj(c, c->reqHobj);
            memcpy(c->w.buf.data() + WIRE_HEADER_SIZE, &server, sizeof server);
        }
    }
}

MQLONG cl_claim_any_thread(const std::shared_ptr<ClConn>& c, ClCall* call)
{
    call->c = c;
    call->lock = std::unique_lock<std::mutex>(c->call);
    return cl_claimed_state(c.get());
}

MQLONG cl_claim_after_callers(const std::shared_ptr<ClConn>& c, ClCall* call)
{
    {
        std::unique_lock<std::mutex> lock(c->waitMu);
        c->waitCv.wait(lock, [&] { return c->callWaiters.load() == 0; });
    }
    return cl_claim_any_thread(c, call);
}
