// Data conversion of MQGET with MQGMO_CONVERT: the chain of built-in headers (MQDLH, MQMDE,
// MQXQH, MQRFH2, MQTM) has its integers put in the requested byte order and its character
// fields in the requested character set, and MQSTR data is converted with the system's iconv.
// Each header's Encoding and CodedCharSetId are made to describe the converted part that
// follows it; where conversion stops, the headers before say what is left unconverted.
#include "qmgr/engine/engine_internal.h"

#include <cerrno>
#include <iconv.h>

// A coded character set and its name for iconv. UTF-16 (1200) follows the integer byte order
// of its Encoding.
struct QeCcsidName {
    MQLONG ccsid;
    const char* name;
};
static const QeCcsidName CCSID_NAMES[] = {
    {1208, "UTF-8"},      {819, "ISO-8859-1"}, {1252, "CP1252"},     {5348, "CP1252"},
    {37, "IBM037"},       {500, "IBM500"},     {1047, "IBM1047"},    {437, "IBM437"},
    {850, "IBM850"},      {932, "IBM-943"},    {943, "IBM-943"},     {954, "EUC-JP"},
    {5050, "EUC-JP"},     {367, "ANSI_X3.4-1968"}, {1202, "UTF-16LE"}, {0, nullptr}};

static int big_endian(MQLONG enc)
{
    return (enc & MQENC_INTEGER_MASK) == MQENC_INTEGER_NORMAL;
}

static const char* iconv_name(MQLONG ccsid, MQLONG enc)
{
    if (ccsid == 1200) return big_endian(enc) ? "UTF-16BE" : "UTF-16LE";
    for (const QeCcsidName* c = CCSID_NAMES; c->name; c++)
        if (c->ccsid == ccsid) return c->name;
    return nullptr;
}

static int known_ccsid(MQLONG ccsid)
{
    return iconv_name(ccsid, MQENC_NATIVE) != nullptr;
}

// Converts n bytes of text. Returns MQRC_NONE, MQRC_SOURCE_CCSID_ERROR or
// MQRC_TARGET_CCSID_ERROR (a character set this queue manager does not know), or
// MQRC_NOT_CONVERTED (bytes that are not text of the source set or have no form in the target).
static MQLONG conv_text(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                        std::vector<uint8_t>* out)
{
    const char* src = iconv_name(from, fromEnc);
    const char* dst = iconv_name(to, toEnc);
    if (!src) return MQRC_SOURCE_CCSID_ERROR;
    if (!dst) return MQRC_TARGET_CCSID_ERROR;
    out->clear();
    if (n == 0) return MQRC_NONE;
    iconv_t cd = iconv_open(dst, src);
    if (cd == (iconv_t)-1) return MQRC_TARGET_CCSID_ERROR;
    out->resize(n * 4 + 16);
    char* in = (char*)p;
    size_t inLeft = n;
    char* o = (char*)out->data();
    size_t outLeft = out->size();
    MQLONG r = MQRC_NONE;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != (size_t)-1) break;
        if (errno == E2BIG) {
            size_t used = out->size() - outLeft;
            out->resize(out->size() * 2);
            o = (char*)out->data() + used;
            outLeft = out->size() - used;
            continue;
        }
        r = MQRC_NOT_CONVERTED;  // EILSEQ, EINVAL: not text of the source set
        break;
    }
    if (r == MQRC_NONE && iconv(cd, nullptr, nullptr, &o, &outLeft) == (size_t)-1) r = MQRC_NOT_CONVERTED;
    out->resize(out->size() - outLeft);
    iconv_close(cd);
    return r;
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
    int ints[16];   // ended by -1
    QeCharRange chars[8];  // ended by {-1, 0}
    int nextEnc, nextCcsid, nextFormat;
};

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
    if (!known_ccsid(tCcsid)) return MQRC_TARGET_CCSID_ERROR;
    for (;;) {
        uint8_t* b = out->data() + pos;
        size_t rest = out->size() - pos;
        const QeHeaderRule* h = HEADER_RULES;
        while (h->format && fmt != h->format) h++;
        int same = big_endian(enc) == big_endian(tEnc) && ccsid == tCcsid;
        if (!h->format) {
            if (fmt == MQFMT_STRING) {
                if (same) return MQRC_NONE;
                std::vector<uint8_t> t;
                MQLONG r = conv_text(b, rest, ccsid, enc, tCcsid, tEnc, &t);
                if (r != MQRC_NONE) return r;
                out->resize(pos);
                out->insert(out->end(), t.begin(), t.end());
                described();
                return MQRC_NONE;
            }
            if (same) return MQRC_NONE;
            // Data of no format cannot be converted: a warning when it is the whole message,
            // nothing to say when it follows headers that were converted.
            if (fmt == MQFMT_NONE) return pos == 0 ? MQRC_FORMAT_ERROR : MQRC_NONE;
            return MQRC_FORMAT_ERROR;
        }
        if (!known_ccsid(ccsid)) return MQRC_SOURCE_CCSID_ERROR;
        size_t len = (size_t)h->length;
        if (!len) {
            if (rest < 36) return MQRC_FORMAT_ERROR;
            MQLONG sl = get32(b + 8, enc);
            if (sl < 36 || (size_t)sl > rest) return MQRC_FORMAT_ERROR;
            len = (size_t)sl;
        }
        if (rest < len) return MQRC_FORMAT_ERROR;
        // What follows, read before the header changes.
        MQLONG nEnc = h->nextEnc >= 0 ? get32(b + h->nextEnc, enc) : 0;
        MQLONG nCcsid = h->nextCcsid >= 0 ? get32(b + h->nextCcsid, enc) : 0;
        std::string nFmt = h->nextFormat >= 0 ? format_name(b + h->nextFormat, ccsid) : "";
        MQLONG r = convert_header(h, b, len, enc, ccsid, tEnc, tCcsid);
        if (r != MQRC_NONE) {
            out->assign(out->begin(), out->begin() + (long)pos);
            out->insert(out->end(), in.begin() + (long)pos, in.end());
            return r;
        }
        described();
        if (h->nextEnc < 0) return MQRC_NONE;
        prevEnc = (long)(pos + (size_t)h->nextEnc);
        prevCcsid = (long)(pos + (size_t)h->nextCcsid);
        enc = nEnc;
        if (nCcsid != MQCCSI_INHERIT) ccsid = nCcsid;
        fmt = nFmt;
        pos += len;
    }
}
