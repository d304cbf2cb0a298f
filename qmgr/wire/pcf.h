// PCF messages as the command server reads and writes them: an MQCFH followed by parameter
// structures (MQCFIN, MQCFIN64, MQCFIL, MQCFIL64, MQCFST, MQCFSL, MQCFBS, MQCFIF, MQCFSF,
// MQCFBF), in either byte order, decoded into plain records and encoded back.
//
// The decoder is bounded: every length and count is checked against the bytes that are there
// before it is used, and the first fault ends decoding with the PCF reason IBM's command server
// answers for it (MQRCCF_CFH_*, MQRCCF_CFIN_LENGTH_ERROR, MQRCCF_STRUCTURE_TYPE_ERROR, ...) and
// the parameter id of the structure at fault when there is one.
#pragma once

#include <cmqc.h>
#include <cmqcfc.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One parameter structure. Which members carry the value depends on type:
//   MQCFT_INTEGER, MQCFT_INTEGER64         value
//   MQCFT_INTEGER_LIST, ..._INTEGER64_LIST  list
//   MQCFT_STRING                           str (as sent, blanks included), ccsid
//   MQCFT_STRING_LIST                      strs, ccsid
//   MQCFT_BYTE_STRING                      bytes
//   MQCFT_INTEGER_FILTER                   op, value
//   MQCFT_STRING_FILTER                    op, str, ccsid
//   MQCFT_BYTE_STRING_FILTER               op, bytes
struct PcfParam {
    MQLONG type = 0;
    MQLONG id = 0;
    MQLONG op = 0;
    MQLONG ccsid = 0;
    int64_t value = 0;
    std::string str;
    std::vector<std::string> strs;
    std::vector<uint8_t> bytes;
    std::vector<int64_t> list;
};

struct PcfMessage {
    MQCFH hdr{};
    std::vector<PcfParam> params;
};

// Where decoding failed: a PCF reason and the parameter id of the structure at fault (0 when
// the header itself is wrong).
struct PcfError {
    MQLONG reason = 0;
    MQLONG parameter = 0;
};

// Upper bound of structures in one message and of values in one list.
constexpr size_t PCF_MAX_PARAMS = 4096;
constexpr size_t PCF_MAX_LIST = 65536;

// Decodes a whole PCF message. encoding is the MQMD Encoding of the data (MQENC_INTEGER_REVERSED
// set: little-endian integers, else big-endian). The header's ParameterCount must match the
// structures that follow and the structures must fill the data exactly. Returns 0, or 1 with
// *err set; *out holds the header even on failure once its 36 bytes were read.
int pcf_decode(std::span<const uint8_t> data, MQLONG encoding, PcfMessage* out, PcfError* err);

// Appends the encoding of one message in the machine's byte order (MQENC_NATIVE): the header
// with ParameterCount and StrucLength set from the parameters, strings padded to a multiple of
// four bytes with blanks as IBM's command server sends them.
void pcf_encode(const PcfMessage& msg, std::vector<uint8_t>* out);

// Builders of parameters.
PcfParam pcf_int(MQLONG id, int64_t value);
PcfParam pcf_int64(MQLONG id, int64_t value);
PcfParam pcf_str(MQLONG id, const std::string& value);
PcfParam pcf_ilist(MQLONG id, const std::vector<int64_t>& values);
PcfParam pcf_bytes(MQLONG id, std::span<const uint8_t> value);
// An MQCFGR of count members, for pcf_encode: the members follow it in the parameter list.
PcfParam pcf_group(MQLONG id, size_t count);

// The first parameter with this id, or null.
const PcfParam* pcf_find(const std::vector<PcfParam>& params, MQLONG id);
