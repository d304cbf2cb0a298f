// Handlers of MQINQ and MQSET: selector and attribute arrays travel as blocks.
#include "qmgr/server/server.h"
#include "qmgr/wire/requests.h"

#include <cstring>

// Reads a block of MQLONGs (at most max). Returns 0, or 1 when malformed.
static int qs_get_longs(WireReader* r, std::vector<MQLONG>* out, size_t max)
{
    std::span<const uint8_t> b;
    if (wire_get_block(r, &b, max * sizeof(MQLONG)) != 0)
        return 1;
    // A partial MQLONG is malformed: with 4-byte MQLONGs, 10 bytes leave 2 over. The callers
    // ignore this function's result, so the mark on the reader is what carries the failure to
    // them.
    if (b.size() % sizeof(MQLONG) != 0) {
        r->bad = 1;
        return 1;
    }
    out->resize(b.size() / sizeof(MQLONG));
    if (!b.empty())
        memcpy(out->data(), b.data(), b.size());
    return 0;
}

int qs_handle_inq(QsSession* s, WireReader* r)
{
    int32_t hobj = 0, intCount = 0, charLength = 0;
    std::vector<MQLONG> selectors;
    wire_get_i32(r, &hobj);
    qs_get_longs(r, &selectors, WIRE_MAX_SELECTORS);
    wire_get_i32(r, &intCount);
    wire_get_i32(r, &charLength);
    // Both counts size the vectors below, so they are bounded first; a negative one cast to size_t
    // would become huge.
    if (!wire_reader_done(r) || intCount < 0 || intCount > static_cast<int32_t>(WIRE_MAX_SELECTORS) ||
        charLength < 0 || charLength > static_cast<int32_t>(WIRE_MAX_CHAR_ATTRS))
        return QS_PROTOCOL_ERROR;
    std::vector<MQLONG> ints(static_cast<size_t>(intCount), 0);
    // Prefilled with blanks, so positions qe_inq leaves untouched go back as blanks, not as stray
    // bytes.
    std::vector<MQCHAR> chars(static_cast<size_t>(charLength), ' ');
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    qe_inq(s->conn, hobj, selectors, ints, chars, &cc, &rc);
    qs_reply_codes(s, cc, rc);
    // Only the integers the selectors fill travel back: the rest of the application's array
    // is left as it was.
    size_t used = 0;
    // Duplicates count each time. With three selectors, two of them in the MQIA range, and
    // intCount 5, two integers are sent; with intCount 1, the cap below sends one.
    for (MQLONG sel : selectors)
        if (sel >= MQIA_FIRST && sel <= MQIA_LAST)
            used++;
    wire_put_block(&s->out, ints.data(), (used < ints.size() ? used : ints.size()) * sizeof(MQLONG));
    // Unlike the integers, the character area goes back at its full charLength, even when the
    // inquiry failed.
    wire_put_block(&s->out, chars.data(), chars.size());
    return QS_CONTINUE;
}

int qs_handle_set(QsSession* s, WireReader* r)
{
    int32_t hobj = 0;
    std::vector<MQLONG> selectors, ints;
    std::span<const uint8_t> chars;
    wire_get_i32(r, &hobj);
    qs_get_longs(r, &selectors, WIRE_MAX_SELECTORS);
    qs_get_longs(r, &ints, WIRE_MAX_SELECTORS);
    wire_get_block(r, &chars, WIRE_MAX_CHAR_ATTRS);
    if (!wire_reader_done(r))
        return QS_PROTOCOL_ERROR;
    MQLONG cc = MQCC_OK, rc = MQRC_NONE;
    // A view, not a copy: it must not outlive the request bytes that chars points to.
    std::span<const MQCHAR> charView(reinterpret_cast<const MQCHAR*>(chars.data()), chars.size());
    qe_set(s->conn, hobj, selectors, ints, charView, &cc, &rc);
    qs_reply_codes(s, cc, rc);
    return QS_CONTINUE;
}
