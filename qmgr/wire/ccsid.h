// Coded character sets as the system's iconv knows them: the CCSIDs this queue manager and
// its client library convert between, and text conversion between two of them. Shared by
// MQGET's data conversion and MQINQMP's MQIMPO_CONVERT_VALUE.
#pragma once

#include <cmqc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The iconv name of a CCSID, or null when it is not one this system converts. UTF-16 (1200)
// takes the integer byte order of encoding (MQENC_*).
const char* wire_ccsid_name(MQLONG ccsid, MQLONG encoding);

// Converts n bytes of text from one CCSID to another into *out. Returns MQRC_NONE,
// MQRC_SOURCE_CCSID_ERROR or MQRC_TARGET_CCSID_ERROR (a CCSID not known here), or
// MQRC_NOT_CONVERTED (bytes that are not text of the source set, or characters the target
// set lacks; *out then holds what was converted before them).
MQLONG wire_convert_text(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                         std::vector<uint8_t>* out);

// Converts n bytes of text into dst (dstLen bytes), stopping before the first character that
// does not fit whole. *written is the bytes put in dst, *consumed the source bytes they came
// from. With substitute, a source character the target set lacks becomes the target's
// substitution character (SUB, U+001A) instead of stopping the conversion. Returns
// MQRC_NONE, MQRC_SOURCE_CCSID_ERROR, MQRC_TARGET_CCSID_ERROR, MQRC_CONVERTED_MSG_TOO_BIG
// (dst was too small) or MQRC_NOT_CONVERTED (bytes that are not text of the source set).
MQLONG wire_convert_into(const uint8_t* p, size_t n, MQLONG from, MQLONG fromEnc, MQLONG to, MQLONG toEnc,
                         uint8_t* dst, size_t dstLen, int substitute, size_t* written, size_t* consumed);
