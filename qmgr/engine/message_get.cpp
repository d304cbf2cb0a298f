// MQGET: browse cursors, match options, logical order and complete groups and messages, wait,
// syncpoint, truncation, the MQMDE in front of the data of a version-1 descriptor, and the
// delivery of properties in a message handle or as an MQRFH2.
#include "qmgr/engine/engine_internal.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>

static const MQLONG MQGMO_KNOWN =
    MQGMO_WAIT | MQGMO_SYNCPOINT | MQGMO_NO_SYNCPOINT | MQGMO_SET_SIGNAL | MQGMO_BROWSE_FIRST |
    MQGMO_BROWSE_NEXT | MQGMO_ACCEPT_TRUNCATED_MSG | MQGMO_MARK_SKIP_BACKOUT |
    MQGMO_MSG_UNDER_CURSOR | MQGMO_LOCK | MQGMO_UNLOCK | MQGMO_BROWSE_MSG_UNDER_CURSOR |
    MQGMO_SYNCPOINT_IF_PERSISTENT | MQGMO_FAIL_IF_QUIESCING | MQGMO_CONVERT |
    MQGMO_LOGICAL_ORDER | MQGMO_COMPLETE_MSG | MQGMO_ALL_MSGS_AVAILABLE |
    MQGMO_ALL_SEGMENTS_AVAILABLE | MQGMO_MARK_BROWSE_HANDLE | MQGMO_MARK_BROWSE_CO_OP |
    MQGMO_UNMARK_BROWSE_CO_OP | MQGMO_UNMARK_BROWSE_HANDLE | MQGMO_UNMARKED_BROWSE_MSG |
    MQGMO_PROPERTIES_FORCE_MQRFH2 | MQGMO_NO_PROPERTIES | MQGMO_PROPERTIES_IN_HANDLE |
    MQGMO_PROPERTIES_COMPATIBILITY;
static const MQLONG MQGMO_BROWSES =
    MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT | MQGMO_BROWSE_MSG_UNDER_CURSOR;
static const MQLONG MQGMO_PROPS = MQGMO_PROPERTIES_FORCE_MQRFH2 | MQGMO_NO_PROPERTIES |
                                  MQGMO_PROPERTIES_IN_HANDLE | MQGMO_PROPERTIES_COMPATIBILITY;
static const MQLONG MQMO_KNOWN = MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID | MQMO_MATCH_GROUP_ID |
                                 MQMO_MATCH_MSG_SEQ_NUMBER | MQMO_MATCH_OFFSET |
                                 MQMO_MATCH_MSG_TOKEN;

static int count_bits(MQLONG v)
{
    return __builtin_popcount((unsigned)v);
}

// Checks the get-message options. Returns MQRC_NONE or a reason.
static MQLONG check_gmo(const MQGMO* gmo)
{
    MQLONG o = gmo->Options;
    if (o & ~MQGMO_KNOWN) return MQRC_OPTIONS_ERROR;
    if (count_bits(o & (MQGMO_BROWSES | MQGMO_MSG_UNDER_CURSOR)) > 1) return MQRC_OPTIONS_ERROR;
    if (count_bits(o & (MQGMO_SYNCPOINT | MQGMO_NO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT)) > 1)
        return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_SYNCPOINT) && (o & (MQGMO_BROWSES | MQGMO_LOCK | MQGMO_UNLOCK)))
        return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_SYNCPOINT_IF_PERSISTENT) &&
        (o & (MQGMO_BROWSES | MQGMO_COMPLETE_MSG | MQGMO_UNLOCK)))
        return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_MARK_SKIP_BACKOUT) && !(o & MQGMO_SYNCPOINT)) return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_WAIT) && (o & MQGMO_SET_SIGNAL)) return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_LOCK) && !(o & MQGMO_BROWSES)) return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_UNLOCK) && (o & ~MQGMO_UNLOCK)) return MQRC_OPTIONS_ERROR;
    if (count_bits(o & MQGMO_PROPS) > 1) return MQRC_OPTIONS_ERROR;
    if ((o & MQGMO_WAIT) && gmo->WaitInterval < 0 && gmo->WaitInterval != MQWI_UNLIMITED)
        return MQRC_WAIT_INTERVAL_ERROR;
    if (gmo->Version >= MQGMO_VERSION_2 && (gmo->MatchOptions & ~MQMO_KNOWN))
        return MQRC_MATCH_OPTIONS_ERROR;
    return MQRC_NONE;
}

// What the application asked to match, taken once from md and gmo.
struct QeMatch {
    int msgId = 0, correlId = 0, groupId = 0, seq = 0, offset = 0, token = 0;
    MQMD md;
    MQBYTE16 tok;
};

static void make_match(const MQMD* md, const MQGMO* gmo, QeMatch* m)
{
    MQLONG mo = gmo->Version >= MQGMO_VERSION_2 ? gmo->MatchOptions
                                                : (MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID);
    m->md = *md;
    m->msgId = (mo & MQMO_MATCH_MSG_ID) && !qe_id_none(md->MsgId, 24);
    m->correlId = (mo & MQMO_MATCH_CORREL_ID) && !qe_id_none(md->CorrelId, 24);
    if (md->Version >= MQMD_VERSION_2) {
        m->groupId = (mo & MQMO_MATCH_GROUP_ID) && !qe_id_none(md->GroupId, 24);
        m->seq = (mo & MQMO_MATCH_MSG_SEQ_NUMBER) != 0;
        m->offset = (mo & MQMO_MATCH_OFFSET) != 0;
    }
    if (gmo->Version >= MQGMO_VERSION_3 && (mo & MQMO_MATCH_MSG_TOKEN) &&
        !qe_id_none(gmo->MsgToken, 16)) {
        m->token = 1;
        memcpy(m->tok, gmo->MsgToken, 16);
    }
}

// The 16-byte token of a message: its arrival number and the manager's identifier base.
static void msg_token(QeManager* mgr, const QeMsg* msg, MQBYTE16 tok)
{
    memcpy(tok, &msg->seq, 8);
    memcpy(tok + 8, &mgr->idBase, 8);
}

static int matches(QeManager* mgr, const QeMatch& mt, const QeMsg* m)
{
    if (mt.msgId && memcmp(m->md.MsgId, mt.md.MsgId, 24) != 0) return 0;
    if (mt.correlId && memcmp(m->md.CorrelId, mt.md.CorrelId, 24) != 0) return 0;
    if (mt.groupId && memcmp(m->md.GroupId, mt.md.GroupId, 24) != 0) return 0;
    if (mt.seq && m->md.MsgSeqNumber != mt.md.MsgSeqNumber) return 0;
    if (mt.offset && m->md.Offset != mt.md.Offset) return 0;
    if (mt.token) {
        MQBYTE16 t;
        msg_token(mgr, m, t);
        if (memcmp(t, mt.tok, 16) != 0) return 0;
    }
    return 1;
}

static const MQLONG GROUPED = MQMF_MSG_IN_GROUP | MQMF_LAST_MSG_IN_GROUP;
static const MQLONG SEGMENTED = MQMF_SEGMENT | MQMF_LAST_SEGMENT;

static int visible(const QeMsg* m, int64_t now)
{
    return m->state == QE_MSG_VISIBLE && (!m->expireAtMs || m->expireAtMs > now);
}

// Collects the segments of the logical message (group, seq) in offset order, contiguous from
// 0 to the last segment. Returns 1 when it is complete.
static int collect_segments(QeQueue* q, const MQBYTE* gid, MQLONG seq, int64_t now,
                            std::vector<QeMsg*>* segs)
{
    std::vector<QeMsg*> all;
    for (QeMsg* m = qe_msg_first(q); m; m = qe_msg_next(q, m)) {
        if (visible(m, now) && (m->md.MsgFlags & SEGMENTED) && m->md.MsgSeqNumber == seq &&
            memcmp(m->md.GroupId, gid, 24) == 0)
            all.push_back(m);
    }
    segs->clear();
    MQLONG next = 0;
    for (;;) {
        QeMsg* found = nullptr;
        for (QeMsg* m : all)
            if (m->md.Offset == next) found = m;
        if (!found) return 0;
        segs->push_back(found);
        if (found->md.MsgFlags & MQMF_LAST_SEGMENT) return 1;
        next += (MQLONG)qe_msg_len(found);
        if (qe_msg_len(found) == 0) return 0;  // a non-last empty segment cannot advance
    }
}

// Returns 1 when every logical message 1..N of group gid is on the queue (N carries
// MQMF_LAST_MSG_IN_GROUP).
static int group_complete(QeQueue* q, const MQBYTE* gid, int64_t now)
{
    MQLONG last = 0;
    std::vector<MQLONG> seqs;
    for (QeMsg* m = qe_msg_first(q); m; m = qe_msg_next(q, m)) {
        if (!visible(m, now) || memcmp(m->md.GroupId, gid, 24) != 0) continue;
        if (m->md.MsgFlags & SEGMENTED && m->md.Offset != 0) continue;
        if (m->md.MsgFlags & MQMF_LAST_MSG_IN_GROUP) last = m->md.MsgSeqNumber;
        seqs.push_back(m->md.MsgSeqNumber);
    }
    if (last == 0) return 0;
    for (MQLONG s = 1; s <= last; s++)
        if (std::find(seqs.begin(), seqs.end(), s) == seqs.end()) return 0;
    return 1;
}

// Returns 1 when m may be returned next from the logical-order position p.
static int logical_ok(const QeLogicalPos* p, const QeMsg* m)
{
    const MQMD& d = m->md;
    if (p->groupOpen || p->segOpen) {
        if (memcmp(d.GroupId, p->groupId, 24) != 0) return 0;
        if (p->segOpen) return d.MsgSeqNumber == p->seq && d.Offset == p->nextOffset;
        return d.MsgSeqNumber == p->seq + 1 && d.Offset == 0;
    }
    if (!(d.MsgFlags & (GROUPED | SEGMENTED))) return 1;
    return d.MsgSeqNumber == 1 && d.Offset == 0;
}

// Everything the search needs to know about one call.
struct QeGetCall {
    QeHandle* h;
    MQLONG o;
    QeMatch mt;
    int logical;
    QeLogicalPos* pos;  // the handle's browse or get position (logical order)
};

// Returns 1 when m is the message the call returns, if no earlier one is (q->mu held); *segs
// as for find_candidate. A visible message that has expired is discarded when met (its
// deletion from the store appended to *expired).
static int candidate_ok(QeManager* mgr, QeQueue* q, const QeGetCall& c, QeMsg* m, int64_t now,
                        std::vector<QeMsg*>* segs, std::vector<QeStoreOp>* expired)
{
    if (m->state != QE_MSG_VISIBLE) return 0;
    if (m->expireAtMs && m->expireAtMs <= now) {
        qe_msg_expire(mgr, q, m, expired);
        return 0;
    }
    if (!matches(mgr, c.mt, m)) return 0;
    if (c.logical && !logical_ok(c.pos, m)) return 0;
    MQLONG f = m->md.MsgFlags;
    // A group is judged when its retrieval starts; inside it the rest is already known.
    int insideGroup = c.logical && c.pos->groupOpen;
    if ((c.o & MQGMO_ALL_MSGS_AVAILABLE) && (f & GROUPED) && !insideGroup &&
        !group_complete(q, m->md.GroupId, now))
        return 0;
    if ((c.o & (MQGMO_COMPLETE_MSG | MQGMO_ALL_SEGMENTS_AVAILABLE)) && (f & SEGMENTED)) {
        if (c.o & MQGMO_COMPLETE_MSG && m->md.Offset != 0) return 0;
        if (!collect_segments(q, m->md.GroupId, m->md.MsgSeqNumber, now, segs)) {
            segs->clear();  // an incomplete message's pieces are not the next candidate's
            return 0;
        }
        if (!(c.o & MQGMO_COMPLETE_MSG)) segs->clear();
    }
    return 1;
}

// Finds the message the call returns (q->mu held). *segs receives the segments of a complete
// logical message when MQGMO_COMPLETE_MSG joins them. Returns the message or null.
static QeMsg* find_candidate(QeManager* mgr, QeQueue* q, const QeGetCall& c, int64_t now,
                             std::vector<QeMsg*>* segs, MQLONG* reason, std::vector<QeStoreOp>* expired)
{
    *reason = MQRC_NO_MSG_AVAILABLE;
    segs->clear();
    if (c.o & (MQGMO_MSG_UNDER_CURSOR | MQGMO_BROWSE_MSG_UNDER_CURSOR)) {
        *reason = MQRC_NO_MSG_UNDER_CURSOR;
        QeMsg* m = c.h->cursor;
        if (!m || m->gone || m->state != QE_MSG_VISIBLE) return nullptr;
        if (!visible(m, now)) {
            qe_msg_expire(mgr, q, m, expired);
            return nullptr;
        }
        return m;
    }
    // Where the scan starts: behind the message *from (perhaps a tombstone) when it is set.
    QeMsg* from = nullptr;
    if ((c.o & MQGMO_BROWSE_NEXT) && c.h->cursor) {
        // In logical order the next piece of an open group or message can be anywhere; after
        // a complete one the scan goes on behind where that one began.
        if (!(c.logical && (c.pos->groupOpen || c.pos->segOpen)))
            from = c.logical && c.pos->start ? c.pos->start : c.h->cursor;
    }
    int hasAfter = from != nullptr;
    uint64_t after = from ? from->key : 0;
    // A get that matches on an identifier looks only at the messages that carry it, in queue
    // order, instead of walking the whole queue.
    if (c.mt.msgId || c.mt.correlId || c.mt.groupId) {
        const QeIdIndex* index = qe_msg_index(q, c.mt.msgId ? 0 : c.mt.correlId ? 1 : 2);
        const MQBYTE* id = c.mt.msgId ? c.mt.md.MsgId : c.mt.correlId ? c.mt.md.CorrelId : c.mt.md.GroupId;
        QeId k;
        memcpy(k.b, id, sizeof k.b);
        auto range = index->equal_range(k);
        std::vector<QeMsg*> found;
        for (auto it = range.first; it != range.second; ++it)
            if (!hasAfter || it->second->key > after) found.push_back(it->second);
        std::sort(found.begin(), found.end(), [](const QeMsg* a, const QeMsg* b) { return a->key < b->key; });
        // candidate_ok may discard an expired one (out of the index): found stays valid, as
        // each is looked at once and only the one looked at can go.
        for (QeMsg* m : found)
            if (candidate_ok(mgr, q, c, m, now, segs, expired)) return m;
        return nullptr;
    }
    for (QeMsg *m = from ? qe_msg_next(q, from) : qe_msg_first(q), *next; m; m = next) {
        next = qe_msg_next(q, m);
        if (candidate_ok(mgr, q, c, m, now, segs, expired)) return m;
    }
    return nullptr;
}

// How the properties of a message reach the application.
enum QePropsTo { QE_PROPS_DROP, QE_PROPS_HANDLE, QE_PROPS_RFH2 };

static int has_compat_props(const WireProps& props)
{
    static const char* const PREFIXES[] = {"mcd.", "jms.", "usr.", "mqext.", nullptr};
    for (const WireProp& p : props) {
        std::string full = qe_prop_full_name(p.name);
        for (const char* const* x = PREFIXES; *x; x++)
            if (full.compare(0, strlen(*x), *x) == 0) return 1;
    }
    return 0;
}

static QePropsTo props_destination(MQLONG o, MQLONG propctl, int haveHandle, const WireProps& props)
{
    if (props.empty()) return QE_PROPS_DROP;
    if (o & MQGMO_NO_PROPERTIES) return QE_PROPS_DROP;
    if (o & MQGMO_PROPERTIES_FORCE_MQRFH2) return QE_PROPS_RFH2;
    if (o & MQGMO_PROPERTIES_IN_HANDLE) return haveHandle ? QE_PROPS_HANDLE : QE_PROPS_RFH2;
    if (o & MQGMO_PROPERTIES_COMPATIBILITY)
        return haveHandle ? QE_PROPS_HANDLE
                          : (has_compat_props(props) ? QE_PROPS_RFH2 : QE_PROPS_DROP);
    if (propctl == MQPROP_FORCE_MQRFH2) return QE_PROPS_RFH2;
    if (haveHandle) return QE_PROPS_HANDLE;
    if (propctl == MQPROP_NONE) return QE_PROPS_DROP;
    if (propctl == MQPROP_ALL) return QE_PROPS_RFH2;
    return has_compat_props(props) ? QE_PROPS_RFH2 : QE_PROPS_DROP;
}

// Builds the bytes and descriptor the application receives for msg (joined segments when
// segs is not empty). Fills *outMd (full version-2 form) and *bytes.
static void compose(const QeMsg* msg, const std::vector<QeMsg*>& segs, int mdVersion,
                    QePropsTo propsTo, int64_t now, MQMD* outMd, std::vector<uint8_t>* bytes,
                    const std::vector<uint8_t>** direct)
{
    *outMd = msg->md;
    if (msg->expireAtMs) {
        int64_t left = (msg->expireAtMs - now) / 100;
        outMd->Expiry = left < 1 ? 1 : (MQLONG)left;
    }
    size_t joinedLen = 0;
    if (!segs.empty()) {
        for (const QeMsg* s : segs) joinedLen += s->data.size();
        outMd->MsgFlags &= ~SEGMENTED;
        outMd->Offset = 0;
    }
    int mde = mdVersion < MQMD_VERSION_2 && qe_md_v2_nondefault(outMd);
    int rfh = propsTo == QE_PROPS_RFH2;
    *direct = nullptr;
    if (!mde && !rfh && segs.empty()) {
        *direct = &msg->data;  // no copy needed: the caller copies from the message
        return;
    }
    bytes->clear();
    MQMD inner = *outMd;
    std::vector<uint8_t> rfhBytes;
    if (rfh) {
        qe_build_rfh2(&inner, msg->props, &rfhBytes);
        memcpy(inner.Format, MQFMT_RF_HEADER_2, 8);
        inner.Encoding = MQENC_NATIVE;
    }
    if (mde) {
        bytes->resize(sizeof(MQMDE));
        qe_build_mde(&inner, bytes->data());
        memcpy(outMd->Format, MQFMT_MD_EXTENSION, 8);
        outMd->Encoding = MQENC_NATIVE;
    } else if (rfh) {
        memcpy(outMd->Format, MQFMT_RF_HEADER_2, 8);
        outMd->Encoding = MQENC_NATIVE;
    }
    bytes->insert(bytes->end(), rfhBytes.begin(), rfhBytes.end());
    if (segs.empty()) {
        bytes->insert(bytes->end(), msg->data.begin(), msg->data.end());
    } else {
        bytes->reserve(bytes->size() + joinedLen);
        for (const QeMsg* s : segs) bytes->insert(bytes->end(), s->data.begin(), s->data.end());
    }
}

static void update_logical(QeLogicalPos* p, const MQMD& d, size_t len, int joined)
{
    MQLONG f = d.MsgFlags;
    memcpy(p->groupId, d.GroupId, 24);
    p->seq = d.MsgSeqNumber;
    p->segOpen = !joined && (f & MQMF_SEGMENT) && !(f & MQMF_LAST_SEGMENT);
    p->nextOffset = p->segOpen ? d.Offset + (MQLONG)len : 0;
    p->groupOpen = (f & MQMF_MSG_IN_GROUP) && !(f & MQMF_LAST_MSG_IN_GROUP);
}

// MQGMO_CONVERT: the data in the Encoding and CodedCharSetId the application's descriptor
// asks for. Chooses what the application receives (*use: the converted data, or the data as
// it is when conversion failed or made it too long for a buffer it fitted before) and
// updates *outMd to describe it. Returns the conversion's warning, or MQRC_NONE.
static MQLONG convert_for(QeManager* mgr, const MQMD* appMd, const std::vector<uint8_t>& data, MQMD* outMd,
                          MQLONG bufferLength, MQLONG o, std::vector<uint8_t>* converted,
                          const std::vector<uint8_t>** use)
{
    MQLONG tCcsid = appMd->CodedCharSetId == MQCCSI_Q_MGR ? (MQLONG)mgr->qmCcsid : appMd->CodedCharSetId;
    MQLONG tEnc = appMd->Encoding;
    MQLONG enc = outMd->Encoding, ccsid = outMd->CodedCharSetId;
    MQLONG r = qe_convert(data, *outMd, tEnc, tCcsid, converted, &enc, &ccsid);
    if (converted->size() > (size_t)bufferLength && data.size() <= (size_t)bufferLength &&
        !(o & MQGMO_ACCEPT_TRUNCATED_MSG))
        return MQRC_CONVERTED_MSG_TOO_BIG;  // taken, but as it was
    outMd->Encoding = enc;
    outMd->CodedCharSetId = ccsid;
    *use = converted;
    return r;
}

// Checks a get against its handle and options before the queue is looked at. Returns
// MQRC_NONE or the reason the call fails with.
static MQLONG get_check(QeConn* conn, QeHandle* h, const MQGMO* gmo, MQLONG bufferLength,
                        const WireProps* propsOut)
{
    QeManager* mgr = conn->mgr;
    if (!h) return MQRC_HOBJ_ERROR;
    if (mgr->stopping) return MQRC_Q_MGR_STOPPING;
    MQLONG o = gmo->Options;
    if (mgr->quiescing && (o & MQGMO_FAIL_IF_QUIESCING)) return MQRC_Q_MGR_QUIESCING;
    MQLONG r = check_gmo(gmo);
    if (r != MQRC_NONE) return r;
    int browse = (o & MQGMO_BROWSES) != 0;
    if (h->objType != MQOT_Q || h->isList || !h->dest.q)
        return browse ? MQRC_NOT_OPEN_FOR_BROWSE : MQRC_NOT_OPEN_FOR_INPUT;
    if (browse && !(h->options & MQOO_BROWSE)) return MQRC_NOT_OPEN_FOR_BROWSE;
    if (!browse && !h->inputMode) return MQRC_NOT_OPEN_FOR_INPUT;
    if ((o & MQGMO_MSG_UNDER_CURSOR) && !(h->options & MQOO_BROWSE)) return MQRC_NOT_OPEN_FOR_BROWSE;
    if (bufferLength < 0) return MQRC_BUFFER_LENGTH_ERROR;
    if ((o & MQGMO_PROPERTIES_IN_HANDLE) && !propsOut) return MQRC_HMSG_ERROR;
    // A browse scan goes on in the order it was started in (physical or logical).
    if (browse) {
        int logicalBrowse = (o & MQGMO_LOGICAL_ORDER) != 0;
        if ((o & MQGMO_BROWSE_NEXT) && h->browseLogical >= 0 && h->browseLogical != logicalBrowse)
            return MQRC_INCONSISTENT_BROWSE;
        if (o & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT)) h->browseLogical = logicalBrowse;
    }
    return MQRC_NONE;
}

// What one get looks for: the search (c), the match options as the application gave them
// (asked), and whether they must agree with the next piece of an open group or message.
struct QeGetSearch {
    QeGetCall c;
    QeMatch asked;
    int mustAgree = 0;
};

// Takes what one get looks for from its descriptor and options (q->mu held: MQGMO_BROWSE_FIRST
// lets go of the cursor).
static void get_search(QeQueue* q, QeHandle* h, const MQMD* md, const MQGMO* gmo, QeGetSearch* s)
{
    MQLONG o = gmo->Options;
    QeGetCall& c = s->c;
    c.h = h;
    c.o = o;
    make_match(md, gmo, &c.mt);
    c.logical = (o & MQGMO_LOGICAL_ORDER) && md->Version >= MQMD_VERSION_2 &&
                !(o & (MQGMO_MSG_UNDER_CURSOR | MQGMO_BROWSE_MSG_UNDER_CURSOR));
    c.pos = (o & MQGMO_BROWSES) ? &h->browsePos : &h->getPos;
    if (o & MQGMO_BROWSE_FIRST) {
        qe_msg_point(q, &c.pos->start, nullptr);
        *c.pos = QeLogicalPos();
    }
    // Inside a group or logical message only its next piece can come: the match options do
    // not choose, they must agree with that piece (checked once it is found). Outside, they
    // choose among the first pieces.
    s->asked = c.mt;
    s->mustAgree = c.logical && (c.pos->groupOpen || c.pos->segOpen);
    if (s->mustAgree) c.mt.msgId = c.mt.correlId = c.mt.groupId = c.mt.seq = c.mt.offset = c.mt.token = 0;
    if (o & MQGMO_BROWSE_FIRST) qe_msg_point(q, &h->cursor, nullptr);
}

// One look at the queue (q->mu held). Returns MQRC_NONE with *msg set when a message is there,
// MQRC_MATCH_OPTIONS_ERROR when the next piece does not agree with the match options, else
// the reason no message was found (no message available, none under the cursor).
static MQLONG look_once(QeManager* mgr, QeQueue* q, const QeGetSearch& s, int64_t now,
                        std::vector<QeMsg*>* segs, QeMsg** msg, std::vector<QeStoreOp>* expired)
{
    MQLONG r = MQRC_NONE;
    *msg = find_candidate(mgr, q, s.c, now, segs, &r, expired);
    if (!*msg && r == MQRC_NO_MSG_AVAILABLE && q->expiring > 0 && now - q->lastSweepMs >= 1000) {
        // Nothing to take: expired messages the search did not meet go now (at most once a
        // second, so that gets that keep finding nothing do not keep walking the queue).
        q->lastSweepMs = now;
        qe_queue_expire(mgr, q, now, expired);
    }
    if (*msg && s.mustAgree && !matches(mgr, s.asked, *msg)) return MQRC_MATCH_OPTIONS_ERROR;
    return *msg ? MQRC_NONE : r;
}

// A get through an alias is also inhibited by the alias's own GET attribute.
static int alias_get_inhibited(QeManager* mgr, const QeHandle* h)
{
    MQLONG inh;
    return !h->dest.aliasName.empty() &&
           qmobj_get_int(mgr->store, MQOT_Q, h->dest.aliasName, MQIA_INHIBIT_GET, &inh) == 0 &&
           inh == MQQA_GET_INHIBITED;
}

// Registers a get that is about to wait on q, then sees whether it may wait at all.
//
// The order is the rule that keeps a cancelled connection from sleeping forever: the get says
// where it waits (waitingOn) before it looks at the cancel flag, and qe_cancel_waits sets the
// flag before it reads waitingOn and wakes that queue. Whichever runs second sees what the
// other did: either the get finds the flag set, or the canceller finds the queue and wakes it
// (q->mu, held by the caller until the wait begins, keeps that wake-up from being lost).
// Returns MQRC_NONE (registered: the caller waits, then calls wait_unregister), or the reason
// the get ends with instead (not registered).
static MQLONG wait_register(QeConn* conn, const std::shared_ptr<QeQueue>& q, MQLONG options)
{
    QeManager* mgr = conn->mgr;
    {
        std::lock_guard<std::mutex> cl(conn->mu);
        conn->waitingOn = q;
    }
    MQLONG stop = MQRC_NONE;
    if (conn->cancelled)
        stop = MQRC_CONNECTION_BROKEN;
    else if (mgr->stopping)
        stop = MQRC_Q_MGR_STOPPING;
    else if (mgr->quiescing && (options & MQGMO_FAIL_IF_QUIESCING))
        stop = MQRC_Q_MGR_QUIESCING;
    if (stop != MQRC_NONE) {
        std::lock_guard<std::mutex> cl(conn->mu);
        conn->waitingOn.reset();
    }
    return stop;
}

static void wait_unregister(QeConn* conn)
{
    std::lock_guard<std::mutex> cl(conn->mu);
    conn->waitingOn.reset();
}

// ---- waiting gets and their wake-ups ----

static void waiter_link(QeQueue* q, QeWaiter* w)
{
    w->prev = q->waitTail;
    w->next = nullptr;
    if (q->waitTail)
        q->waitTail->next = w;
    else
        q->waitHead = w;
    q->waitTail = w;
}

static void waiter_unlink(QeQueue* q, QeWaiter* w)
{
    if (w->prev)
        w->prev->next = w->next;
    else
        q->waitHead = w->next;
    if (w->next)
        w->next->prev = w->prev;
    else
        q->waitTail = w->prev;
    w->prev = w->next = nullptr;
}

void qe_queue_wake_msg(QeManager* mgr, QeQueue* q, const QeMsg* m)
{
    if (!q->waitHead) return;
    int64_t now = qe_now_ms();
    if (!visible(m, now)) return;
    for (QeWaiter* w = q->waitHead; w;) {
        QeWaiter* next = w->next;
        // A waiter whose search one message cannot settle looks at every one; a browse takes
        // nothing, so the first getter that fits still gets its turn.
        int fits = w->anyMessage || matches(mgr, w->search->c.mt, m);
        if (fits) {
            waiter_unlink(q, w);
            w->woken = 1;
            if (!w->anyMessage) {
                w->wokenMsg = const_cast<QeMsg*>(m);
                qe_msg_pin(w->wokenMsg);
            }
            w->cv.notify_one();
            if (!w->anyMessage) return;
        }
        w = next;
    }
}

// The message a getter was woken for, pinned until the getter has looked (q->mu held when it
// is let go).
struct QeOffer {
    QeQueue* q;
    QeMsg* m = nullptr;
    explicit QeOffer(QeQueue* queue) : q(queue) {}
    QeOffer(const QeOffer&) = delete;
    QeOffer& operator=(const QeOffer&) = delete;
    ~QeOffer() { drop(); }
    void drop()
    {
        if (m) qe_msg_unpin(q, m);
        m = nullptr;
    }
};

// A getter woken for a message did not take it (it took an earlier one, or another get came
// first): when it is still there, the next waiter that fits is woken for it, so that it is
// not left behind while a waiter could take it (q->mu held).
static void reoffer(QeManager* mgr, QeQueue* q, const QeMsg* m)
{
    if (!m->gone) qe_queue_wake_msg(mgr, q, m);
}

// Finds the message of a get, waiting for one as MQGMO_WAIT and WaitInterval say (lock holds
// q->mu throughout, except while waiting). Returns MQRC_NONE with *msg (and *segs) set, or the
// reason the get ends with.
static MQLONG wait_for_message(QeConn* conn, const std::shared_ptr<QeQueue>& qref, QeHandle* h,
                               const MQGMO* gmo, const QeGetSearch& s, std::unique_lock<std::mutex>& lock,
                               std::vector<QeMsg*>* segs, QeMsg** msg, std::vector<QeStoreOp>* expired)
{
    QeManager* mgr = conn->mgr;
    QeQueue* q = qref.get();
    MQLONG o = gmo->Options;
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(gmo->WaitInterval > 0 ? gmo->WaitInterval : 0);
    QeOffer offered(q);  // the message this getter was last woken for
    for (;;) {
        if (qe_queue_refresh(mgr, q)) return MQRC_Q_DELETED;
        // Checked on every pass, so that inhibiting the queue or its alias ends a waiting get.
        if (q->attrs.inhibitGet == MQQA_GET_INHIBITED || alias_get_inhibited(mgr, h)) return MQRC_GET_INHIBITED;
        int64_t now = qe_now_ms();
        MQLONG r = look_once(mgr, q, s, now, segs, msg, expired);
        if (offered.m && (r != MQRC_NONE || *msg != offered.m)) reoffer(mgr, q, offered.m);
        offered.drop();
        if (r == MQRC_NONE || r == MQRC_MATCH_OPTIONS_ERROR) return r;
        if (!(o & MQGMO_WAIT) || r == MQRC_NO_MSG_UNDER_CURSOR) return r;
        MQLONG stop = wait_register(conn, qref, o);
        if (stop != MQRC_NONE) return stop;
        QeWaiter w;
        w.search = &s;
        w.browse = (o & MQGMO_BROWSES) != 0;
        w.anyMessage = w.browse || s.c.logical || s.mustAgree ||
                       (o & (MQGMO_ALL_MSGS_AVAILABLE | MQGMO_COMPLETE_MSG | MQGMO_ALL_SEGMENTS_AVAILABLE));
        waiter_link(q, &w);
        int timedOut = 0;
        while (!w.woken && !timedOut) {
            if (gmo->WaitInterval == MQWI_UNLIMITED)
                w.cv.wait(lock);
            else
                timedOut = w.cv.wait_until(lock, deadline) == std::cv_status::timeout;
        }
        if (!w.woken) waiter_unlink(q, &w);
        wait_unregister(conn);
        if (w.woken) {
            // Woken (also when the time ran out at once): the next pass looks again.
            offered.m = w.wokenMsg;
            continue;
        }
        // One last look: a message may have come with the time-out.
        r = look_once(mgr, q, s, qe_now_ms(), segs, msg, expired);
        return r == MQRC_NONE || r == MQRC_MATCH_OPTIONS_ERROR ? r : MQRC_NO_MSG_AVAILABLE;
    }
}

// Writes the descriptor and the get-message options a get returns.
static void get_output(QeManager* mgr, const QeQueue* q, const QeMsg* msg, const MQMD& outMd, size_t give,
                       MQMD* md, MQGMO* gmo)
{
    MQLONG ver = md->Version;
    if (ver >= MQMD_VERSION_2)
        *md = outMd;
    else
        memcpy(md, &outMd, sizeof(MQMD1));
    md->Version = ver;
    qe_fix(gmo->ResolvedQName, 48, q->name);
    if (gmo->Version >= MQGMO_VERSION_2) {
        MQLONG f = outMd.MsgFlags;
        gmo->GroupStatus = (f & MQMF_LAST_MSG_IN_GROUP) ? MQGS_LAST_MSG_IN_GROUP
                           : (f & MQMF_MSG_IN_GROUP)    ? MQGS_MSG_IN_GROUP
                                                        : MQGS_NOT_IN_GROUP;
        gmo->SegmentStatus = (f & MQMF_LAST_SEGMENT) ? MQSS_LAST_SEGMENT
                             : (f & MQMF_SEGMENT)    ? MQSS_SEGMENT
                                                     : MQSS_NOT_A_SEGMENT;
        gmo->Segmentation = (f & MQMF_SEGMENTATION_ALLOWED) ? MQSEG_ALLOWED : MQSEG_INHIBITED;
    }
    if (gmo->Version >= MQGMO_VERSION_3) {
        msg_token(mgr, msg, gmo->MsgToken);
        gmo->ReturnedLength = (MQLONG)give;
    }
}

// A browse (or a get of the message under the cursor) moves the cursor to the message and,
// in logical order, the browse position past it (not when the message was left for being too
// long for the buffer).
static void browse_moved(QeQueue* q, QeHandle* h, const QeGetCall& c, QeMsg* msg, int joined, int leave)
{
    qe_msg_point(q, &h->cursor, msg);
    h->ctxValid = 0;
    if (c.logical && !leave) {
        if (!c.pos->groupOpen && !c.pos->segOpen) qe_msg_point(q, &c.pos->start, msg);
        update_logical(c.pos, msg->md, qe_msg_len(msg), joined);
    }
}

// Takes the got message (or every joined segment) off the queue: held in the unit of work
// under syncpoint, else removed, and removed from the store when it was stored (lock is
// released before the store is written). The removed messages are handed to *gone, to be
// freed (or read) by the caller without the lock. Returns 1 when the queue was deep and is
// now empty: the caller trims the heap once it has freed them.
static int take_messages(QeConn* conn, const std::shared_ptr<QeQueue>& qref, const std::vector<QeMsg*>& taken,
                          int syncpoint, std::unique_lock<std::mutex>& lock,
                          std::vector<std::unique_ptr<QeMsg>>* gone)
{
    QeQueue* q = qref.get();
    if (syncpoint) {
        for (QeMsg* m : taken) {
            m->state = QE_MSG_GET_PENDING;
            m->owner = conn;
            q->depth--;
            q->uncommitted++;
            conn->uow.push_back(QeUowEntry{qref, m, QE_UOW_GET});
        }
        qe_depth_events(conn->mgr, q, 0, (int)taken.size(), 0);
        return 0;
    }
    std::vector<QeStoreOp> ops;
    for (QeMsg* m : taken) {
        if (m->stored) {
            QeStoreOp op;
            op.msg.seq = m->seq;
            ops.push_back(op);
        }
        gone->push_back(qe_msg_remove(q, m));
        q->depth--;
    }
    qe_depth_events(conn->mgr, q, 0, (int)taken.size(), 0);
    // A queue that was deep and is empty again gives its memory back (below, unlocked).
    int trim = q->depth == 0 && q->deepSinceTrim;
    if (trim) q->deepSinceTrim = 0;
    lock.unlock();
    msgstore_apply(conn->mgr->ms, ops);
    return trim;
}

// The get itself; qe_get sends what it made the queue manager send (reports) afterwards.
// ahead: a get for a client's read-ahead buffer (qe_get_ahead).
static void get_impl(QeConn* conn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
                     std::vector<uint8_t>* data, MQLONG* dataLength, WireProps* propsOut, MQLONG* cc,
                     MQLONG* rc, int ahead = 0)
{
    QeManager* mgr = conn->mgr;
    try {
        *dataLength = 0;
        data->clear();
        if (propsOut) propsOut->clear();
        QeHandle* h = qe_handle(conn, hobj);
        MQLONG r = get_check(conn, h, gmo, bufferLength, propsOut);
        if (r != MQRC_NONE) return qe_result(r, cc, rc);
        MQLONG o = gmo->Options;
        int browse = (o & MQGMO_BROWSES) != 0;
        std::shared_ptr<QeQueue> qref = h->dest.q;
        QeQueue* q = qref.get();
        // Expired messages met on the way are discarded; their stored copies go once the
        // queue is unlocked (declared before the lock, so done after it is released).
        QeDeferredStore expired(mgr->ms);
        std::unique_lock<std::mutex> lock(q->mu);
        QeGetSearch search;
        get_search(q, h, md, gmo, &search);
        const QeGetCall& c = search.c;
        // A group or logical message is got within one unit of work, or outside any.
        int sp = (o & MQGMO_SYNCPOINT) != 0;
        MQLONG uowWarn = MQRC_NONE;
        if (!browse && !(o & MQGMO_MSG_UNDER_CURSOR) && (h->getPos.groupOpen || h->getPos.segOpen) &&
            sp != h->getSyncpoint) {
            if (c.logical) return qe_result(MQRC_INCONSISTENT_UOW, cc, rc);
            if (h->getLastLogical) uowWarn = MQRC_INCONSISTENT_UOW;
        }

        std::vector<QeMsg*> segs;
        QeMsg* msg = nullptr;
        r = wait_for_message(conn, qref, h, gmo, search, lock, &segs, &msg, &expired.ops);
        if (r != MQRC_NONE) return qe_result(r, cc, rc);
        // Read ahead takes only what may be lost with the client: a whole non-persistent
        // message outside any group, whose body is in memory, and whose data and properties
        // each fit the batch.
        if (ahead) {
            if (msg->bodyInStore || msg->bodyInSpill) return qe_result(MQRC_NO_MSG_AVAILABLE, cc, rc);
            size_t propBytes = 0;
            for (const WireProp& p : msg->props) propBytes += p.name.size() + p.value.size() + 24;
            if (msg->md.Persistence == MQPER_PERSISTENT || (msg->md.MsgFlags & (GROUPED | SEGMENTED)) ||
                msg->data.size() > (size_t)bufferLength || propBytes > (size_t)bufferLength)
                return qe_result(MQRC_NO_MSG_AVAILABLE, cc, rc);
        }
        // Bodies kept in the store only are read back (and let go again when the messages
        // stay on the queue: unload runs while lock is still held).
        std::vector<QeMsg*> bodies = segs.empty() ? std::vector<QeMsg*>{msg} : segs;
        struct QeUnload {
            QeQueue* q;
            std::vector<QeMsg*>* ms;
            ~QeUnload()
            {
                for (QeMsg* m : *ms) qe_msg_unload(q, m);
            }
        } unload{q, &bodies};
        for (QeMsg* b : bodies)
            if (qe_msg_load(mgr, q, b)) return qe_result(MQRC_RESOURCE_PROBLEM, cc, rc);

        // What the application receives, and whether it fits its buffer.
        QePropsTo propsTo = props_destination(o, q->attrs.propControl, propsOut != nullptr, msg->props);
        MQMD outMd;
        std::vector<uint8_t> composed;
        const std::vector<uint8_t>* direct = nullptr;
        compose(msg, segs, md->Version, propsTo, qe_now_ms(), &outMd, &composed, &direct);
        const std::vector<uint8_t>* use = direct ? direct : &composed;
        MQLONG warn = MQRC_NONE;
        std::vector<uint8_t> converted;
        if (o & MQGMO_CONVERT) {
            qe_mgr_refresh(mgr);
            warn = convert_for(mgr, md, *use, &outMd, bufferLength, o, &converted, &use);
        }
        const std::vector<uint8_t>& bytes = *use;
        size_t full = bytes.size();
        size_t give = full < (size_t)bufferLength ? full : (size_t)bufferLength;
        int leave = 0;
        if (full > (size_t)bufferLength) {
            if (o & MQGMO_ACCEPT_TRUNCATED_MSG) {
                warn = MQRC_TRUNCATED_MSG_ACCEPTED;
            } else {
                warn = MQRC_TRUNCATED_MSG_FAILED;
                leave = 1;
            }
        }
        int syncpoint = (o & MQGMO_SYNCPOINT) ||
                        ((o & MQGMO_SYNCPOINT_IF_PERSISTENT) && msg->md.Persistence == MQPER_PERSISTENT);
        if (!browse && !leave && syncpoint) {
            qe_mgr_refresh(mgr);
            if ((MQLONG)(conn->uow.size() + (segs.empty() ? 1 : segs.size())) > mgr->qmMaxUncommitted)
                return qe_result(MQRC_SYNCPOINT_LIMIT_REACHED, cc, rc);
        }
        // A message got outside syncpoint whose data goes as it is leaves the queue with it:
        // its data is moved out once the queue is unlocked, not copied under the lock.
        int moveLater = !browse && !(o & MQGMO_BROWSE_MSG_UNDER_CURSOR) && !leave && !syncpoint &&
                        use == &msg->data && msg->pins == 0 && segs.empty();
        if (!moveLater) data->assign(bytes.begin(), bytes.begin() + (long)give);
        *dataLength = (MQLONG)full;
        if (propsTo == QE_PROPS_HANDLE) *propsOut = msg->props;
        get_output(mgr, q, msg, outMd, give, md, gmo);

        if (browse || (o & MQGMO_BROWSE_MSG_UNDER_CURSOR)) {
            browse_moved(q, h, c, msg, !segs.empty(), leave);
            return qe_result(warn, cc, rc);
        }
        if (leave) return qe_result(warn, cc, rc);
        if (c.logical) update_logical(c.pos, msg->md, qe_msg_len(msg), !segs.empty());
        if (h->options & MQOO_SAVE_ALL_CONTEXT) {
            h->ctx = msg->md;
            h->ctxValid = 1;
        }
        std::vector<QeMsg*> taken = segs.empty() ? std::vector<QeMsg*>{msg} : segs;
        if (!syncpoint) {
            // Delivered now: confirm-on-delivery reports (under syncpoint: at the commit).
            std::vector<QeSysMsg> reports;
            for (QeMsg* t : taken) qe_report_make(mgr, t, MQFB_COD, &reports);
            for (QeSysMsg& x : reports) qe_outbox_add(mgr, std::move(x));
        }
        // Taken: the bodies go with the messages (and the queue may be unlocked from here on).
        bodies.clear();
        std::vector<std::unique_ptr<QeMsg>> gone;
        int trim = take_messages(conn, qref, taken, syncpoint, lock, &gone);
        if (moveLater) {
            // Unpinned and taken off outside syncpoint: the message is ours alone now.
            for (auto& g : gone) {
                if (g.get() == msg) {
                    *data = std::move(g->data);
                    data->resize(give);
                }
            }
        }
        gone.clear();
        if (trim) malloc_trim(0);
        h->getLastLogical = c.logical;
        if (c.logical) h->getSyncpoint = sp;
        qe_result(warn, cc, rc);
        if (warn == MQRC_NONE && uowWarn != MQRC_NONE) {
            *cc = MQCC_WARNING;  // a warning here, a failure in logical order
            *rc = uowWarn;
        }
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
    }
}

void qe_get(QeConn* conn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
            std::vector<uint8_t>* data, MQLONG* dataLength, WireProps* propsOut, MQLONG* cc,
            MQLONG* rc)
{
    get_impl(conn, hobj, md, gmo, bufferLength, data, dataLength, propsOut, cc, rc);
    if (*rc == MQRC_GET_INHIBITED) {
        QeHandle* h = qe_handle(conn, hobj);
        if (h) qe_qmgr_event(conn, *rc, h->objName, h->objQMgr);
    }
    qe_outbox_flush(conn->mgr);
}

void qe_get_ahead(QeConn* conn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
                  std::vector<uint8_t>* data, MQLONG* dataLength, WireProps* propsOut, MQLONG* cc,
                  MQLONG* rc)
{
    gmo->Options = (gmo->Options & ~(MQGMO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG | MQGMO_SYNCPOINT)) | MQGMO_NO_WAIT;
    get_impl(conn, hobj, md, gmo, bufferLength, data, dataLength, propsOut, cc, rc, 1);
    qe_outbox_flush(conn->mgr);
}
