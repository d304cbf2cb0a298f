// The connection-handle table of the process, the per-call claim of a connection and the
// request/reply exchange on its transport.
#include "qmgr/client/client.h"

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

MQLONG cl_conn_check(MQHCONN hconn)
{
    std::shared_ptr<ClConn> c;
    return cl_conn_find(hconn, &c);
}

MQLONG cl_call_begin(MQHCONN hconn, ClCall* call)
{
    MQLONG rc = cl_conn_find(hconn, &call->c);
    if (rc != MQRC_NONE)
        return rc;
    ClConn* c = call->c.get();
    if (c->shareOptions == MQCNO_HANDLE_SHARE_NO_BLOCK) {
        call->lock = std::unique_lock<std::mutex>(c->call, std::try_to_lock);
        if (!call->lock.owns_lock())
            return MQRC_CALL_IN_PROGRESS;
    } else {
        call->lock = std::unique_lock<std::mutex>(c->call);
    }
    if (c->closed)
        return MQRC_HCONN_ERROR;
    if (c->broken)
        return MQRC_CONNECTION_BROKEN;
    return MQRC_NONE;
}

void cl_request(ClConn* c, uint32_t code) { wire_begin(&c->w, code, ++c->seq); }

int cl_exchange(ClConn* c, WireReader* r, MQLONG* cc, MQLONG* rc)
{
    WireHeader h;
    std::span<const uint8_t> payload;
    int st = c->t.ops->send(&c->t, wire_finish(&c->w));
    if (st == WIRE_OK)
        st = c->t.ops->recv(&c->t, &h, &payload);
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
    c->broken = 1;
    *cc = MQCC_FAILED;
    *rc = MQRC_CONNECTION_BROKEN;
    return 1;
}

MQLONG cl_claim_any_thread(const std::shared_ptr<ClConn>& c, ClCall* call)
{
    call->c = c;
    call->lock = std::unique_lock<std::mutex>(c->call);
    if (c->closed)
        return MQRC_HCONN_ERROR;
    if (c->broken)
        return MQRC_CONNECTION_BROKEN;
    return MQRC_NONE;
}
