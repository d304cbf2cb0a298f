// The one table from request code to handler, and the reply helpers every handler uses.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/requests.h"

#include <cstring>

struct QsHandlerRow {
    uint32_t code;
    int (*handler)(QsSession* s, WireReader* r);
    int needsConn;  // 1: only after a successful WIRE_CONN
    int localOnly;  // 1: administrative, only on the owner's Unix socket (never over TCP)
};

static const QsHandlerRow QS_HANDLERS[] = {
    {WIRE_CONN, qs_handle_conn, 0, 0},     {WIRE_DISC, qs_handle_disc, 1, 0},
    {WIRE_OPEN, qs_handle_open, 1, 0},     {WIRE_CLOSE, qs_handle_close, 1, 0},
    {WIRE_PUT, qs_handle_put, 1, 0},       {WIRE_PUT1, qs_handle_put1, 1, 0},
    {WIRE_GET, qs_handle_get, 1, 0},       {WIRE_INQ, qs_handle_inq, 1, 0},
    {WIRE_SET, qs_handle_set, 1, 0},       {WIRE_CMIT, qs_handle_cmit, 1, 0},
    {WIRE_BACK, qs_handle_back, 1, 0},     {WIRE_EVENTS, qs_handle_events, 0, 0},
    {WIRE_CTL_PING, qs_handle_ping, 0, 1}, {WIRE_CTL_MQSC, qs_handle_mqsc, 0, 1},
    {WIRE_MCA_BIND, qs_handle_mca_bind, 0, 0},
    {WIRE_MCA_REQUEST, qs_handle_mca_request, 0, 0},
    {WIRE_CTL_CMDSERV, qs_handle_cmdserver, 0, 1},
    {WIRE_PUT_ASYNC, qs_handle_put_async, 1, 0}, {WIRE_PUT1_ASYNC, qs_handle_put1_async, 1, 0},
    {WIRE_STAT, qs_handle_stat, 1, 0},   {WIRE_IDS, qs_handle_ids, 1, 0},
    {WIRE_GET_AHEAD, qs_handle_get_ahead, 1, 0},
    {0, nullptr, 0, 0},
};

int qs_dispatch(QsSession* s, uint32_t code, WireReader* r)
{
    for (const QsHandlerRow* row = QS_HANDLERS; row->handler != nullptr; row++) {
        if (row->code != code)
            continue;
        if (s->isEventChannel)
            return QS_PROTOCOL_ERROR;  // an event channel carries no requests
        if (row->localOnly && s->tcp) {
            // Administration needs the owner's own socket: a TCP client is not trusted with it.
            qs_log("session %lld: administrative request refused from client %s", static_cast<long long>(s->id),
                   s->peerAddress.c_str());
            return QS_REFUSED;
        }
        if (row->needsConn && s->conn == nullptr && s->tcp) {
            // A client that has not connected may only connect or attach an event channel.
            qs_log("session %lld: %s request before a connect from client %s", static_cast<long long>(s->id),
                   wire_code_name(code), s->peerAddress.c_str());
            return QS_REFUSED;
        }
        int noReply = code == WIRE_PUT_ASYNC || code == WIRE_PUT1_ASYNC;
        if (row->needsConn && s->conn == nullptr) {
            if (noReply)
                return QS_PROTOCOL_ERROR;  // nothing may answer it: a client out of step
            qs_reply_codes(s, MQCC_FAILED, MQRC_HCONN_ERROR);
            return QS_CONTINUE;
        }
        try {
            return row->handler(s, r);
        } catch (const std::bad_alloc&) {
            if (noReply) {
                qs_async_record(s, MQCC_FAILED, MQRC_STORAGE_NOT_AVAILABLE, nullptr);
                return QS_NO_REPLY;
            }
            // The reply built so far is dropped: start it again with the failure alone.
            uint32_t seq = 0;
            memcpy(&seq, s->out.buf.data() + 8, 4);
            wire_begin(&s->out, code, seq);
            qs_reply_codes(s, MQCC_FAILED, MQRC_STORAGE_NOT_AVAILABLE);
            return QS_CONTINUE;
        }
    }
    return QS_PROTOCOL_ERROR;
}

void qs_reply_codes(QsSession* s, MQLONG cc, MQLONG rc)
{
    wire_put_i32(&s->out, cc);
    wire_put_i32(&s->out, rc);
}
