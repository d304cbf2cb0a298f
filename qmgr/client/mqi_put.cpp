// MQPUT and MQPUT1: descriptor and options checked and sent in full, the message handle's
// properties beside the data, the put-message and response records of distribution lists.
// An asynchronous put (MQPMO_ASYNC_RESPONSE, or MQPMO_RESPONSE_AS_Q_DEF on a queue with
// DEFPRESP(ASYNC)) is sent without waiting for its answer: the library gives the message its
// MsgId (and CorrelId when asked) from identifiers the queue manager reserved for it, and the
// outcome is counted by the queue manager for MQSTAT. Later calls on the connection travel
// behind it on the same stream, so a commit or back out includes every put sent before it.
#include "qmgr/client/client.h"
#include "qmgr/wire/props_codec.h"

#include <cstring>

// Size of one packed put-message record for these fields.
static size_t cl_pmr_size(MQLONG fields)
{
    static const struct {
        MQLONG flag;
        size_t size;
    } PMR_FIELDS[] = {{MQPMRF_MSG_ID, 24}, {MQPMRF_CORREL_ID, 24}, {MQPMRF_GROUP_ID, 24},
                      {MQPMRF_FEEDBACK, 4}, {MQPMRF_ACCOUNTING_TOKEN, 32}, {0, 0}};
    size_t n = 0;
    for (int i = 0; PMR_FIELDS[i].flag != 0; i++)
        if (fields & PMR_FIELDS[i].flag)
            n += PMR_FIELDS[i].size;
    return n;
}

// Everything a put sends, prepared from the application's arguments.
struct ClPut {
    PMQMD md = nullptr;
    PMQPMO pmo = nullptr;
    size_t mdLen = 0, pmoLen = 0;
    MQMD fullMd = {MQMD_DEFAULT};
    MQPMO fullPmo = {MQPMO_DEFAULT};
    WireProps props;
    uint8_t* packedRecs = nullptr;   // the application's put-message records
    size_t packedLen = 0;
    MQRR* resp = nullptr;            // the application's response records
    MQLONG recs = 0;
};

static const void* cl_put_array(const void* base, const void* ptr, MQLONG offset)
{
    if (ptr != nullptr)
        return ptr;
    return offset > 0 ? static_cast<const char*>(base) + offset : nullptr;
}

// Checks and prepares a put. Returns MQRC_NONE or the reason.
static MQLONG cl_prepare_put(PMQVOID pMsgDesc, PMQVOID pPutMsgOpts, MQLONG BufferLength, PMQVOID pBuffer, ClPut* p)
{
    p->md = static_cast<PMQMD>(pMsgDesc);
    p->pmo = static_cast<PMQPMO>(pPutMsgOpts);
    MQLONG rc = cl_check_struc(p->md, CL_MD, &p->mdLen);
    if (rc == MQRC_NONE)
        rc = cl_check_struc(p->pmo, CL_PMO, &p->pmoLen);
    if (rc != MQRC_NONE)
        return rc;
    if (BufferLength < 0)
        return MQRC_BUFFER_LENGTH_ERROR;
    if (pBuffer == nullptr && BufferLength > 0)
        return MQRC_BUFFER_ERROR;
    memcpy(&p->fullMd, p->md, p->mdLen);
    memcpy(&p->fullPmo, p->pmo, p->pmoLen);
    MQPMO* f = &p->fullPmo;
    if (f->Version >= MQPMO_VERSION_3 && f->OriginalMsgHandle != MQHM_NONE) {
        if (cl_msgh_get_props(f->OriginalMsgHandle, &p->props) != MQRC_NONE)
            return MQRC_HMSG_ERROR;
    }
    if (f->Version >= MQPMO_VERSION_3 && f->NewMsgHandle != MQHM_NONE && !cl_msgh_valid(f->NewMsgHandle))
        return MQRC_HMSG_ERROR;
    if (f->Version >= MQPMO_VERSION_2 && f->RecsPresent != 0) {
        if (f->RecsPresent < 0 || static_cast<uint32_t>(f->RecsPresent) > WIRE_MAX_RECORDS)
            return MQRC_RECS_PRESENT_ERROR;
        p->recs = f->RecsPresent;
        size_t stride = cl_pmr_size(f->PutMsgRecFields);
        if (stride > 0) {
            p->packedRecs = static_cast<uint8_t*>(
                const_cast<void*>(cl_put_array(p->pmo, f->PutMsgRecPtr, f->PutMsgRecOffset)));
            if (p->packedRecs == nullptr)
                return MQRC_PUT_MSG_RECORDS_ERROR;
            p->packedLen = stride * static_cast<size_t>(f->RecsPresent);
        }
        p->resp = static_cast<MQRR*>(const_cast<void*>(cl_put_array(p->pmo, f->ResponseRecPtr, f->ResponseRecOffset)));
    }
    f->PutMsgRecPtr = nullptr;
    f->ResponseRecPtr = nullptr;
    return MQRC_NONE;
}

// How a put in flight ends when the connection is re-established under it: under syncpoint
// its unit of work is lost; a persistent message outside syncpoint may or may not be on the
// queue (interrupted); a non-persistent one is put again.
static int cl_put_class(const ClPut* p)
{
    if (p->fullPmo.Options & MQPMO_SYNCPOINT)
        return CL_REQ_SYNC;
    if (p->fullMd.Persistence == MQPER_PERSISTENT)
        return CL_REQ_INTERRUPT;
    return CL_REQ_REDRIVE;
}

// Appends the put items from the MQMD on.
static void cl_put_items(ClConn* c, ClPut* p, MQLONG BufferLength, PMQVOID pBuffer)
{
    wire_put_block(&c->w, &p->fullMd, sizeof p->fullMd);
    wire_put_block(&c->w, &p->fullPmo, sizeof p->fullPmo);
    // The data goes from the application's buffer to the stream: it is not copied into the frame.
    wire_put_block_ref(&c->w, pBuffer, static_cast<size_t>(BufferLength));
    wire_put_props(&c->w, &p->props);
    wire_put_block(&c->w, p->packedRecs, p->packedLen);
    wire_put_i32(&c->w, p->resp != nullptr ? p->recs : 0);
}

// The reason a message too large for any queue manager fails with: larger than a channel can
// carry (client bindings) or than the queue manager accepts (local bindings).
static MQLONG cl_too_big(const ClConn* c)
{
    return c->route.client ? MQRC_MSG_TOO_BIG_FOR_CHANNEL : MQRC_MSG_TOO_BIG_FOR_Q_MGR;
}

// Checks the size of a put before and after its request is built: over a client channel the
// data may not exceed the channel's negotiated maximum; the data, and the whole request with
// its properties, must fit in one frame. Returns MQRC_NONE or the reason.
static MQLONG cl_put_fits(const ClConn* c, MQLONG BufferLength)
{
    if (c->maxMsgLength > 0 && BufferLength > c->maxMsgLength)
        return MQRC_DATA_LENGTH_ERROR;
    if (static_cast<uint32_t>(BufferLength) > WIRE_MAX_DATA)
        return cl_too_big(c);
    if (wire_frame_size(&c->w) > WIRE_HEADER_SIZE + static_cast<size_t>(WIRE_MAX_PAYLOAD))
        return cl_too_big(c);
    return MQRC_NONE;
}

// Copies the reply's MQMD, MQPMO and records back into the application's structures.
static void cl_put_return(WireReader* r, ClPut* p)
{
    MQMD md;
    MQPMO pmo;
    if (wire_get_struct(r, &md, sizeof md) == 0)
        memcpy(p->md, &md, p->mdLen);
    if (wire_get_struct(r, &pmo, sizeof pmo) == 0) {
        // The application's own pointers and handles stay as they were.
        pmo.PutMsgRecPtr = p->pmo->Version >= MQPMO_VERSION_2 ? p->pmo->PutMsgRecPtr : nullptr;
        pmo.ResponseRecPtr = p->pmo->Version >= MQPMO_VERSION_2 ? p->pmo->ResponseRecPtr : nullptr;
        if (p->pmo->Version >= MQPMO_VERSION_3) {
            pmo.OriginalMsgHandle = p->pmo->OriginalMsgHandle;
            pmo.NewMsgHandle = p->pmo->NewMsgHandle;
        }
        memcpy(p->pmo, &pmo, p->pmoLen);
    }
    std::span<const uint8_t> packed;
    if (wire_get_block(r, &packed, static_cast<size_t>(WIRE_MAX_RECORDS) * 108) == 0 && p->packedRecs != nullptr &&
        packed.size() == p->packedLen)
        memcpy(p->packedRecs, packed.data(), packed.size());
    cl_return_rrs(r, p->resp, p->recs);
}

// Whether a put goes asynchronously, defPutResponse being its queue's DEFPRESP (MQPUT1 passes
// MQPRT_SYNC_RESPONSE: the library does not know its queue's, so MQPMO_RESPONSE_AS_Q_DEF is
// synchronous there). Puts that must return output
// only the queue manager knows stay synchronous: distribution lists and logical order; so do
// reconnectable connections, and conflicting options (the queue manager reports them).
static int cl_put_async(const ClConn* c, const ClPut* p, MQLONG defPutResponse)
{
    MQLONG o = p->fullPmo.Options;
    if (o & MQPMO_SYNC_RESPONSE)
        return 0;
    if (!(o & MQPMO_ASYNC_RESPONSE) && defPutResponse != MQPRT_ASYNC_RESPONSE)
        return 0;
    if (c->route.reconnect || p->recs != 0 || p->resp != nullptr || (o & MQPMO_LOGICAL_ORDER))
        return 0;
    if (p->fullPmo.Version >= MQPMO_VERSION_3 && p->fullPmo.NewMsgHandle != MQHM_NONE)
        return 0;
    return 1;
}

// Takes one message identifier from the connection's reserved block, reserving another block
// when it is used up. Returns 0, or 1 when the connection failed (*cc/*rc say how).
static int cl_next_id(ClConn* c, MQBYTE24 id, MQLONG* cc, MQLONG* rc)
{
    if (c->idNext == c->idEnd) {
        cl_request(c, WIRE_IDS);
        const int32_t block = 65536;
        wire_put_i32(&c->w, block);
        WireReader r;
        if (cl_exchange(c, &r, cc, rc) != 0)
            return 1;
        std::span<const uint8_t> prefix;
        int64_t first = 0;
        wire_get_block(&r, &prefix, sizeof c->idPrefix);
        wire_get_i64(&r, &first);
        if (r.bad || prefix.size() != sizeof c->idPrefix || *cc == MQCC_FAILED) {
            if (*cc != MQCC_FAILED)
                *cc = MQCC_FAILED, *rc = MQRC_CONNECTION_BROKEN;
            return 1;
        }
        memcpy(c->idPrefix, prefix.data(), sizeof c->idPrefix);
        c->idNext = static_cast<uint64_t>(first);
        c->idEnd = c->idNext + block;
    }
    memcpy(id, c->idPrefix, sizeof c->idPrefix);
    uint64_t v = c->idNext++;
    memcpy(id + 16, &v, sizeof v);
    return 0;
}

// Gives an asynchronous put the identifiers the queue manager would have generated, so that
// the application gets them back at once. Returns 0, or 1 with *cc/*rc on a failure.
static int cl_async_ids(ClConn* c, ClPut* p, MQLONG* cc, MQLONG* rc)
{
    static const MQBYTE none[24] = {};
    MQLONG* o = &p->fullPmo.Options;
    if ((*o & MQPMO_NEW_MSG_ID) || memcmp(p->fullMd.MsgId, none, 24) == 0) {
        if (cl_next_id(c, p->fullMd.MsgId, cc, rc) != 0)
            return 1;
        *o &= ~MQPMO_NEW_MSG_ID;
    }
    if (*o & MQPMO_NEW_CORREL_ID) {
        if (cl_next_id(c, p->fullMd.CorrelId, cc, rc) != 0)
            return 1;
        *o &= ~MQPMO_NEW_CORREL_ID;
    }
    return 0;
}

// Sends the asynchronous put built in c->w and returns what IBM MQ returns for one: the
// identifiers in the descriptor, success (the outcome comes with MQSTAT).
static void cl_async_send(ClConn* c, ClPut* p, PMQLONG pCompCode, PMQLONG pReason)
{
    std::span<const uint8_t> frame = wire_finish(&c->w);
    if (c->t.ops->send(&c->t, frame) != WIRE_OK) {
        c->broken = 1;
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
    }
    memcpy(p->md->MsgId, p->fullMd.MsgId, sizeof p->md->MsgId);
    memcpy(p->md->CorrelId, p->fullMd.CorrelId, sizeof p->md->CorrelId);
    if (p->fullPmo.Options & MQPMO_SYNCPOINT)
        c->uowActive = 1;
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts, MQLONG BufferLength,
                     PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClPut p;
    rc = cl_prepare_put(pMsgDesc, pPutMsgOpts, BufferLength, pBuffer, &p);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    if (c->route.reconnect && (p.fullPmo.Options & MQPMO_LOGICAL_ORDER))
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_RECONNECT_INCOMPATIBLE);
    // A handle the library does not know goes synchronously, so that MQRC_HOBJ_ERROR comes back
    // at once.
    auto known = c->handles.find(Hobj);
    int async = known != c->handles.end() && cl_put_async(c, &p, known->second.defPutResponse);
    MQLONG cc = MQCC_OK;
    if (async && cl_async_ids(c, &p, &cc, &rc) != 0)
        return cl_set(pCompCode, pReason, cc, rc);
    cl_request_hobj(c, async ? WIRE_PUT_ASYNC : WIRE_PUT, Hobj);
    if ((rc = cl_put_fits(c, BufferLength)) != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    c->reqClass = cl_put_class(&p);
    cl_put_items(c, &p, BufferLength, pBuffer);
    if ((rc = cl_put_fits(c, BufferLength)) != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    if (async)
        return cl_async_send(c, &p, pCompCode, pReason);
    WireReader r;
    if (cl_exchange(c, &r, &cc, &rc) == 0)
        cl_put_return(&r, &p);
    if (cc != MQCC_FAILED && (p.fullPmo.Options & MQPMO_SYNCPOINT))
        c->uowActive = 1;
    cl_set(pCompCode, pReason, cc, rc);
}

CL_EXPORT void MQPUT1(MQHCONN Hconn, PMQVOID pObjDesc, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts, MQLONG BufferLength,
                      PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    PMQOD od = static_cast<PMQOD>(pObjDesc);
    MQOD fullOd;
    size_t odLen = 0;
    std::vector<MQOR> ors;
    MQRR* odResp = nullptr;
    rc = cl_prepare_od(od, &fullOd, &odLen, &ors, &odResp);
    ClPut p;
    if (rc == MQRC_NONE)
        rc = cl_prepare_put(pMsgDesc, pPutMsgOpts, BufferLength, pBuffer, &p);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    int async = ors.empty() && odResp == nullptr && cl_put_async(c, &p, MQPRT_SYNC_RESPONSE);
    MQLONG cc = MQCC_OK;
    if (async && cl_async_ids(c, &p, &cc, &rc) != 0)
        return cl_set(pCompCode, pReason, cc, rc);
    cl_request(c, async ? WIRE_PUT1_ASYNC : WIRE_PUT1);
    if ((rc = cl_put_fits(c, BufferLength)) != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    c->reqClass = cl_put_class(&p);
    wire_put_block(&c->w, &fullOd, sizeof fullOd);
    wire_put_block(&c->w, ors.data(), ors.size() * sizeof(MQOR));
    cl_put_items(c, &p, BufferLength, pBuffer);
    if ((rc = cl_put_fits(c, BufferLength)) != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    if (async)
        return cl_async_send(c, &p, pCompCode, pReason);
    WireReader r;
    if (cl_exchange(c, &r, &cc, &rc) == 0) {
        MQOD reply;
        if (wire_get_struct(&r, &reply, sizeof reply) == 0)
            cl_return_od(od, odLen, &reply);
        if (p.resp == nullptr && odResp != nullptr) {
            p.resp = odResp;
            p.recs = static_cast<MQLONG>(ors.size());
        }
        cl_put_return(&r, &p);
    }
    if (cc != MQCC_FAILED && (p.fullPmo.Options & MQPMO_SYNCPOINT))
        c->uowActive = 1;
    cl_set(pCompCode, pReason, cc, rc);
}
