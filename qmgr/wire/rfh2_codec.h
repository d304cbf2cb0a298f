// Message properties as an MQRFH2 header: the one builder and parser that the queue manager
// (properties handed to an application in the data, PROPCTL) and the client library (MQMHBUF,
// MQBUFMH) share.
//
// The header is the fixed MQRFH2 followed by NameValueLength/NameValueData pairs, one folder
// per property prefix ("usr" for names without one): <usr><color>red</color><n dt='i4'>5</n>
// </usr>, each folder padded with blanks to a multiple of 4 bytes. Properties travel as
// WireProp (props_codec.h).
#pragma once

#include "qmgr/wire/props_codec.h"

#include <cmqc.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The name under which a property sits in its folder: "color" is "usr.color".
std::string wire_prop_full_name(const std::string& name);

// Appends to *out an MQRFH2 carrying props. Its Encoding, CodedCharSetId and Format describe
// the data that follows it (normally the message descriptor's before the header went in); its
// own integers are in machine order (MQENC_NATIVE), its NameValueCCSID 1208.
void wire_rfh2_build(const WireProps& props, MQLONG encoding, MQLONG ccsid, const MQCHAR* format,
                     std::vector<uint8_t>* out);

// What follows a parsed header: the Encoding, CodedCharSetId and Format of the data behind it.
struct WireRfh2Next {
    MQLONG encoding = MQENC_NATIVE;
    MQLONG ccsid = MQCCSI_UNDEFINED;
    MQCHAR8 format = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

// Parses the MQRFH2 at the start of data, its integers in encoding's byte order. Appends its
// properties to *props (a name set again replaces the earlier value), sets *headerLen to its
// StrucLength and *next from its fields. Returns MQRC_NONE or MQRC_RFH_FORMAT_ERROR (no MQRFH2
// version 2 there, a length that does not fit, a folder that is not well-formed, a value its
// dt attribute cannot hold); *props is unchanged on failure.
MQLONG wire_rfh2_parse(std::span<const uint8_t> data, MQLONG encoding, WireProps* props, size_t* headerLen,
                       WireRfh2Next* next);
