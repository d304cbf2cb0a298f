// Read-ahead: the queue manager sends non-persistent messages to a handle opened with
// MQOO_READ_AHEAD (or MQOO_READ_AHEAD_AS_Q_DEF on a queue with DEFREADA(YES)) ahead of its
// gets, and the gets take them here without a round trip. Which MQGET options may be used
// and which must stay as the first get had them follow IBM MQ's client.
#include "qmgr/client/client.h"
#include "qmgr/wire/props_codec.h"

#include <cstring>

// Options a read-ahead handle's get may not use at all.
static const MQLONG AHEAD_FORBIDDEN = MQGMO_SET_SIGNAL | MQGMO_SYNCPOINT | MQGMO_MARK_SKIP_BACKOUT |
                                      MQGMO_MSG_UNDER_CURSOR | MQGMO_LOCK | MQGMO_UNLOCK;
// Options that may change from get to get; every other one must stay as the first get had it.
static const MQLONG AHEAD_FREE = MQGMO_WAIT | MQGMO_NO_WAIT | MQGMO_FAIL_IF_QUIESCING | MQGMO_BROWSE_FIRST |
                                 MQGMO_BROWSE_NEXT | MQGMO_BROWSE_MSG_UNDER_CURSOR;
static const MQLONG AHEAD_BROWSE = MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT | MQGMO_BROWSE_MSG_UNDER_CURSOR;
// Under these fixed options nothing is sent ahead: the whole message, group or segments are
// put together by the queue manager.
static const MQLONG AHEAD_NEVER = MQGMO_LOGICAL_ORDER | MQGMO_COMPLETE_MSG | MQGMO_ALL_MSGS_AVAILABLE |
                                  MQGMO_ALL_SEGMENTS_AVAILABLE;

ClHandle* cl_ahead_handle(ClConn* c, MQHOBJ hobj)
{
    auto it = c->handles.find(hobj);
    if (it == c->handles.end() || !it->second.readAhead)
        return nullptr;
    return &it->second;
}

static MQLONG match_options(const MQGMO* gmo)
{
    return gmo->Version >= MQGMO_VERSION_2 ? gmo->MatchOptions : (MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID);
}

MQLONG cl_ahead_check(ClHandle* h, const MQMD* md, const MQGMO* gmo, int haveHandle, int* mode)
{
    *mode = 0;
    MQLONG o = gmo->Options;
    if (o & AHEAD_FORBIDDEN)
        return MQRC_OPTIONS_ERROR;
    if (o & AHEAD_BROWSE)
        return MQRC_NONE;  // browsing does not take the messages sent ahead
    MQLONG fixedOptions = o & ~AHEAD_FREE;
    MQLONG match = match_options(gmo);
    if (!h->fixed) {
        h->fixed = 1;
        h->fixedOptions = fixedOptions;
        h->fixedMatch = match;
        h->fixedEncoding = md->Encoding;
        h->fixedCcsid = md->CodedCharSetId;
        h->fixedHandle = haveHandle;
    } else if (h->fixedOptions != fixedOptions || h->fixedMatch != match || h->fixedEncoding != md->Encoding ||
               h->fixedCcsid != md->CodedCharSetId || h->fixedHandle != haveHandle) {
        return MQRC_OPTIONS_CHANGED;
    }
    if ((fixedOptions & AHEAD_NEVER) || (match & ~(MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID)))
        return MQRC_NONE;
    *mode = 1;
    return MQRC_NONE;
}

static int id_wanted(const MQBYTE* want, const MQBYTE* have)
{
    static const MQBYTE none[24] = {};
    return memcmp(want, none, 24) == 0 || memcmp(want, have, 24) == 0;
}

int cl_ahead_take(ClHandle* h, PMQMD md, size_t mdLen, PMQGMO gmo, size_t gmoLen, const MQMD* fullMd,
                  const MQGMO* fullGmo, MQLONG bufferLength, PMQVOID pBuffer, PMQLONG pDataLength, MQHMSG hmsg,
                  MQLONG* cc, MQLONG* rc)
{
    MQLONG match = match_options(fullGmo);
    auto it = h->ahead.begin();
    for (; it != h->ahead.end(); ++it) {
        if ((match & MQMO_MATCH_MSG_ID) && !id_wanted(fullMd->MsgId, it->md.MsgId))
            continue;
        if ((match & MQMO_MATCH_CORREL_ID) && !id_wanted(fullMd->CorrelId, it->md.CorrelId))
            continue;
        break;
    }
    if (it == h->ahead.end())
        return 0;
    ClAheadMsg& m = *it;
    size_t full = m.data.size();
    size_t give = full;
    int keep = 0;
    *cc = m.cc;
    *rc = m.rc;
    if (full > static_cast<size_t>(bufferLength)) {
        give = static_cast<size_t>(bufferLength);
        *cc = MQCC_WARNING;
        if (fullGmo->Options & MQGMO_ACCEPT_TRUNCATED_MSG) {
            *rc = MQRC_TRUNCATED_MSG_ACCEPTED;
        } else {
            *rc = MQRC_TRUNCATED_MSG_FAILED;
            keep = 1;  // stays for a get with a larger buffer
        }
    }
    MQGMO out = m.gmo;
    out.ReturnedLength = static_cast<MQLONG>(give);
    out.MsgHandle = hmsg;
    memcpy(md, &m.md, mdLen);
    memcpy(gmo, &out, gmoLen);
    if (give > 0)
        memcpy(pBuffer, m.data.data(), give);
    *pDataLength = m.dataLength;
    if (keep)
        return 1;
    if (hmsg != MQHM_NONE)
        cl_msgh_set_props(hmsg, std::move(m.props));
    h->ahead.erase(it);
    return 1;
}

int cl_ahead_store(ClHandle* h, WireReader* r)
{
    int32_t n = 0;
    if (wire_get_i32(r, &n) != 0 || n < 0 || static_cast<uint32_t>(n) > WIRE_MAX_AHEAD_MSGS)
        return 1;
    for (int32_t i = 0; i < n; i++) {
        ClAheadMsg m;
        int32_t cc = 0, rc = 0, len = 0;
        std::span<const uint8_t> data;
        wire_get_i32(r, &cc);
        wire_get_i32(r, &rc);
        wire_get_struct(r, &m.md, sizeof m.md);
        wire_get_struct(r, &m.gmo, sizeof m.gmo);
        wire_get_i32(r, &len);
        wire_get_block(r, &data, WIRE_MAX_AHEAD_BYTES);
        wire_get_props(r, &m.props);
        // A message is sent ahead only whole.
        if (r->bad || len < 0 || static_cast<size_t>(len) != data.size())
            return 1;
        m.cc = cc;
        m.rc = rc;
        m.dataLength = len;
        m.data.assign(data.begin(), data.end());
        h->ahead.push_back(std::move(m));
    }
    return 0;
}
