// Data conversion of MQGET with MQGMO_CONVERT: the chain of built-in headers (MQDLH, MQMDE,
// MQXQH, MQRFH2, MQTM, MQCIH, MQIIH) has its integers put in the requested byte order and its character
// fields in the requested character set, PCF messages (MQADMIN, MQEVENT, MQPCF) likewise, and
// MQSTR data is converted with the system's iconv.
// Each header's Encoding and CodedCharSetId are made to describe the converted part that
// follows it; where conversion stops, the headers before say what is left unconverted.
// MQCIH and MQIIH are the exception IBM documents: their Encoding and CodedCharSetId are
// reserved, and the data behind them is in the header's own character set and encoding, so
// they and what follows them are converted (or left) as one.
#include "qmgr/engine/engine_internal.h"

#include "qmgr/wire/ccsid.h"

#include <algorithm>
#include <cmqcfc.h>

static int big_endian(MQLONG enc)
{
    return (enc & MQENC_INTEGER_MASK) == MQENC_INTEGER_NORMAL;
}

static int known_ccsid(MQLONG ccsid)
{
    return wire_ccsid_name(ccsid, MQENC_NATIVE) != nullptr;
}

static MQLONG conv_text(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                        std::vector<uint8_t>* out)
{
    return wire_convert_text(p, n, from, fromEnc, to, toEnc, out);
}

static MQLONG get32(const uint8_t* p, MQLONG enc)
{
    uint32_t v = big_endian(enc) ? ((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3])
                                 : ((uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]);
    return (MQLONG)v;
}

static void put32(uint8_t* p, MQLONG value, MQLONG enc)
{
    uint32_t v = (uint32_t)value;
    for (int i = 0; i < 4; i++) {
        int shift = big_endian(enc) ? 24 - 8 * i : 8 * i;
        p[i] = (uint8_t)(v >> shift);
    }
}

// One fixed character field (or a run of them) of a header.
struct QeCharRange {
    int off, len;
};

// A built-in header: its Format name, fixed length (0: StrucLength at offset 8 gives it), the
// offsets of its integers and character fields, and where it says what follows it (-1: it is
// the last structure).
struct QeHeaderRule {
    const char* format;
    int length;
    int ints[24];   // ended by -1
    QeCharRange chars[8];  // ended by {-1, 0}
    int nextEnc, nextCcsid, nextFormat;  // QE_INHERIT: what follows is in the header's own
    int length2;    // a second version's length (0: one version); its further integers follow
    int ints2[8];   // ended by -1
};
constexpr int QE_INHERIT = -2;

// MQXQH holds a version-1 MQMD at offset 104.
#define XMD(x) (104 + (x))
static const QeHeaderRule HEADER_RULES[] = {
    {MQFMT_DEAD_LETTER_HEADER, 172, {4, 8, 108, 112, 124, -1},
     {{0, 4}, {12, 96}, {116, 8}, {128, 44}, {-1, 0}}, 108, 112, 116},
    {MQFMT_MD_EXTENSION, 72, {4, 8, 12, 16, 28, 56, 60, 64, 68, -1}, {{0, 4}, {20, 8}, {-1, 0}}, 12, 16, 20},
    {MQFMT_XMIT_Q_HEADER, 428,
     {4, XMD(4), XMD(8), XMD(12), XMD(16), XMD(20), XMD(24), XMD(28), XMD(40), XMD(44), XMD(96), XMD(272), -1},
     {{0, 4}, {8, 96}, {XMD(0), 4}, {XMD(32), 8}, {XMD(100), 108}, {XMD(240), 32}, {XMD(276), 48}, {-1, 0}},
     XMD(24), XMD(28), XMD(32)},
    {MQFMT_RF_HEADER_2, 0, {4, 8, 12, 16, 28, 32, -1}, {{0, 4}, {20, 8}, {-1, 0}}, 12, 16, 20},
    {MQFMT_TRIGGER, 684, {4, 168, -1}, {{0, 4}, {8, 160}, {172, 512}, {-1, 0}}, -1, -1, -1},
    // MQCIH: version 1 is 164 bytes, version 2 adds four integers; Facility (76, 8 bytes) and
    // the reserved Encoding/CodedCharSetId are not text.
    {MQFMT_CICS, MQCIH_LENGTH_1, {4, 8, 12, 16, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, -1},
     {{0, 4}, {20, 8}, {84, 80}, {-1, 0}}, QE_INHERIT, QE_INHERIT, 20, MQCIH_LENGTH_2, {164, 168, 172, 176, -1}},
    // MQIIH: TranInstanceId (64, 16 bytes) is not text.
    {MQFMT_IMS, MQIIH_LENGTH_1, {4, 8, 12, 16, 28, -1}, {{0, 4}, {20, 8}, {32, 32}, {80, 4}, {-1, 0}}, QE_INHERIT,
     QE_INHERIT, 20},
    {nullptr, 0, {-1}, {{-1, 0}}, -1, -1, -1}};

// The Format name at p (in character set ccsid) as ASCII text, for comparing with MQFMT_*.
static std::string format_name(const uint8_t* p, MQLONG ccsid)
{
    std::vector<uint8_t> t;
    if (ccsid != 1208 && ccsid != 819 && known_ccsid(ccsid) &&
        conv_text(p, 8, ccsid, MQENC_NATIVE, 819, MQENC_NATIVE, &t) == MQRC_NONE && t.size() == 8)
        return std::string(t.begin(), t.end());
    return std::string((const char*)p, 8);
}

// Converts one header in place (b: its bytes, len long). Returns a reason.
static MQLONG convert_header(const QeHeaderRule* h, uint8_t* b, size_t len, MQLONG enc, MQLONG ccsid, MQLONG tEnc,
                             MQLONG tCcsid)
{
    if (big_endian(enc) != big_endian(tEnc)) {
        for (const int* o = h->ints; *o >= 0; o++) put32(b + *o, get32(b + *o, enc), tEnc);
        if (h->length2 && len >= (size_t)h->length2)
            for (const int* o = h->ints2; *o >= 0; o++) put32(b + *o, get32(b + *o, enc), tEnc);
        if (!h->length) {
            // MQRFH2: the lengths of its name/value data follow the fixed part.
            size_t pos = 36;
            while (pos + 4 <= len) {
                MQLONG n = get32(b + pos, enc);
                put32(b + pos, n, tEnc);
                if (n < 0 || (size_t)n > len - pos - 4) return MQRC_FORMAT_ERROR;
                pos += 4 + (size_t)n;
            }
        }
    }
    if (ccsid != tCcsid) {
        for (const QeCharRange* c = h->chars; c->off >= 0; c++) {
            std::vector<uint8_t> t;
            MQLONG r = conv_text(b + c->off, (size_t)c->len, ccsid, enc, tCcsid, tEnc, &t);
            if (r != MQRC_NONE) return r;
            // A field keeps its width: a character set of other widths leaves it as it was.
            if (t.size() == (size_t)c->len) memcpy(b + c->off, t.data(), t.size());
        }
    }
    return MQRC_NONE;
}

// A PCF parameter structure: how many integers lead it (after Type and StrucLength they are
// all four-byte), where the count of its list is (-1: none) and how long each element is (4
// integers, 8 64-bit integers, 0 bytes or text), where its CCSID and text are (-1: none).
struct QePcfRule {
    MQLONG type;
    int leadInts;    // integers at the start, Type and StrucLength included
    int countAt;     // offset of the element count of a list (-1: not a list)
    int elemSize;    // 4, 8, or 0 (no numeric elements)
    int ccsidAt;     // offset of its CodedCharSetId (-1: no text)
    int textLenAt;   // offset of the text length (string lists: of each string)
    int textAt;      // offset of the text
};
static const QePcfRule PCF_RULES[] = {
    {MQCFT_INTEGER, 4, -1, 0, -1, -1, -1},
    {MQCFT_INTEGER_LIST, 4, 12, 4, -1, -1, -1},
    {MQCFT_INTEGER64, 4, -1, 8, -1, -1, -1},
    {MQCFT_INTEGER64_LIST, 4, 12, 8, -1, -1, -1},
    {MQCFT_STRING, 5, -1, 0, 12, 16, 20},
    {MQCFT_STRING_LIST, 6, 16, 0, 12, 20, 24},
    {MQCFT_BYTE_STRING, 4, -1, 0, -1, -1, -1},
    {MQCFT_GROUP, 4, -1, 0, -1, -1, -1},
    {MQCFT_INTEGER_FILTER, 5, -1, 0, -1, -1, -1},
    {MQCFT_STRING_FILTER, 6, -1, 0, 16, 20, 24},
    {MQCFT_BYTE_STRING_FILTER, 5, -1, 0, -1, -1, -1},
    {0, 0, 0, 0, 0, 0, 0}};

// Converts a PCF message (MQCFH and its parameters) in place. Strings change character set
// only where their length stays; a string of another length is left as it was. Returns a reason.
static MQLONG convert_pcf(uint8_t* b, size_t len, MQLONG enc, MQLONG ccsid, MQLONG tEnc, MQLONG tCcsid)
{
    if (len < sizeof(MQCFH)) return MQRC_FORMAT_ERROR;
    int swap = big_endian(enc) != big_endian(tEnc);
    for (size_t o = 0; o < sizeof(MQCFH) && swap; o += 4) put32(b + o, get32(b + o, enc), tEnc);
    size_t pos = sizeof(MQCFH);
    while (pos + 8 <= len) {
        uint8_t* p = b + pos;
        MQLONG type = get32(p, enc), sl = get32(p + 4, enc);
        const QePcfRule* r = PCF_RULES;
        while (r->type && r->type != type) r++;
        if (!r->type || sl < 4 * r->leadInts || (size_t)sl > len - pos) return MQRC_FORMAT_ERROR;
        size_t n = (size_t)sl;
        MQLONG count = r->countAt >= 0 ? get32(p + r->countAt, enc) : 0;
        MQLONG pccsid = r->ccsidAt >= 0 ? get32(p + r->ccsidAt, enc) : 0;
        MQLONG tlen = r->textLenAt >= 0 ? get32(p + r->textLenAt, enc) : 0;
        size_t elems = r->elemSize ? (size_t)(r->countAt >= 0 ? count : 1) : 0;
        size_t first = (size_t)(4 * r->leadInts);
        if (count < 0 || tlen < 0 || first + elems * (size_t)r->elemSize > n) return MQRC_FORMAT_ERROR;
        if (swap) {
            for (int i = 0; i < r->leadInts; i++) put32(p + 4 * i, get32(p + 4 * i, enc), tEnc);
            for (size_t i = 0; i < elems; i++) {
                uint8_t* e = p + first + i * (size_t)r->elemSize;
                if (r->elemSize == 4) put32(e, get32(e, enc), tEnc);
                if (r->elemSize == 8) std::reverse(e, e + 8);
            }
        }
        if (r->textAt >= 0) {
            MQLONG from = pccsid == MQCCSI_DEFAULT ? ccsid : pccsid;
            size_t strings = r->countAt >= 0 ? (size_t)count : 1;
            if ((size_t)r->textAt + strings * (size_t)tlen > n) return MQRC_FORMAT_ERROR;
            if (from != tCcsid) {
                for (size_t i = 0; i < strings; i++) {
                    uint8_t* t = p + r->textAt + i * (size_t)tlen;
                    std::vector<uint8_t> c;
                    MQLONG cr = conv_text(t, (size_t)tlen, from, enc, tCcsid, tEnc, &c);
                    if (cr != MQRC_NONE) return cr;
                    if (c.size() == (size_t)tlen) memcpy(t, c.data(), c.size());
                }
                if (pccsid != MQCCSI_DEFAULT) put32(p + r->ccsidAt, tCcsid, tEnc);
            }
        }
        pos += n;
    }
    return MQRC_NONE;
}

static int is_pcf_format(const std::string& fmt)
{
    return fmt == MQFMT_ADMIN || fmt == MQFMT_EVENT || fmt == MQFMT_PCF;
}

MQLONG qe_convert(std::span<const uint8_t> in, const MQMD& md, MQLONG tEnc, MQLONG tCcsid,
                  std::vector<uint8_t>* out, MQLONG* outEnc, MQLONG* outCcsid)
{
    out->assign(in.begin(), in.end());
    *outEnc = md.Encoding;
    *outCcsid = md.CodedCharSetId;
    std::string fmt(md.Format, 8);
    MQLONG enc = md.Encoding, ccsid = md.CodedCharSetId;
    size_t pos = 0;
    // Where the structure before says how the current part is encoded (-1: the descriptor).
    long prevEnc = -1, prevCcsid = -1;
    auto described = [&](void) {
        // The part that follows the previous structure is now in the target encoding.
        if (prevEnc < 0) {
            *outEnc = tEnc;
            *outCcsid = tCcsid;
            return;
        }
        put32(out->data() + prevEnc, tEnc, tEnc);
        if (get32(out->data() + prevCcsid, tEnc) != MQCCSI_INHERIT) put32(out->data() + prevCcsid, tCcsid, tEnc);
    };
    // The first of a run of headers whose data is in their own encoding (MQCIH, MQIIH), and
    // what described that run before conversion: a failure behind them leaves the run as a whole.
    long inheritFrom = -1;
    MQLONG runEnc = md.Encoding, runCcsid = md.CodedCharSetId;
    auto fail = [&](MQLONG r, size_t at) {
        size_t from = inheritFrom >= 0 ? (size_t)inheritFrom : at;
        out->assign(out->begin(), out->begin() + (long)from);
        out->insert(out->end(), in.begin() + (long)from, in.end());
        if (inheritFrom >= 0) {
            if (prevEnc < 0) {
                *outEnc = md.Encoding;
                *outCcsid = md.CodedCharSetId;
            } else {
                put32(out->data() + prevEnc, runEnc, tEnc);
                if (get32(out->data() + prevCcsid, tEnc) != MQCCSI_INHERIT) put32(out->data() + prevCcsid, runCcsid, tEnc);
            }
        }
        return r;
    };
    if (!known_ccsid(tCcsid)) return MQRC_TARGET_CCSID_ERROR;
    for (;;) {
        uint8_t* b = out->data() + pos;
        size_t rest = out->size() - pos;
        const QeHeaderRule* h = HEADER_RULES;
        while (h->format && fmt != h->format) h++;
        int same = big_endian(enc) == big_endian(tEnc) && ccsid == tCcsid;
        if (!h->format) {
            if (is_pcf_format(fmt)) {
                if (same) return MQRC_NONE;
                if (!known_ccsid(ccsid)) return MQRC_SOURCE_CCSID_ERROR;
                MQLONG r = convert_pcf(b, rest, enc, ccsid, tEnc, tCcsid);
                if (r != MQRC_NONE) return fail(r, pos);
                described();
                return MQRC_NONE;
            }
            if (fmt == MQFMT_STRING) {
                if (same) return MQRC_NONE;
                std::vector<uint8_t> t;
                MQLONG r = conv_text(b, rest, ccsid, enc, tCcsid, tEnc, &t);
                if (r != MQRC_NONE) return inheritFrom >= 0 ? fail(r, pos) : r;
                out->resize(pos);
                out->insert(out->end(), t.begin(), t.end());
                described();
                return MQRC_NONE;
            }
            if (same) return MQRC_NONE;
            // Data of no format cannot be converted: a warning when it is the whole message,
            // nothing to say when it follows headers that were converted.
            if (fmt == MQFMT_NONE) return pos == 0 ? MQRC_FORMAT_ERROR : MQRC_NONE;
            return inheritFrom >= 0 ? fail(MQRC_FORMAT_ERROR, pos) : MQRC_FORMAT_ERROR;
        }
        if (!known_ccsid(ccsid)) return MQRC_SOURCE_CCSID_ERROR;
        size_t len = (size_t)h->length;
        if (!len) {
            if (rest < 36) return MQRC_FORMAT_ERROR;
            MQLONG sl = get32(b + 8, enc);
            if (sl < 36 || (size_t)sl > rest) return MQRC_FORMAT_ERROR;
            len = (size_t)sl;
        } else if (h->length2) {
            // A header of two versions: StrucLength must be one of them.
            if (rest < 12) return MQRC_FORMAT_ERROR;
            MQLONG sl = get32(b + 8, enc);
            if (sl != h->length && sl != h->length2) return MQRC_FORMAT_ERROR;
            len = (size_t)sl;
        }
        if (rest < len) return MQRC_FORMAT_ERROR;
        int inherit = h->nextEnc == QE_INHERIT;
        if (inherit && inheritFrom < 0) {
            inheritFrom = (long)pos;
            runEnc = enc;
            runCcsid = ccsid;
        }
        // What follows, read before the header changes.
        MQLONG nEnc = h->nextEnc >= 0 ? get32(b + h->nextEnc, enc) : inherit ? enc : 0;
        MQLONG nCcsid = h->nextCcsid >= 0 ? get32(b + h->nextCcsid, enc) : inherit ? ccsid : 0;
        std::string nFmt = h->nextFormat >= 0 ? format_name(b + h->nextFormat, ccsid) : "";
        MQLONG r = convert_header(h, b, len, enc, ccsid, tEnc, tCcsid);
        if (r != MQRC_NONE) return fail(r, pos);
        described();
        if (h->nextEnc == -1) return MQRC_NONE;
        if (!inherit) {
            prevEnc = (long)(pos + (size_t)h->nextEnc);
            prevCcsid = (long)(pos + (size_t)h->nextCcsid);
            inheritFrom = -1;
        }
        enc = nEnc;
        if (nCcsid != MQCCSI_INHERIT) ccsid = nCcsid;
        fmt = nFmt;
        pos += len;
    }
}

MQLONG qe_convert_data(std::span<const uint8_t> in, const MQMD& md, MQLONG tEnc, MQLONG tCcsid,
                       std::vector<uint8_t>* out, MQLONG* outEnc, MQLONG* outCcsid)
{
    return qe_convert(in, md, tEnc, tCcsid, out, outEnc, outCcsid);
}
