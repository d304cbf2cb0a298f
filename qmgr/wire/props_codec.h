// Message properties as they travel: the one property record the client library's message
// handles and the queue manager's messages both hold, and the counted property list of put and
// get requests (see requests.h).
#pragma once

#include "qmgr/wire/frame.h"

#include <cmqc.h>

#include <string>
#include <vector>

// One message property: name as set by MQSETMP (e.g. "color", "usr.color"), its MQTYPE_* type
// and its value bytes in machine order (MQTYPE_STRING without terminator, MQTYPE_NULL empty).
// support/context/copyOptions are the MQPD fields that travel with the property.
struct WireProp {
    std::string name;
    MQLONG type = MQTYPE_STRING;
    std::vector<uint8_t> value;
    MQLONG support = MQPD_SUPPORT_OPTIONAL;
    MQLONG context = MQPD_NO_CONTEXT;
    MQLONG copyOptions = MQCOPY_DEFAULT;
};
using WireProps = std::vector<WireProp>;

// Appends the list (a null list is an empty one).
void wire_put_props(WireWriter* w, const WireProps* props);
// Reads the list into *out (replacing its content). Returns 0, or 1 when malformed (the reader
// is then bad).
int wire_get_props(WireReader* r, WireProps* out);
