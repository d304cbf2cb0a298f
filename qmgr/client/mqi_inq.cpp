// MQINQ and MQSET: selectors and attribute arrays checked here, answered by the queue manager.
#include "qmgr/client/client.h"

#include <cstring>

// Checks the array arguments shared by MQINQ and MQSET. Returns MQRC_NONE or the reason.
// Arrays larger than any call can use are no error (an application may pass a generous
// buffer); only the part a call can use travels (cl_attr_counts).
static MQLONG cl_check_attr_args(MQLONG SelectorCount, PMQLONG pSelectors, MQLONG IntAttrCount, PMQLONG pIntAttrs,
                                 MQLONG CharAttrLength, PMQCHAR pCharAttrs)
{
    if (SelectorCount < 0 || SelectorCount > static_cast<MQLONG>(WIRE_MAX_SELECTORS))
        return MQRC_SELECTOR_COUNT_ERROR;
    if (SelectorCount > 0 && pSelectors == nullptr)
        return MQRC_SELECTOR_ERROR;
    if (IntAttrCount < 0)
        return MQRC_INT_ATTR_COUNT_ERROR;
    if (IntAttrCount > 0 && pIntAttrs == nullptr)
        return MQRC_INT_ATTRS_ARRAY_ERROR;
    if (CharAttrLength < 0)
        return MQRC_CHAR_ATTR_LENGTH_ERROR;
    if (CharAttrLength > 0 && pCharAttrs == nullptr)
        return MQRC_CHAR_ATTRS_ERROR;
    return MQRC_NONE;
}

// The integer count and character length that travel: at most one integer per selector and
// at most the character bytes the queue manager answers with.
static void cl_attr_counts(MQLONG* intCount, MQLONG* charLength)
{
    if (*intCount > static_cast<MQLONG>(WIRE_MAX_SELECTORS))
        *intCount = static_cast<MQLONG>(WIRE_MAX_SELECTORS);
    if (*charLength > static_cast<MQLONG>(WIRE_MAX_CHAR_ATTRS))
        *charLength = static_cast<MQLONG>(WIRE_MAX_CHAR_ATTRS);
}

CL_EXPORT void MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors, MQLONG IntAttrCount,
                     PMQLONG pIntAttrs, MQLONG CharAttrLength, PMQCHAR pCharAttrs, PMQLONG pCompCode,
                     PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc == MQRC_NONE)
        rc = cl_check_attr_args(SelectorCount, pSelectors, IntAttrCount, pIntAttrs, CharAttrLength, pCharAttrs);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    cl_attr_counts(&IntAttrCount, &CharAttrLength);
    ClConn* c = call.c.get();
    cl_request_hobj(c, WIRE_INQ, Hobj);
    wire_put_block(&c->w, pSelectors, static_cast<size_t>(SelectorCount) * sizeof(MQLONG));
    wire_put_i32(&c->w, IntAttrCount);
    wire_put_i32(&c->w, CharAttrLength);
    WireReader r;
    MQLONG cc;
    if (cl_exchange(c, &r, &cc, &rc) != 0)
        return cl_set(pCompCode, pReason, cc, rc);
    std::span<const uint8_t> ints, chars;
    wire_get_block(&r, &ints, static_cast<size_t>(IntAttrCount) * sizeof(MQLONG));
    wire_get_block(&r, &chars, static_cast<size_t>(CharAttrLength));
    if (!r.bad && cc != MQCC_FAILED) {
        if (!ints.empty())
            memcpy(pIntAttrs, ints.data(), ints.size());
        if (!chars.empty())
            memcpy(pCharAttrs, chars.data(), chars.size());
    }
    cl_set(pCompCode, pReason, cc, rc);
}

CL_EXPORT void MQSET(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors, MQLONG IntAttrCount,
                     PMQLONG pIntAttrs, MQLONG CharAttrLength, PMQCHAR pCharAttrs, PMQLONG pCompCode,
                     PMQLONG pReason)
{
    ClCall call;
    MQLONG rc = cl_call_begin(Hconn, &call);
    if (rc == MQRC_NONE)
        rc = cl_check_attr_args(SelectorCount, pSelectors, IntAttrCount, pIntAttrs, CharAttrLength, pCharAttrs);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    cl_attr_counts(&IntAttrCount, &CharAttrLength);
    ClConn* c = call.c.get();
    cl_request_hobj(c, WIRE_SET, Hobj);
    wire_put_block(&c->w, pSelectors, static_cast<size_t>(SelectorCount) * sizeof(MQLONG));
    wire_put_block(&c->w, pIntAttrs, static_cast<size_t>(IntAttrCount) * sizeof(MQLONG));
    wire_put_block(&c->w, pCharAttrs, static_cast<size_t>(CharAttrLength));
    WireReader r;
    MQLONG cc;
    cl_exchange(c, &r, &cc, &rc);
    cl_set(pCompCode, pReason, cc, rc);
}
