// MQOPEN and MQCLOSE, with the object and response records of distribution lists.
#include "qmgr/client/client.h"

#include <cstring>

// The address of an array given by a pointer field or an offset from the structure's start.
static const void* cl_rec_array(const void* base, const void* ptr, MQLONG offset)
{
    if (ptr != nullptr)
        return ptr;
    if (offset > 0)
        return static_cast<const char*>(base) + offset;
    return nullptr;
}

// Prepares the object descriptor of an open or put1: the full MQOD (declared bytes over the
// defaults, pointers cleared) and the object records. *respOut receives where the response
// records go (null when none). Returns MQRC_NONE or the reason.
MQLONG cl_prepare_od(PMQOD od, MQOD* full, size_t* odLen, std::vector<MQOR>* ors, MQRR** respOut)
{
    MQLONG rc = cl_check_struc(od, CL_OD, odLen);
    if (rc != MQRC_NONE)
        return rc;
    MQOD defaults = {MQOD_DEFAULT};
    *full = defaults;
    memcpy(full, od, *odLen);
    *respOut = nullptr;
    if (full->Version >= MQOD_VERSION_2 && full->RecsPresent != 0) {
        if (full->RecsPresent < 0 || static_cast<uint32_t>(full->RecsPresent) > WIRE_MAX_RECORDS)
            return MQRC_RECS_PRESENT_ERROR;
        const MQOR* orp = static_cast<const MQOR*>(cl_rec_array(od, full->ObjectRecPtr, full->ObjectRecOffset));
        if (orp == nullptr)
            return MQRC_OBJECT_RECORDS_ERROR;
        ors->assign(orp, orp + full->RecsPresent);
        *respOut = static_cast<MQRR*>(
            const_cast<void*>(cl_rec_array(od, full->ResponseRecPtr, full->ResponseRecOffset)));
    }
    full->ObjectRecPtr = nullptr;
    full->ResponseRecPtr = nullptr;
    if (full->Version >= MQOD_VERSION_4) {
        full->ObjectString.VSPtr = nullptr;
        full->SelectionString.VSPtr = nullptr;
        full->ResObjectString.VSPtr = nullptr;
    }
    return MQRC_NONE;
}

// Copies an MQOD of a reply back into the application's descriptor: only its declared
// bytes, and with the application's own pointer fields kept.
void cl_return_od(PMQOD od, size_t odLen, const MQOD* reply)
{
    MQOD out = *reply;
    if (odLen >= MQOD_LENGTH_2) {
        out.ObjectRecPtr = od->ObjectRecPtr;
        out.ResponseRecPtr = od->ResponseRecPtr;
    }
    if (odLen >= MQOD_LENGTH_4) {
        out.ObjectString.VSPtr = od->ObjectString.VSPtr;
        out.SelectionString.VSPtr = od->SelectionString.VSPtr;
        out.ResObjectString.VSPtr = od->ResObjectString.VSPtr;
    }
    memcpy(od, &out, odLen);
}

// Copies response records of a reply into the application's array (at most count).
void cl_return_rrs(WireReader* r, MQRR* resp, MQLONG count)
{
    std::span<const uint8_t> b;
    if (wire_get_block(r, &b, static_cast<size_t>(WIRE_MAX_RECORDS) * sizeof(MQRR)) != 0 || resp == nullptr)
        return;
    size_t n = b.size() / sizeof(MQRR);
    if (n > static_cast<size_t>(count))
        n = static_cast<size_t>(count);
    memcpy(resp, b.data(), n * sizeof(MQRR));
}

CL_EXPORT void MQOPEN(MQHCONN Hconn, PMQVOID pObjDesc, MQLONG Options, PMQHOBJ pHobj, PMQLONG pCompCode,
                      PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    PMQOD od = static_cast<PMQOD>(pObjDesc);
    MQOD full;
    size_t odLen = 0;
    std::vector<MQOR> ors;
    MQRR* resp = nullptr;
    rc = cl_prepare_od(od, &full, &odLen, &ors, &resp);
    if (rc == MQRC_NONE && pHobj == nullptr)
        rc = MQRC_HOBJ_ERROR;
    // Publish/subscribe is not there: a topic cannot be opened.
    if (rc == MQRC_NONE && full.ObjectType == MQOT_TOPIC)
        rc = MQRC_FUNCTION_NOT_SUPPORTED;
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    cl_request(c, WIRE_OPEN);
    wire_put_block(&c->w, &full, sizeof full);
    wire_put_i32(&c->w, Options);
    wire_put_block(&c->w, ors.data(), ors.size() * sizeof(MQOR));
    WireReader r;
    MQLONG cc;
    if (cl_exchange(c, &r, &cc, &rc) != 0)
        return cl_set(pCompCode, pReason, cc, rc);
    int32_t hobj = MQHO_UNUSABLE_HOBJ;
    MQOD reply;
    wire_get_i32(&r, &hobj);
    if (wire_get_struct(&r, &reply, sizeof reply) == 0)
        cl_return_od(od, odLen, &reply);
    cl_return_rrs(&r, resp, static_cast<MQLONG>(ors.size()));
    int32_t defPutResponse = MQPRT_SYNC_RESPONSE, readAhead = 0;
    wire_get_i32(&r, &defPutResponse);
    wire_get_i32(&r, &readAhead);
    if (cc != MQCC_FAILED) {
        hobj = cl_open_record(c, &full, Options, ors, hobj);
        // A reconnectable connection puts and gets synchronously: nothing in flight or held
        // ahead has to survive a reconnection.
        ClHandle h;
        if (!c->route.reconnect && !r.bad) {
            h.defPutResponse = defPutResponse;
            h.readAhead = readAhead == 1;
        }
        c->handles[hobj] = std::move(h);
    }
    *pHobj = cc == MQCC_FAILED ? MQHO_UNUSABLE_HOBJ : hobj;
    cl_set(pCompCode, pReason, cc, rc);
}

CL_EXPORT void MQCLOSE(MQHCONN Hconn, PMQHOBJ pHobj, MQLONG Options, PMQLONG pCompCode, PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc == MQRC_NONE && pHobj == nullptr)
        rc = MQRC_HOBJ_ERROR;
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    ClConn* c = call.c.get();
    // Messages sent ahead and not yet got stop a quiescing close; any other close loses them
    // (they are non-persistent).
    ClHandle* ahead = cl_ahead_handle(c, *pHobj);
    if (ahead != nullptr && !ahead->ahead.empty() && (Options & MQCO_QUIESCE))
        return cl_set(pCompCode, pReason, MQCC_WARNING, MQRC_READ_AHEAD_MSGS);
    cl_request_hobj(c, WIRE_CLOSE, *pHobj);
    wire_put_i32(&c->w, Options);
    WireReader r;
    MQLONG cc;
    if (cl_exchange(c, &r, &cc, &rc) == 0 && cc != MQCC_FAILED) {
        cl_open_forget(c, *pHobj);
        c->handles.erase(*pHobj);
        *pHobj = MQHO_UNUSABLE_HOBJ;
    }
    cl_set(pCompCode, pReason, cc, rc);
}
