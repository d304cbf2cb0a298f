// What the request layer learns about an open handle to serve asynchronous puts and
// read-ahead without asking the engine on every call: the queue's put-response and read-ahead
// defaults, the names an asynchronous failure is reported against, and blocks of message
// identifiers that a client gives out itself.
#include "qmgr/engine/engine_internal.h"
#include "qmgr/engine/objects.h"

#include <cstring>

// The first definition on the way that carries the attribute: the queue as named in the open
// (an alias or remote queue has its own), then the queue it resolved to. Returns 0 and sets
// *value, or 1 when neither has it.
static int handle_queue_attr(QeConn* conn, const QeHandle* h, MQLONG selector, MQLONG* value)
{
    QeManager* mgr = conn->mgr;
    if (h->objQMgr.empty() || h->objQMgr == mgr->name)
        if (qmobj_get_int(mgr->store, MQOT_Q, h->objName, selector, value) == 0) return 0;
    if (!h->dest.resolvedQ.empty() && (h->dest.resolvedQMgr.empty() || h->dest.resolvedQMgr == mgr->name))
        if (qmobj_get_int(mgr->store, MQOT_Q, h->dest.resolvedQ, selector, value) == 0) return 0;
    return 1;
}

void qe_handle_defaults(QeConn* conn, MQHOBJ hobj, MQLONG* defPutResponse, MQLONG* readAhead)
{
    *defPutResponse = MQPRT_SYNC_RESPONSE;
    *readAhead = 0;
    QeHandle* h = qe_handle(conn, hobj);
    if (h == nullptr || h->objType != MQOT_Q || h->isList) return;
    MQLONG v = 0;
    if ((h->options & MQOO_OUTPUT) && handle_queue_attr(conn, h, MQIA_DEF_PUT_RESPONSE_TYPE, &v) == 0 &&
        v == MQPRT_ASYNC_RESPONSE)
        *defPutResponse = MQPRT_ASYNC_RESPONSE;
    if (!(h->options & (MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE))) return;
    if (h->options & MQOO_NO_READ_AHEAD) return;
    MQLONG def = MQREADA_NO;
    if (handle_queue_attr(conn, h, MQIA_DEF_READ_AHEAD, &def) != 0) def = MQREADA_NO;
    // MQOO_READ_AHEAD asks for it wherever the queue does not forbid it; the queue's default
    // decides otherwise.
    if (h->options & MQOO_READ_AHEAD)
        *readAhead = def != MQREADA_DISABLED;
    else
        *readAhead = def == MQREADA_YES;
    h->readAhead = *readAhead;
}

int qe_handle_names(QeConn* conn, MQHOBJ hobj, QeHandleNames* out)
{
    QeHandle* h = qe_handle(conn, hobj);
    if (h == nullptr) return 1;
    out->objType = h->objType;
    out->objName = h->objName;
    out->objQMgr = h->objQMgr;
    out->resolvedName = h->dest.resolvedQ;
    out->resolvedQMgr = h->dest.resolvedQMgr;
    out->openOptions = h->options;
    return 0;
}

void qe_reserve_ids(QeManager* mgr, uint32_t count, uint8_t prefix[16], uint64_t* first)
{
    memcpy(prefix, "AMQ ", 4);
    qe_fix(reinterpret_cast<char*>(prefix) + 4, 12, mgr->name);
    *first = mgr->idBase + mgr->idCounter.fetch_add(count, std::memory_order_relaxed);
}
