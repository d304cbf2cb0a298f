// MQGET: the data is copied from the reply frame straight into the application's buffer;
// properties of the message go into the application's message handle. A read-ahead handle's
// get is served from the messages sent ahead when one fits it, and otherwise asks for more
// with the message it gets.
#include "qmgr/client/client.h"
#include "qmgr/wire/props_codec.h"

#include <cstring>

// Runs one get on a connection the caller has already claimed, since it changes c->w, c->reqClass,
// c->broken and c->uowActive without taking a lock. Arguments are checked first, then a read-ahead
// handle may answer locally; otherwise one request and reply go over the connection, and the
// application's structures are written only after the whole reply has parsed.
void cl_get_claimed(ClConn* c, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts, MQLONG BufferLength,
                    PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = MQRC_NONE;
    PMQMD md = static_cast<PMQMD>(pMsgDesc);
    PMQGMO gmo = static_cast<PMQGMO>(pGetMsgOpts);
    size_t mdLen = 0, gmoLen = 0;
    rc = cl_check_struc(md, CL_MD, &mdLen);
    if (rc == MQRC_NONE)
        rc = cl_check_struc(gmo, CL_GMO, &gmoLen);
    if (rc == MQRC_NONE && BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    if (rc == MQRC_NONE && pBuffer == nullptr && BufferLength > 0)
        rc = MQRC_BUFFER_ERROR;
    if (rc == MQRC_NONE && pDataLength == nullptr)
        rc = MQRC_DATA_LENGTH_ERROR;
    // Full-size copies start from the defaults, so fields beyond the caller's shorter structure
    // version hold default values when they are sent.
    MQMD fullMd = {MQMD_DEFAULT};
    MQGMO fullGmo = {MQGMO_DEFAULT};
    if (rc == MQRC_NONE) {
        memcpy(&fullMd, md, mdLen);
        memcpy(&fullGmo, gmo, gmoLen);
    }
    // After a failed check fullGmo still holds its defaults, whose version is below 4, so this
    // gives MQHM_NONE.
    MQHMSG hmsg = fullGmo.Version >= MQGMO_VERSION_4 ? fullGmo.MsgHandle : MQHM_NONE;
    if (rc == MQRC_NONE && hmsg != MQHM_NONE && !cl_msgh_valid(hmsg))
        rc = MQRC_HMSG_ERROR;
    if (rc == MQRC_NONE && c->route.reconnect && (fullGmo.Options & MQGMO_LOGICAL_ORDER))
        rc = MQRC_RECONNECT_INCOMPATIBLE;
    ClHandle* ahead = rc == MQRC_NONE ? cl_ahead_handle(c, Hobj) : nullptr;
    int aheadMode = 0;
    if (ahead != nullptr)
        rc = cl_ahead_check(ahead, &fullMd, &fullGmo, hmsg != MQHM_NONE, &aheadMode);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    if (aheadMode) {
        MQLONG cc = MQCC_OK;
        // A true result ends the call with no exchange, whether cc reports success or failure.
        if (cl_ahead_take(ahead, md, mdLen, gmo, gmoLen, &fullMd, &fullGmo, BufferLength, pBuffer, pDataLength, hmsg,
                          &cc, &rc))
            return cl_set(pCompCode, pReason, cc, rc);
    }
    int syncpoint = (fullGmo.Options & (MQGMO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT)) != 0;
    cl_request_hobj(c, aheadMode ? WIRE_GET_AHEAD : WIRE_GET, Hobj);
    if (syncpoint)
        c->reqClass = CL_REQ_SYNC;
    wire_put_block(&c->w, &fullMd, sizeof fullMd);
    wire_put_block(&c->w, &fullGmo, sizeof fullGmo);
    wire_put_i32(&c->w, BufferLength);
    wire_put_i32(&c->w, hmsg != MQHM_NONE);
    if (aheadMode) {
        int32_t longest = CL_AHEAD_MSG_LENGTH;
        // The channel maximum lowers the limit only when it is positive and smaller; zero leaves
        // CL_AHEAD_MSG_LENGTH in force.
        if (c->maxMsgLength > 0 && c->maxMsgLength < longest)
            longest = c->maxMsgLength;
        wire_put_i32(&c->w, CL_AHEAD_MSGS);
        wire_put_i32(&c->w, longest);
    }
    WireReader r;
    MQLONG cc;
    if (cl_exchange(c, &r, &cc, &rc) != 0)
        return cl_set(pCompCode, pReason, cc, rc);
    MQMD replyMd;
    MQGMO replyGmo;
    int32_t dataLength = 0;
    std::span<const uint8_t> data;
    wire_get_struct(&r, &replyMd, sizeof replyMd);
    wire_get_struct(&r, &replyGmo, sizeof replyGmo);
    wire_get_i32(&r, &dataLength);
    wire_get_block(&r, &data, static_cast<size_t>(BufferLength));
    WireProps props;
    wire_get_props(&r, &props);
    // The messages sent ahead follow the properties in the same reply, so they can be read only
    // after them.
    if (aheadMode && !r.bad && cl_ahead_store(ahead, &r) != 0)
        r.bad = 1;
    // A reply that does not parse leaves the stream unusable, so the connection is marked broken
    // and the caller's buffers stay untouched.
    if (r.bad) {
        c->broken = 1;
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
    }
    // Only mdLen bytes go back, because the caller's older structure may be shorter than MQMD
    // here.
    memcpy(md, &replyMd, mdLen);
    // Puts the caller's own handle back, so the copy below cannot replace it with the reply's
    // value.
    if (gmoLen >= MQGMO_LENGTH_4)
        replyGmo.MsgHandle = hmsg;
    memcpy(gmo, &replyGmo, gmoLen);
    // With a BufferLength of 0, pBuffer may be null.
    if (!data.empty())
        memcpy(pBuffer, data.data(), data.size());
    *pDataLength = dataLength;
    if (hmsg != MQHM_NONE && cc != MQCC_FAILED)
        cl_msgh_set_props(hmsg, std::move(props));
    // A warning still counts as a get under syncpoint; the option decides, not the message's
    // persistence.
    if (syncpoint && cc != MQCC_FAILED)
        c->uowActive = 1;
    cl_set(pCompCode, pReason, cc, rc);
}

CL_EXPORT void MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts, MQLONG BufferLength,
                     PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    // Holds the claim on the connection until return, covering cl_get_claimed as well.
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    // Over a client channel the buffer may not exceed the channel's negotiated maximum, as IBM's
    // client requires (a consumer of MQCB is not bound by it, so this is MQGET's check alone).
    if (call.c->maxMsgLength > 0 && BufferLength > call.c->maxMsgLength)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_DATA_LENGTH_ERROR);
    cl_get_claimed(call.c.get(), Hobj, pMsgDesc, pGetMsgOpts, BufferLength, pBuffer, pDataLength, pCompCode, pReason);
}
