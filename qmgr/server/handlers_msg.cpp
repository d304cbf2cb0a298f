// Handlers of the object and message requests: open, close, put, put1 and get, the
// asynchronous puts and their status, and the batched gets of read-ahead.
// Structures arrive in their full current layout; the pointer fields inside them are cleared
// before the engine sees them (the arrays they point to in the application travel as blocks).
#include "qmgr/server/server.h"
#include "qmgr/wire/props_codec.h"
#include "qmgr/wire/requests.h"

#include <cstring>

static void qs_clear_od_pointers(MQOD* od)
{
    od->ObjectRecPtr = nullptr;
    od->ResponseRecPtr = nullptr;
    od->ObjectString.VSPtr = nullptr;
    od->SelectionString.VSPtr = nullptr;
    od->ResObjectString.VSPtr = nullptr;
}

static void qs_clear_pmo_pointers(MQPMO* pmo)
{
    pmo->PutMsgRecPtr = nullptr;
    pmo->ResponseRecPtr = nullptr;
}

// Reads a block of count fixed-size records into *out. Returns 0, or 1 when malformed.
template <typename Rec>
static int qs_get_records(WireReader* r, std::vector<Rec>* out)
{
    std::span<const uint8_t> b;
    if (wire_get_block(r, &b, static_cast<size_t>(WIRE_MAX_RECORDS) * sizeof(Rec)) != 0)
        return 1;
    if (b.size() % sizeof(Rec) != 0) {
        r->bad = 1;
        return 1;
    }
    out->resize(b.size() / sizeof(Rec));
    if (!b.empty())
        memcpy(out->data(), b.data(), b.size());
    return 0;
}

template <typename Rec>
static void qs_put_records(QsSession* s, const std::vector<Rec>& recs)
{
    wire_put_block(&s->out, recs.data(), recs.size() * sizeof(Rec));
}

int qs_handle_open(QsSession* s, WireReader* r)
{
    MQOD od;
    int32_t options = 0;
    std::vector<MQOR> objectRecs;
    wire_get_struct(r, &od, sizeof od);
    wire_get_i32(r, &options);
    qs_get_records(r, &objectRecs);
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    qs_clear_od_pointers(&od);
    std::vector<MQRR> responseRecs;
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    int list = od.Version >= MQOD_VERSION_2 && od.RecsPresent > 0;
    if (list && objectRecs.size() != static_cast<size_t>(od.RecsPresent)) {
        cc = MQCC_FAILED, rc = MQRC_OBJECT_RECORDS_ERROR;
    } else {
        qe_open(s->conn, &od, options, list ? &objectRecs : nullptr, list ? &responseRecs : nullptr, &hobj, &cc,
                &rc);
    }
    MQLONG defPutResponse = MQPRT_SYNC_RESPONSE, readAhead = 0;
    if (cc != MQCC_FAILED)
        qe_handle_defaults(s->conn, hobj, &defPutResponse, &readAhead);
    qs_reply_codes(s, cc, rc);
    wire_put_i32(&s->out, hobj);
    wire_put_block(&s->out, &od, sizeof od);
    qs_put_records(s, responseRecs);
    wire_put_i32(&s->out, defPutResponse);
    wire_put_i32(&s->out, readAhead);
    return QS_CONTINUE;
}

int qs_handle_close(QsSession* s, WireReader* r)
{
    int32_t hobj = 0, options = 0;
    wire_get_i32(r, &hobj);
    wire_get_i32(r, &options);
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    MQHOBJ h = hobj;
    qe_close(s->conn, &h, options, &cc, &rc);
    qs_reply_codes(s, cc, rc);
    return QS_CONTINUE;
}

// The part of a put request shared by WIRE_PUT and WIRE_PUT1, from the MQMD on.
struct QsPutArgs {
    MQMD md;
    MQPMO pmo;
    std::span<const uint8_t> data;
    std::span<const uint8_t> packedRecs;
    int32_t responseCount = 0;
    std::vector<QePutMsgRec> putMsgRecs;
    std::vector<MQRR> responseRecs;
};

// Reads the put items. Returns 0, or 1 when malformed.
static int qs_get_put_args(QsSession* s, WireReader* r, QsPutArgs* a)
{
    wire_get_struct(r, &a->md, sizeof a->md);
    wire_get_struct(r, &a->pmo, sizeof a->pmo);
    wire_get_block(r, &a->data, WIRE_MAX_DATA);
    wire_get_props(r, &s->props);
    wire_get_block(r, &a->packedRecs, static_cast<size_t>(WIRE_MAX_RECORDS) * 108);
    wire_get_i32(r, &a->responseCount);
    if (!wire_reader_done(r) || a->responseCount < 0 || a->responseCount > static_cast<int32_t>(WIRE_MAX_RECORDS))
        return 1;
    qs_clear_pmo_pointers(&a->pmo);
    return 0;
}

// Checks and unpacks the put-message records. Returns 0, or an MQRC_* reason.
static MQLONG qs_unpack_put_recs(QsPutArgs* a)
{
    if (a->packedRecs.empty())
        return MQRC_NONE;
    if (a->pmo.Version < MQPMO_VERSION_2 || a->pmo.RecsPresent <= 0)
        return MQRC_PUT_MSG_RECORDS_ERROR;
    // The count sizes what the records are unpacked into: it is bounded as the client bounds it.
    if (static_cast<uint32_t>(a->pmo.RecsPresent) > WIRE_MAX_RECORDS)
        return MQRC_RECS_PRESENT_ERROR;
    if (qe_pmr_unpack(a->pmo.PutMsgRecFields, a->packedRecs, static_cast<size_t>(a->pmo.RecsPresent),
                      &a->putMsgRecs) != 0)
        return MQRC_PUT_MSG_RECORDS_ERROR;
    return MQRC_NONE;
}

// Checks what a put sends against its channel: over a client connection the data may not be
// longer than the channel's negotiated maximum (the client library refuses it before sending;
// this holds against any other client). Returns MQRC_NONE or MQRC_DATA_LENGTH_ERROR.
static MQLONG qs_put_within_channel(const QsSession* s, const QsPutArgs* a)
{
    if (s->maxMsgLength > 0 && a->data.size() > static_cast<size_t>(s->maxMsgLength))
        return MQRC_DATA_LENGTH_ERROR;
    return MQRC_NONE;
}

static void qs_put_put_reply(QsSession* s, QsPutArgs* a)
{
    wire_put_block(&s->out, &a->md, sizeof a->md);
    wire_put_block(&s->out, &a->pmo, sizeof a->pmo);
    std::vector<uint8_t> packed;
    if (!a->putMsgRecs.empty())
        qe_pmr_pack(a->pmo.PutMsgRecFields, a->putMsgRecs, &packed);
    wire_put_block(&s->out, packed.data(), packed.size());
    qs_put_records(s, a->responseRecs);
}

void qs_async_record(QsSession* s, MQLONG cc, MQLONG rc, const QeHandleNames* names)
{
    QsAsyncStatus* a = &s->async;
    if (cc == MQCC_OK) {
        a->successCount++;
        return;
    }
    if (cc == MQCC_WARNING)
        a->warningCount++;
    else
        a->failureCount++;
    // The first problem is kept, unless it was a warning and this is a failure.
    if (a->compCode == MQCC_FAILED || (a->compCode == MQCC_WARNING && cc == MQCC_WARNING))
        return;
    a->compCode = cc;
    a->reason = rc;
    if (names != nullptr) {
        a->objType = names->objType;
        a->objName = names->objName;
        a->objQMgr = names->objQMgr;
        a->resolvedName = names->resolvedName;
        a->resolvedQMgr = names->resolvedQMgr;
        a->openOptions = names->openOptions;
    } else {
        a->objType = 0;
        a->objName.clear();
        a->objQMgr.clear();
        a->resolvedName.clear();
        a->resolvedQMgr.clear();
        a->openOptions = 0;
    }
}

// WIRE_PUT and WIRE_PUT_ASYNC: the same put; the asynchronous one counts its outcome instead
// of answering.
static int qs_put(QsSession* s, WireReader* r, int async)
{
    int32_t hobj = 0;
    wire_get_i32(r, &hobj);
    QsPutArgs a;
    if (qs_get_put_args(s, r, &a) != 0)
        return QS_PROTOCOL_ERROR;
    MQLONG cc = MQCC_OK, rc = qs_put_within_channel(s, &a);
    if (rc == MQRC_NONE)
        rc = qs_unpack_put_recs(&a);
    if (rc != MQRC_NONE)
        cc = MQCC_FAILED;
    else
        qe_put(s->conn, hobj, &a.md, &a.pmo, a.data, &s->props, a.putMsgRecs.empty() ? nullptr : &a.putMsgRecs,
               a.responseCount > 0 ? &a.responseRecs : nullptr, &cc, &rc);
    if (async) {
        QeHandleNames names;
        int known = cc != MQCC_OK && qe_handle_names(s->conn, hobj, &names) == 0;
        qs_async_record(s, cc, rc, known ? &names : nullptr);
        return QS_NO_REPLY;
    }
    qs_reply_codes(s, cc, rc);
    qs_put_put_reply(s, &a);
    return QS_CONTINUE;
}

int qs_handle_put(QsSession* s, WireReader* r)
{
    return qs_put(s, r, 0);
}

int qs_handle_put_async(QsSession* s, WireReader* r)
{
    return qs_put(s, r, 1);
}

// WIRE_PUT1 and WIRE_PUT1_ASYNC.
static int qs_put1(QsSession* s, WireReader* r, int async)
{
    MQOD od;
    std::vector<MQOR> objectRecs;
    wire_get_struct(r, &od, sizeof od);
    qs_get_records(r, &objectRecs);
    QsPutArgs a;
    if (qs_get_put_args(s, r, &a) != 0)
        return QS_PROTOCOL_ERROR;
    qs_clear_od_pointers(&od);
    int list = od.Version >= MQOD_VERSION_2 && od.RecsPresent > 0;
    MQLONG cc = MQCC_OK, rc = qs_put_within_channel(s, &a);
    if (rc == MQRC_NONE)
        rc = qs_unpack_put_recs(&a);
    if (rc == MQRC_NONE && list && objectRecs.size() != static_cast<size_t>(od.RecsPresent))
        rc = MQRC_OBJECT_RECORDS_ERROR;
    QeHandleNames names;
    names.objType = od.ObjectType;
    names.objName = std::string(od.ObjectName, strnlen(od.ObjectName, sizeof od.ObjectName));
    names.objQMgr = std::string(od.ObjectQMgrName, strnlen(od.ObjectQMgrName, sizeof od.ObjectQMgrName));
    if (rc != MQRC_NONE)
        cc = MQCC_FAILED;
    else
        qe_put1(s->conn, &od, list ? &objectRecs : nullptr, &a.md, &a.pmo, a.data, &s->props,
                a.putMsgRecs.empty() ? nullptr : &a.putMsgRecs, a.responseCount > 0 ? &a.responseRecs : nullptr,
                &cc, &rc);
    if (async) {
        names.resolvedName = std::string(od.ResolvedQName, strnlen(od.ResolvedQName, sizeof od.ResolvedQName));
        names.resolvedQMgr =
            std::string(od.ResolvedQMgrName, strnlen(od.ResolvedQMgrName, sizeof od.ResolvedQMgrName));
        names.openOptions = MQOO_OUTPUT;
        qs_async_record(s, cc, rc, &names);
        return QS_NO_REPLY;
    }
    qs_reply_codes(s, cc, rc);
    wire_put_block(&s->out, &od, sizeof od);
    qs_put_put_reply(s, &a);
    return QS_CONTINUE;
}

int qs_handle_put1(QsSession* s, WireReader* r)
{
    return qs_put1(s, r, 0);
}

int qs_handle_put1_async(QsSession* s, WireReader* r)
{
    return qs_put1(s, r, 1);
}

int qs_handle_stat(QsSession* s, WireReader* r)
{
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    const QsAsyncStatus& a = s->async;
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    wire_put_i32(&s->out, a.compCode);
    wire_put_i32(&s->out, a.reason);
    wire_put_i32(&s->out, a.successCount);
    wire_put_i32(&s->out, a.warningCount);
    wire_put_i32(&s->out, a.failureCount);
    wire_put_i32(&s->out, a.objType);
    wire_put_string(&s->out, a.objName);
    wire_put_string(&s->out, a.objQMgr);
    wire_put_string(&s->out, a.resolvedName);
    wire_put_string(&s->out, a.resolvedQMgr);
    wire_put_i32(&s->out, a.openOptions);
    s->async = QsAsyncStatus();
    return QS_CONTINUE;
}

int qs_handle_ids(QsSession* s, WireReader* r)
{
    int32_t count = 0;
    wire_get_i32(r, &count);
    if (!wire_reader_done(r) || count <= 0 || static_cast<uint32_t>(count) > WIRE_MAX_IDS)
        return QS_PROTOCOL_ERROR;
    uint8_t prefix[16];
    uint64_t first = 0;
    qe_reserve_ids(s->server->mgr, static_cast<uint32_t>(count), prefix, &first);
    qs_reply_codes(s, MQCC_OK, MQRC_NONE);
    wire_put_block(&s->out, prefix, sizeof prefix);
    wire_put_i64(&s->out, static_cast<int64_t>(first));
    return QS_CONTINUE;
}

// The items of a get reply after its codes.
static void qs_put_get_items(QsSession* s, const MQMD& md, const MQGMO& gmo, MQLONG dataLength,
                             const std::vector<uint8_t>& data, int32_t bufferLength, const WireProps& props,
                             int byRef)
{
    wire_put_block(&s->out, &md, sizeof md);
    wire_put_block(&s->out, &gmo, sizeof gmo);
    wire_put_i32(&s->out, dataLength);
    size_t n = data.size();
    if (n > static_cast<size_t>(bufferLength))
        n = static_cast<size_t>(bufferLength);
    // A reply's only message is written from data itself, which stays as it is until the next
    // request; the messages of a read-ahead batch share data one after the other, so they are
    // copied.
    if (byRef)
        wire_put_block_ref(&s->out, data.data(), n);
    else
        wire_put_block(&s->out, data.data(), n);
    wire_put_props(&s->out, &props);
}

// WIRE_GET and WIRE_GET_AHEAD: the get asked for; a read-ahead request then takes further
// non-persistent messages, without waiting, for the client's buffer.
static int qs_get(QsSession* s, WireReader* r, int ahead)
{
    int32_t hobj = 0, bufferLength = 0, wantProps = 0, maxMsgs = 0, maxMsgLength = 0;
    MQMD md;
    MQGMO gmo;
    wire_get_i32(r, &hobj);
    wire_get_struct(r, &md, sizeof md);
    wire_get_struct(r, &gmo, sizeof gmo);
    wire_get_i32(r, &bufferLength);
    wire_get_i32(r, &wantProps);
    if (ahead) {
        wire_get_i32(r, &maxMsgs);
        wire_get_i32(r, &maxMsgLength);
        if (maxMsgs < 0 || static_cast<uint32_t>(maxMsgs) > WIRE_MAX_AHEAD_MSGS || maxMsgLength < 0 ||
            static_cast<uint32_t>(maxMsgLength) > WIRE_MAX_AHEAD_BYTES)
            return QS_PROTOCOL_ERROR;
    }
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    const MQMD inMd = md;
    const MQGMO inGmo = gmo;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE, dataLength = 0;
    s->data.clear();
    s->props.clear();
    if (bufferLength < 0 || static_cast<uint32_t>(bufferLength) > WIRE_MAX_DATA) {
        // The reply could not carry more: a larger buffer is as good as this one.
        if (bufferLength < 0) {
            cc = MQCC_FAILED, rc = MQRC_BUFFER_LENGTH_ERROR;
        } else {
            bufferLength = static_cast<int32_t>(WIRE_MAX_DATA);
        }
    }
    if (rc == MQRC_NONE) {
        // A get that may wait watches for its client going away meanwhile.
        int watched = (gmo.Options & MQGMO_WAIT) && gmo.WaitInterval != 0 && qs_hangup_watch_add(s);
        qe_get(s->conn, hobj, &md, &gmo, bufferLength, &s->data, &dataLength, wantProps ? &s->props : nullptr, &cc,
               &rc);
        if (watched)
            qs_hangup_watch_remove(s);
    }
    qs_reply_codes(s, cc, rc);
    qs_put_get_items(s, md, gmo, dataLength, s->data, bufferLength, s->props, !ahead);
    if (!ahead)
        return QS_CONTINUE;
    // The count goes in front of the records: its place is kept and filled at the end. The
    // batch stops once it holds WIRE_MAX_AHEAD_BYTES, and none follows a large first message,
    // so that the reply stays far below the frame limit.
    size_t countAt = s->out.buf.size();
    wire_put_i32(&s->out, 0);
    int32_t n = 0;
    if (countAt > WIRE_MAX_AHEAD_BYTES)
        maxMsgs = 0;
    while (cc != MQCC_FAILED && rc != MQRC_TRUNCATED_MSG_FAILED && n < maxMsgs &&
           s->out.buf.size() - countAt < WIRE_MAX_AHEAD_BYTES) {
        MQMD xmd = inMd;
        MQGMO xgmo = inGmo;
        MQLONG xcc = MQCC_OK, xrc = MQRC_NONE, xlen = 0;
        qe_get_ahead(s->conn, hobj, &xmd, &xgmo, maxMsgLength, &s->data, &xlen, wantProps ? &s->props : nullptr,
                     &xcc, &xrc);
        if (xcc == MQCC_FAILED || xrc == MQRC_TRUNCATED_MSG_FAILED)
            break;
        wire_put_i32(&s->out, xcc);
        wire_put_i32(&s->out, xrc);
        qs_put_get_items(s, xmd, xgmo, xlen, s->data, maxMsgLength, s->props, 0);
        n++;
    }
    int32_t v = n;
    memcpy(s->out.buf.data() + countAt, &v, sizeof v);
    return QS_CONTINUE;
}

int qs_handle_get(QsSession* s, WireReader* r)
{
    return qs_get(s, r, 0);
}

int qs_handle_get_ahead(QsSession* s, WireReader* r)
{
    return qs_get(s, r, 1);
}
