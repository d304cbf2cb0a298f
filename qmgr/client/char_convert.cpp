// MQXCNVC: character conversion between two coded character sets for applications and data
// conversion exits, through the system's iconv (qmgr/wire/ccsid.h), with IBM's options:
//   - MQDCC_SOURCE_ENC_* / MQDCC_TARGET_ENC_*: the byte order of a UTF-16 source or target;
//   - without MQDCC_FILL_TARGET_BUFFER the string keeps its converted length; one too long
//     for the target is cut after the last whole character (MQCC_WARNING,
//     MQRC_CONVERTED_MSG_TOO_BIG);
//   - with it the target is filled exactly: a shorter string is padded with blanks, a longer
//     one loses its insignificant tail (trailing blanks, what follows the first null) before it
//     is cut, and DataLength is TargetLength;
//   - a character the target set lacks becomes its substitution character; bytes that are no
//     text of the source set fail with MQRC_DBCS_ERROR.
// MQDCC_DEFAULT_CONVERSION and MQDCC_INT_DEFAULT_CONVERSION are accepted: every set known here
// converts directly, so no approximating default set is ever needed.
#include "qmgr/client/client.h"
#include "qmgr/wire/ccsid.h"

#include <cmqxc.h>

#include <cstring>
#include <vector>

namespace {

// The byte order a MQDCC_*_ENC_* value (already divided by its factor) names, or -1.
MQLONG cl_dcc_encoding(MQLONG v)
{
    switch (v) {
    case 0: return MQENC_NATIVE;
    case 1: return MQENC_INTEGER_NORMAL;
    case 2: return MQENC_INTEGER_REVERSED;
    default: return -1;
    }
}

// The blank of a character set, converted from ISO-8859-1 (empty when it has none).
std::vector<uint8_t> cl_blank(MQLONG ccsid, MQLONG enc)
{
    std::vector<uint8_t> b;
    const uint8_t space = ' ';
    if (wire_convert_text(&space, 1, 819, MQENC_NATIVE, ccsid, enc, &b) != MQRC_NONE) b.clear();
    return b;
}

// Drops the insignificant tail of converted text: everything after the first null, then the
// trailing blanks. unit is the width of one null or blank.
size_t cl_significant(const uint8_t* p, size_t n, const std::vector<uint8_t>& blank)
{
    size_t unit = blank.empty() ? 1 : blank.size();
    for (size_t i = 0; i + unit <= n; i += unit) {
        size_t z = 0;
        while (z < unit && p[i + z] == 0) z++;
        if (z == unit) {
            n = i + unit;
            break;
        }
    }
    while (!blank.empty() && n >= unit && memcmp(p + n - unit, blank.data(), unit) == 0) n -= unit;
    return n;
}

}  // namespace

CL_EXPORT void MQXCNVC(MQHCONN Hconn, MQLONG Options, MQLONG SourceCCSID, MQLONG SourceLength, PMQCHAR pSourceBuffer,
                       MQLONG TargetCCSID, MQLONG TargetLength, PMQCHAR pTargetBuffer, PMQLONG pDataLength,
                       PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = cl_conn_check(Hconn);
    const MQLONG known = MQDCC_DEFAULT_CONVERSION | MQDCC_FILL_TARGET_BUFFER | MQDCC_INT_DEFAULT_CONVERSION |
                         MQDCC_SOURCE_ENC_MASK | MQDCC_TARGET_ENC_MASK;
    MQLONG srcEnc = cl_dcc_encoding((Options & MQDCC_SOURCE_ENC_MASK) / MQDCC_SOURCE_ENC_FACTOR);
    MQLONG tgtEnc = cl_dcc_encoding((Options & MQDCC_TARGET_ENC_MASK) / MQDCC_TARGET_ENC_FACTOR);
    int fill = (Options & MQDCC_FILL_TARGET_BUFFER) != 0;
    if (rc == MQRC_NONE && (Options & ~known) != 0)
        rc = MQRC_OPTIONS_ERROR;
    if (rc == MQRC_NONE && srcEnc < 0)
        rc = MQRC_SOURCE_INTEGER_ENC_ERROR;
    if (rc == MQRC_NONE && tgtEnc < 0)
        rc = MQRC_TARGET_INTEGER_ENC_ERROR;
    if (rc == MQRC_NONE && wire_ccsid_name(SourceCCSID, srcEnc) == nullptr)
        rc = MQRC_SOURCE_CCSID_ERROR;
    if (rc == MQRC_NONE && wire_ccsid_name(TargetCCSID, tgtEnc) == nullptr)
        rc = MQRC_TARGET_CCSID_ERROR;
    // UTF-16 is two bytes a character: an odd length is no such string.
    if (rc == MQRC_NONE && (SourceLength < 0 || (SourceCCSID == 1200 && SourceLength % 2 != 0)))
        rc = MQRC_SOURCE_LENGTH_ERROR;
    if (rc == MQRC_NONE && SourceLength > 0 && pSourceBuffer == nullptr)
        rc = MQRC_SOURCE_BUFFER_ERROR;
    if (rc == MQRC_NONE && TargetLength < 0)
        rc = MQRC_TARGET_LENGTH_ERROR;
    if (rc == MQRC_NONE && TargetLength > 0 && pTargetBuffer == nullptr)
        rc = MQRC_TARGET_BUFFER_ERROR;
    if (rc == MQRC_NONE && pDataLength == nullptr)
        rc = MQRC_DATA_LENGTH_ERROR;
    std::vector<uint8_t> blank;
    if (rc == MQRC_NONE && fill) {
        blank = cl_blank(TargetCCSID, tgtEnc);
        // Filling needs whole blanks: an odd length in a two-byte set cannot be filled.
        if (!blank.empty() && TargetLength % static_cast<MQLONG>(blank.size()) != 0)
            rc = MQRC_TARGET_LENGTH_ERROR;
    }
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(pSourceBuffer);
    uint8_t* dst = reinterpret_cast<uint8_t*>(pTargetBuffer);
    size_t srcLen = static_cast<size_t>(SourceLength), room = static_cast<size_t>(TargetLength);
    size_t written = 0, consumed = 0;
    if (!fill) {
        rc = wire_convert_into(src, srcLen, SourceCCSID, srcEnc, TargetCCSID, tgtEnc, dst, room, 1, &written, &consumed);
        *pDataLength = static_cast<MQLONG>(written);
        if (rc == MQRC_NOT_CONVERTED)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_DBCS_ERROR);
        return cl_set(pCompCode, pReason, rc == MQRC_NONE ? MQCC_OK : MQCC_WARNING, rc);
    }
    // Filling: the whole string first, its insignificant tail dropped when it is too long.
    std::vector<uint8_t> whole(srcLen * 4 + 16);
    rc = wire_convert_into(src, srcLen, SourceCCSID, srcEnc, TargetCCSID, tgtEnc, whole.data(), whole.size(), 1,
                           &written, &consumed);
    if (rc == MQRC_NOT_CONVERTED)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_DBCS_ERROR);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    size_t n = written > room ? cl_significant(whole.data(), written, blank) : written;
    MQLONG reason = MQRC_NONE;
    if (n > room) {
        // Still too long: as much as fits, cut after a whole character.
        reason = wire_convert_into(src, srcLen, SourceCCSID, srcEnc, TargetCCSID, tgtEnc, dst, room, 1, &n, &consumed);
        if (reason == MQRC_NONE)
            reason = MQRC_CONVERTED_MSG_TOO_BIG;
    } else if (n > 0) {
        memcpy(dst, whole.data(), n);
    }
    size_t unit = blank.empty() ? 1 : blank.size();
    while (n + unit <= room) {
        if (blank.empty())
            dst[n] = ' ';
        else
            memcpy(dst + n, blank.data(), unit);
        n += unit;
    }
    *pDataLength = TargetLength;
    cl_set(pCompCode, pReason, reason == MQRC_NONE ? MQCC_OK : MQCC_WARNING, reason);
}
