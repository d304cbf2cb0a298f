// PCF decoding (bounded, either byte order) and encoding (machine order).
#include "qmgr/wire/pcf.h"

#include <cstring>

namespace {

// Reads integers of one byte order from a byte range; every read is checked by the caller
// against the range's size first.
struct PcfIn {
    // Borrowed from the span given to pcf_decode. decode_param copies strings and bytes out of it,
    // so a decoded PcfParam does not depend on the input staying alive.
    const uint8_t* p;
    size_t n;
    int reversed;  // 1: little-endian integers

    // Builds the value byte by byte, so neither the alignment of off nor the machine's byte order
    // matters. The bytes 00 00 00 24 (hex) give 36 when reversed is 0 and 603979776 when it is 1.
    // The work is done unsigned because the top byte may shift into the sign bit; the final cast
    // restores negative numbers. The caller must have checked that off + 4 bytes exist.
    MQLONG i32(size_t off) const
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) {
            uint32_t b = p[off + static_cast<size_t>(k)];
            v |= reversed ? b << (8 * k) : b << (8 * (3 - k));
        }
        return static_cast<MQLONG>(v);
    }
    // Works like i32 over eight bytes. Each byte is widened to 64 bits before the shift, since
    // shifts of up to 56 would be undefined on a 32-bit operand.
    int64_t i64(size_t off) const
    {
        uint64_t v = 0;
        for (int k = 0; k < 8; k++) {
            uint64_t b = p[off + static_cast<size_t>(k)];
            v |= reversed ? b << (8 * k) : b << (8 * (7 - k));
        }
        return static_cast<int64_t>(v);
    }
};

// Scans a list ended by 0, so an operator of 0 is itself rejected. An operator missing from the
// list makes decode_param refuse all three filter types that use it.
int valid_operator(MQLONG op)
{
    static const MQLONG OPS[] = {MQCFOP_LESS,        MQCFOP_EQUAL,    MQCFOP_GREATER,
                                 MQCFOP_NOT_LESS,    MQCFOP_NOT_EQUAL, MQCFOP_NOT_GREATER,
                                 MQCFOP_LIKE,        MQCFOP_NOT_LIKE,  MQCFOP_CONTAINS,
                                 MQCFOP_EXCLUDES,    MQCFOP_CONTAINS_GEN, MQCFOP_EXCLUDES_GEN, 0};
    for (const MQLONG* o = OPS; *o; o++)
        if (*o == op) return 1;
    return 0;
}

// Always returns 1, the failure result of decode_param and pcf_decode, so that a check can record
// its reason and leave in one statement.
int fail(PcfError* err, MQLONG reason, MQLONG parameter)
{
    err->reason = reason;
    err->parameter = parameter;
    return 1;
}

// Decodes one structure at in.p[off..off+len) (len = its StrucLength, already checked to lie
// within the data and to be at least 12). Returns 0, or 1 with *err.
int decode_param(const PcfIn& in, size_t off, size_t len, PcfParam* p, PcfError* err)
{
    p->type = in.i32(off);
    // The id has to be stored before the first check below, because bad() reports p->id as the
    // parameter at fault.
    p->id = in.i32(off + 8);
    auto bad = [&](MQLONG reason) { return fail(err, reason, p->id); };
    switch (p->type) {
    case MQCFT_INTEGER:
        // A structure of fixed size must match its length exactly, so surplus bytes are an error
        // here and not padding.
        if (len != MQCFIN_STRUC_LENGTH) return bad(MQRCCF_CFIN_LENGTH_ERROR);
        p->value = in.i32(off + 12);
        return 0;
    case MQCFT_INTEGER64:
        if (len != MQCFIN64_STRUC_LENGTH) return bad(MQRCCF_CFIN_LENGTH_ERROR);
        // The value starts at 16, not 12: four bytes after the id are skipped, the ones pcf_encode
        // fills with 0.
        p->value = in.i64(off + 16);
        return 0;
    case MQCFT_INTEGER_LIST:
    case MQCFT_INTEGER64_LIST: {
        if (len < 16) return bad(MQRCCF_CFIL_LENGTH_ERROR);
        MQLONG count = in.i32(off + 12);
        // Bounding the count first keeps the multiplication below small and limits how far the
        // list can grow.
        if (count < 0 || static_cast<size_t>(count) > PCF_MAX_LIST) return bad(MQRCCF_CFIL_COUNT_ERROR);
        size_t width = p->type == MQCFT_INTEGER_LIST ? 4 : 8;
        // Lists carry no padding, so the length must fit the count exactly: three values need 16 +
        // 4 * 3 = 28 bytes as 32-bit integers and 16 + 8 * 3 = 40 as 64-bit ones. This equality is
        // also what keeps the reads in the loop inside the structure.
        if (len != 16 + width * static_cast<size_t>(count)) return bad(MQRCCF_CFIL_LENGTH_ERROR);
        for (size_t i = 0; i < static_cast<size_t>(count); i++)
            p->list.push_back(width == 4 ? in.i32(off + 16 + 4 * i) : in.i64(off + 16 + 8 * i));
        return 0;
    }
    case MQCFT_STRING: {
        // The minimum length must be checked before the subtraction below, which is unsigned and
        // would wrap to a huge limit for a shorter structure. The other string and byte cases
        // depend on the same order.
        if (len < MQCFST_STRUC_LENGTH_FIXED || len % 4) return bad(MQRCCF_CFST_LENGTH_ERROR);
        p->ccsid = in.i32(off + 12);
        MQLONG sl = in.i32(off + 16);
        // The string may be shorter than the room left, and the rest counts as padding and is
        // ignored. With len 24 there are 4 bytes of room, so a length of 3 passes and 5 fails.
        if (sl < 0 || static_cast<size_t>(sl) > len - MQCFST_STRUC_LENGTH_FIXED)
            return bad(MQRCCF_CFST_STRING_LENGTH_ERR);
        p->str.assign(reinterpret_cast<const char*>(in.p + off + 20), static_cast<size_t>(sl));
        return 0;
    }
    case MQCFT_STRING_LIST: {
        if (len < MQCFSL_STRUC_LENGTH_FIXED || len % 4) return bad(MQRCCF_CFSL_LENGTH_ERROR);
        p->ccsid = in.i32(off + 12);
        MQLONG count = in.i32(off + 16);
        MQLONG sl = in.i32(off + 20);
        // With a string length of 0 the total checked below is 0 for whatever count is claimed, so
        // this bound alone limits the number of empty strings created.
        if (count < 0 || static_cast<size_t>(count) > PCF_MAX_LIST) return bad(MQRCCF_CFSL_COUNT_ERROR);
        if (sl < 0 || static_cast<size_t>(sl) > len) return bad(MQRCCF_CFSL_STRING_LENGTH_ERR);
        // The product is taken in 64 bits so that it cannot wrap. With len 32 there are 8 bytes of
        // room: two strings of 4 fit, while three need 12 and are refused even though each one
        // alone would fit.
        if (static_cast<uint64_t>(count) * static_cast<uint64_t>(sl) > len - MQCFSL_STRUC_LENGTH_FIXED)
            return bad(MQRCCF_CFSL_TOTAL_LENGTH_ERROR);
        // Strings lie back to back at a common width, so string i starts at 24 + i * sl. Trailing
        // blanks stay part of each string.
        for (size_t i = 0; i < static_cast<size_t>(count); i++)
            p->strs.emplace_back(reinterpret_cast<const char*>(in.p + off + 24 + i * static_cast<size_t>(sl)),
                                 static_cast<size_t>(sl));
        return 0;
    }
    case MQCFT_BYTE_STRING: {
        if (len < MQCFBS_STRUC_LENGTH_FIXED || len % 4) return bad(MQRCCF_CFBS_LENGTH_ERROR);
        MQLONG sl = in.i32(off + 12);
        if (sl < 0 || static_cast<size_t>(sl) > len - MQCFBS_STRUC_LENGTH_FIXED)
            return bad(MQRCCF_CFBS_STRING_LENGTH_ERR);
        p->bytes.assign(in.p + off + 16, in.p + off + 16 + sl);
        return 0;
    }
    case MQCFT_INTEGER_FILTER:
        if (len != MQCFIF_STRUC_LENGTH) return bad(MQRCCF_CFIF_LENGTH_ERROR);
        p->op = in.i32(off + 12);
        p->value = in.i32(off + 16);
        // A failure here leaves *p partly filled, which is harmless to the result because
        // pcf_decode drops the record when decode_param returns 1.
        if (!valid_operator(p->op)) return bad(MQRCCF_CFIF_OPERATOR_ERROR);
        return 0;
    case MQCFT_STRING_FILTER: {
        if (len < MQCFSF_STRUC_LENGTH_FIXED || len % 4) return bad(MQRCCF_CFSF_LENGTH_ERROR);
        p->op = in.i32(off + 12);
        p->ccsid = in.i32(off + 16);
        MQLONG sl = in.i32(off + 20);
        // The length is judged before the operator, so a filter with both faults is reported with
        // the length reason.
        if (sl < 0 || static_cast<size_t>(sl) > len - MQCFSF_STRUC_LENGTH_FIXED)
            return bad(MQRCCF_CFSF_FILTER_VAL_LEN_ERR);
        if (!valid_operator(p->op)) return bad(MQRCCF_CFSF_OPERATOR_ERROR);
        p->str.assign(reinterpret_cast<const char*>(in.p + off + 24), static_cast<size_t>(sl));
        return 0;
    }
    case MQCFT_BYTE_STRING_FILTER: {
        if (len < MQCFBF_STRUC_LENGTH_FIXED || len % 4) return bad(MQRCCF_CFBF_LENGTH_ERROR);
        p->op = in.i32(off + 12);
        MQLONG sl = in.i32(off + 16);
        if (sl < 0 || static_cast<size_t>(sl) > len - MQCFBF_STRUC_LENGTH_FIXED)
            return bad(MQRCCF_CFBF_FILTER_VAL_LEN_ERR);
        if (!valid_operator(p->op)) return bad(MQRCCF_CFBF_OPERATOR_ERROR);
        p->bytes.assign(in.p + off + 20, in.p + off + 20 + sl);
        return 0;
    }
    default:
        // MQCFT_GROUP has no case above, so a message with groups written by pcf_encode cannot be
        // read back with pcf_decode.
        return bad(MQRCCF_STRUCTURE_TYPE_ERROR);
    }
}

// Appends the bytes as they lie in memory, which is what makes the output machine order; nothing
// is swapped on the way out.
void put32(std::vector<uint8_t>* out, MQLONG v)
{
    uint8_t b[4];
    memcpy(b, &v, 4);
    out->insert(out->end(), b, b + 4);
}

void put64(std::vector<uint8_t>* out, int64_t v)
{
    uint8_t b[8];
    memcpy(b, &v, 8);
    out->insert(out->end(), b, b + 8);
}

// Overwrites four bytes already in the buffer and never grows it, so at + 4 must not exceed the
// current size. pcf_encode uses it for a StrucLength known only once the structure is complete.
void set32(std::vector<uint8_t>* out, size_t at, MQLONG v) { memcpy(out->data() + at, &v, 4); }

// Rounds up to a multiple of four: 21 becomes 24, and 24 stays 24.
size_t pad4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

}  // namespace

int pcf_decode(std::span<const uint8_t> data, MQLONG encoding, PcfMessage* out, PcfError* err)
{
    PcfIn in{data.data(), data.size(), (encoding & MQENC_INTEGER_MASK) == MQENC_INTEGER_REVERSED};
    *err = PcfError{};
    // Must precede the header reads, as PcfIn does no bounds checks. Data this short leaves *out
    // untouched.
    if (data.size() < MQCFH_STRUC_LENGTH) return fail(err, MQRCCF_CFH_LENGTH_ERROR, 0);
    MQCFH& h = out->hdr;
    h.Type = in.i32(0);
    h.StrucLength = in.i32(4);
    h.Version = in.i32(8);
    h.Command = in.i32(12);
    h.MsgSeqNumber = in.i32(16);
    h.Control = in.i32(20);
    h.CompCode = in.i32(24);
    h.Reason = in.i32(28);
    h.ParameterCount = in.i32(32);
    if (h.Type != MQCFT_COMMAND && h.Type != MQCFT_COMMAND_XR) return fail(err, MQRCCF_CFH_TYPE_ERROR, 0);
    if (h.StrucLength != MQCFH_STRUC_LENGTH) return fail(err, MQRCCF_CFH_LENGTH_ERROR, 0);
    if (h.Version < MQCFH_VERSION_1 || h.Version > MQCFH_VERSION_3) return fail(err, MQRCCF_CFH_VERSION_ERROR, 0);
    if (h.MsgSeqNumber < 1) return fail(err, MQRCCF_CFH_MSG_SEQ_NUMBER_ERR, 0);
    if (h.Control != MQCFC_LAST && h.Control != MQCFC_NOT_LAST) return fail(err, MQRCCF_CFH_CONTROL_ERROR, 0);
    if (h.ParameterCount < 0 || static_cast<size_t>(h.ParameterCount) > PCF_MAX_PARAMS)
        return fail(err, MQRCCF_CFH_PARM_COUNT_ERROR, 0);
    // From here on off never exceeds data.size(), since each step below is checked against the
    // bytes left. The unsigned subtractions data.size() - off rely on that.
    size_t off = MQCFH_STRUC_LENGTH;
    out->params.clear();
    for (MQLONG i = 0; i < h.ParameterCount; i++) {
        // A count that promises more structures than the data holds is the header's fault.
        if (data.size() - off < 12) return fail(err, MQRCCF_CFH_PARM_COUNT_ERROR, 0);
        // Type and id are read ahead of decode_param so that a bad length can still be reported
        // with the reason for its type and with the parameter's id.
        MQLONG type = in.i32(off);
        MQLONG sl = in.i32(off + 4);
        MQLONG id = in.i32(off + 8);
        // The 12 bytes are type, length and id. Testing the lower bound first also stops negative
        // lengths before the cast, and a length of 0, which would leave off standing still. With
        // 16 bytes left, a length of 20 is refused.
        if (sl < 12 || static_cast<size_t>(sl) > data.size() - off) {
            static const struct { MQLONG type, reason; } LENGTH_REASONS[] = {
                {MQCFT_INTEGER, MQRCCF_CFIN_LENGTH_ERROR},      {MQCFT_INTEGER64, MQRCCF_CFIN_LENGTH_ERROR},
                {MQCFT_INTEGER_LIST, MQRCCF_CFIL_LENGTH_ERROR}, {MQCFT_INTEGER64_LIST, MQRCCF_CFIL_LENGTH_ERROR},
                {MQCFT_STRING, MQRCCF_CFST_LENGTH_ERROR},       {MQCFT_STRING_LIST, MQRCCF_CFSL_LENGTH_ERROR},
                {MQCFT_BYTE_STRING, MQRCCF_CFBS_LENGTH_ERROR},  {MQCFT_INTEGER_FILTER, MQRCCF_CFIF_LENGTH_ERROR},
                {MQCFT_STRING_FILTER, MQRCCF_CFSF_LENGTH_ERROR}, {MQCFT_BYTE_STRING_FILTER, MQRCCF_CFBF_LENGTH_ERROR},
                {0, MQRCCF_STRUCTURE_TYPE_ERROR},
            };
            // The search stops at the row with type 0 when the type is unknown, and that row's
            // reason is then the one reported.
            size_t k = 0;
            while (LENGTH_REASONS[k].type && LENGTH_REASONS[k].type != type) k++;
            return fail(err, LENGTH_REASONS[k].reason, id);
        }
        PcfParam p;
        // A parameter joins the list only when fully decoded. Those before the faulty one remain
        // in out->params, so a caller must look at the return value before using them.
        if (decode_param(in, off, static_cast<size_t>(sl), &p, err)) return 1;
        out->params.push_back(std::move(p));
        // Advances by the stated length rather than by the bytes used, which steps over padding.
        off += static_cast<size_t>(sl);
    }
    // Bytes left over mean that the header counted too few structures.
    if (off != data.size()) return fail(err, MQRCCF_CFH_PARM_COUNT_ERROR, 0);
    return 0;
}

void pcf_encode(const PcfMessage& msg, std::vector<uint8_t>* out)
{
    const MQCFH& h = msg.hdr;
    put32(out, h.Type);
    // Written as a constant, so callers need not fill in hdr.StrucLength; hdr.ParameterCount is
    // likewise ignored and computed below.
    put32(out, MQCFH_STRUC_LENGTH);
    put32(out, h.Version);
    put32(out, h.Command);
    put32(out, h.MsgSeqNumber);
    put32(out, h.Control);
    put32(out, h.CompCode);
    put32(out, h.Reason);
    // A group (MQCFGR, value = its member count) is followed by its members in params: the
    // header counts only the structures outside any group.
    size_t members = 0;
    for (const PcfParam& p : msg.params)
        if (p.type == MQCFT_GROUP && p.value > 0) members += static_cast<size_t>(p.value);
    // For a group of 2, its two members and one more parameter, params holds 4 entries and 2 are
    // members, so the header says 2. A group that claims more members than exist yields 0 instead
    // of wrapping around.
    size_t top = members < msg.params.size() ? msg.params.size() - members : 0;
    put32(out, static_cast<MQLONG>(top));
    for (const PcfParam& p : msg.params) {
        // Lengths and padding are measured from start, not from the beginning of *out, so whatever
        // the buffer already held does not disturb them.
        size_t start = out->size();
        put32(out, p.type);
        put32(out, 0);  // StrucLength, set below
        put32(out, p.id);
        switch (p.type) {
        case MQCFT_INTEGER: put32(out, static_cast<MQLONG>(p.value)); break;
        case MQCFT_GROUP: put32(out, static_cast<MQLONG>(p.value)); break;
        case MQCFT_INTEGER64:
            put32(out, 0);
            put64(out, p.value);
            break;
        case MQCFT_INTEGER_LIST:
            put32(out, static_cast<MQLONG>(p.list.size()));
            for (int64_t v : p.list) put32(out, static_cast<MQLONG>(v));
            break;
        case MQCFT_INTEGER64_LIST:
            put32(out, static_cast<MQLONG>(p.list.size()));
            for (int64_t v : p.list) put64(out, v);
            break;
        case MQCFT_STRING:
            put32(out, p.ccsid);
            put32(out, static_cast<MQLONG>(p.str.size()));
            out->insert(out->end(), p.str.begin(), p.str.end());
            // The string length written above excludes this padding: "ABC" makes 20 + 3 = 23
            // bytes, one blank is added, and StrucLength becomes 24 while the string length stays
            // 3.
            out->resize(start + pad4(out->size() - start), ' ');
            break;
        case MQCFT_STRING_LIST: {
            // All strings share one width, that of the longest. "A" and "ABC" both take 3 bytes,
            // giving 24 + 6 = 30, padded to 32; a decoder gets the first one back with two
            // trailing blanks.
            size_t width = 0;
            for (const std::string& s : p.strs) width = s.size() > width ? s.size() : width;
            put32(out, p.ccsid);
            put32(out, static_cast<MQLONG>(p.strs.size()));
            put32(out, static_cast<MQLONG>(width));
            for (const std::string& s : p.strs) {
                out->insert(out->end(), s.begin(), s.end());
                out->insert(out->end(), width - s.size(), ' ');
            }
            out->resize(start + pad4(out->size() - start), ' ');
            break;
        }
        case MQCFT_BYTE_STRING:
            put32(out, static_cast<MQLONG>(p.bytes.size()));
            out->insert(out->end(), p.bytes.begin(), p.bytes.end());
            // Binary values are padded with zero bytes, not blanks.
            out->resize(start + pad4(out->size() - start), 0);
            break;
        case MQCFT_INTEGER_FILTER:
            put32(out, p.op);
            put32(out, static_cast<MQLONG>(p.value));
            break;
        case MQCFT_STRING_FILTER:
            put32(out, p.op);
            put32(out, p.ccsid);
            put32(out, static_cast<MQLONG>(p.str.size()));
            out->insert(out->end(), p.str.begin(), p.str.end());
            out->resize(start + pad4(out->size() - start), ' ');
            break;
        case MQCFT_BYTE_STRING_FILTER:
            put32(out, p.op);
            put32(out, static_cast<MQLONG>(p.bytes.size()));
            out->insert(out->end(), p.bytes.begin(), p.bytes.end());
            out->resize(start + pad4(out->size() - start), 0);
            break;
        // A type without a case is written as its 12 leading bytes alone.
        default: break;
        }
        // A group's length covers only its own 16 bytes; its members follow as structures with
        // lengths of their own.
        set32(out, start + 4, static_cast<MQLONG>(out->size() - start));
    }
}

PcfParam pcf_group(MQLONG id, size_t count)
{
    PcfParam p;
    p.type = MQCFT_GROUP;
    p.id = id;
    p.value = static_cast<int64_t>(count);
    return p;
}

// The value is held in 64 bits but pcf_encode writes the low 32 only, so 4294967296 would go out
// as 0. Larger values need pcf_int64.
PcfParam pcf_int(MQLONG id, int64_t value)
{
    PcfParam p;
    p.type = MQCFT_INTEGER;
    p.id = id;
    p.value = value;
    return p;
}

PcfParam pcf_int64(MQLONG id, int64_t value)
{
    PcfParam p = pcf_int(id, value);
    p.type = MQCFT_INTEGER64;
    return p;
}

// Labels the text with ccsid 1208 without converting it, so the caller must supply bytes already
// in that encoding.
PcfParam pcf_str(MQLONG id, const std::string& value)
{
    PcfParam p;
    p.type = MQCFT_STRING;
    p.id = id;
    p.ccsid = 1208;
    p.str = value;
    return p;
}

// As with pcf_int, each value is cut to 32 bits when encoded.
PcfParam pcf_ilist(MQLONG id, const std::vector<int64_t>& values)
{
    PcfParam p;
    p.type = MQCFT_INTEGER_LIST;
    p.id = id;
    p.list = values;
    return p;
}

PcfParam pcf_bytes(MQLONG id, std::span<const uint8_t> value)
{
    PcfParam p;
    p.type = MQCFT_BYTE_STRING;
    p.id = id;
    p.bytes.assign(value.begin(), value.end());
    return p;
}

// Scans in order, so a repeated id hides its later occurrences, and members of a group are found
// like other parameters. The pointer refers into params and is lost when that vector is changed or
// destroyed.
const PcfParam* pcf_find(const std::vector<PcfParam>& params, MQLONG id)
{
    for (const PcfParam& p : params)
        if (p.id == id) return &p;
    return nullptr;
}
