// CCSIDs and text conversion through the system's iconv (no code-page tables of our own).
#include "qmgr/wire/ccsid.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

// A coded character set and its name for iconv.
struct WireCcsidName {
    MQLONG ccsid;
    const char* name;
};
// Several CCSIDs may share one iconv name, and the null name ends the scan. 1200 is absent because
// its name depends on the encoding as well.
static const WireCcsidName CCSID_NAMES[] = {
    {1208, "UTF-8"},  {819, "ISO-8859-1"}, {1252, "CP1252"},  {5348, "CP1252"}, {37, "IBM037"},
    {500, "IBM500"},  {1047, "IBM1047"},   {437, "IBM437"},   {850, "IBM850"},  {932, "IBM-943"},
    {943, "IBM-943"}, {954, "EUC-JP"},     {5050, "EUC-JP"},  {367, "ANSI_X3.4-1968"},
    {1202, "UTF-16LE"}, {0, nullptr}};

const char* wire_ccsid_name(MQLONG ccsid, MQLONG encoding)
{
    // Naming the byte order keeps iconv from writing a byte order mark, as plain "UTF-16" may. The
    // encoding matters for 1200 only; 1202 is little-endian whatever it says.
    if (ccsid == 1200)
        return (encoding & MQENC_INTEGER_MASK) == MQENC_INTEGER_NORMAL ? "UTF-16BE" : "UTF-16LE";
    for (const WireCcsidName* c = CCSID_NAMES; c->name; c++)
        if (c->ccsid == ccsid) return c->name;
    return nullptr;
}

// Converts all of the input into a vector that grows as needed. An unknown CCSID leaves *out
// untouched; a character that cannot be converted ends the work with MQRC_NOT_CONVERTED, and *out
// keeps what was converted before it.
MQLONG wire_convert_text(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                         std::vector<uint8_t>* out)
{
    const char* src = wire_ccsid_name(from, fromEnc);
    const char* dst = wire_ccsid_name(to, toEnc);
    if (!src) return MQRC_SOURCE_CCSID_ERROR;
    if (!dst) return MQRC_TARGET_CCSID_ERROR;
    out->clear();
    if (n == 0) return MQRC_NONE;
    iconv_t cd = iconv_open(dst, src);
    if (cd == (iconv_t)-1) return MQRC_TARGET_CCSID_ERROR;
    // A first guess that seldom has to grow: 10 input bytes get 56 bytes of output.
    out->resize(n * 4 + 16);
    char* in = (char*)p;
    size_t inLeft = n;
    char* o = (char*)out->data();
    size_t outLeft = out->size();
    MQLONG r = MQRC_NONE;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != (size_t)-1) break;
        if (errno == E2BIG) {
            // The resize may move the buffer, so the write position is rebuilt from its offset.
            // With 3 of 56 bytes left, used is 53, the size becomes 112 and outLeft 59.
            size_t used = out->size() - outLeft;
            out->resize(out->size() * 2);
            o = (char*)out->data() + used;
            outLeft = out->size() - used;
            continue;
        }
        r = MQRC_NOT_CONVERTED;  // EILSEQ or EINVAL
        break;
    }
    // A null input makes iconv write any closing shift sequence that a stateful target set needs.
    if (r == MQRC_NONE && iconv(cd, nullptr, nullptr, &o, &outLeft) == (size_t)-1) r = MQRC_NOT_CONVERTED;
    out->resize(out->size() - outLeft);
    iconv_close(cd);
    return r;
}

// Converts into a fixed buffer. On a stop part way, *written and *consumed tell how far it came,
// so the caller can use the converted part.
MQLONG wire_convert_into(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                         uint8_t* dst, size_t dstLen, int substitute, size_t* written, size_t* consumed)
{
    *written = *consumed = 0;
    const char* src = wire_ccsid_name(from, fromEnc);
    const char* tgt = wire_ccsid_name(to, toEnc);
    if (!src) return MQRC_SOURCE_CCSID_ERROR;
    if (!tgt) return MQRC_TARGET_CCSID_ERROR;
    iconv_t cd = iconv_open(tgt, src);
    if (cd == (iconv_t)-1) return MQRC_TARGET_CCSID_ERROR;
    // The substitution character in the target set, for characters the target lacks.
    uint8_t sub[8];
    size_t subLen = 0;
    if (substitute) {
        // Encoding U+001A through iconv gives the form the target needs, such as the two bytes 00
        // 1A for UTF-16BE. If this fails, subLen stays 0 and nothing is substituted.
        iconv_t sd = iconv_open(tgt, "UTF-8");
        if (sd != (iconv_t)-1) {
            char subIn[1] = {0x1A};
            char* si = subIn;
            size_t siLeft = 1, soLeft = sizeof sub;
            char* so = (char*)sub;
            if (iconv(sd, &si, &siLeft, &so, &soLeft) != (size_t)-1) subLen = sizeof sub - soLeft;
            iconv_close(sd);
        }
    }
    char* in = (char*)p;
    size_t inLeft = n;
    char* o = (char*)dst;
    size_t outLeft = dstLen;
    MQLONG r = MQRC_NONE;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != (size_t)-1) break;
        if (errno == E2BIG) {
            r = MQRC_CONVERTED_MSG_TOO_BIG;
            break;
        }
        // EILSEQ: a character the target lacks, or bytes that are not one of the source's.
        // Which of the two: the same bytes convert to UTF-8 when they are a source character.
        size_t step = 0;
        if (errno == EILSEQ && subLen > 0) {
            iconv_t probe = iconv_open("UTF-8", src);
            if (probe != (iconv_t)-1) {
                char tmp[16];
                // The shortest prefix that converts whole is the character's length. For a UTF-8
                // euro sign (E2 82 AC) going to ISO-8859-1, lengths 1 and 2 are incomplete and 3
                // succeeds, so step is 3.
                for (size_t k = 1; k <= 4 && k <= inLeft && !step; k++) {
                    char* pi = in;
                    size_t piLeft = k, poLeft = sizeof tmp;
                    char* po = tmp;
                    // Clears any state a failed shorter try left in the descriptor.
                    iconv(probe, nullptr, nullptr, nullptr, nullptr);
                    if (iconv(probe, &pi, &piLeft, &po, &poLeft) != (size_t)-1 && piLeft == 0) step = k;
                }
                iconv_close(probe);
            }
        }
        if (!step) {
            r = MQRC_NOT_CONVERTED;
            break;
        }
        // The substitute is written whole or not at all; without room, its source character stays
        // unconsumed.
        if (outLeft < subLen) {
            r = MQRC_CONVERTED_MSG_TOO_BIG;
            break;
        }
        memcpy(o, sub, subLen);
        o += subLen;
        outLeft -= subLen;
        in += step;
        inLeft -= step;
    }
    if (r == MQRC_NONE && iconv(cd, nullptr, nullptr, &o, &outLeft) == (size_t)-1)
        r = errno == E2BIG ? MQRC_CONVERTED_MSG_TOO_BIG : MQRC_NOT_CONVERTED;
    *written = dstLen - outLeft;
    *consumed = n - inLeft;
    iconv_close(cd);
    return r;
}
