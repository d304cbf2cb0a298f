// Names of the request codes, for the queue manager's log.
#include "qmgr/wire/requests.h"

// Turns a request code into a short constant text by scanning a fixed table from the top.
struct WireCodeName {
    uint32_t code;
    const char* name;
};

// Rows need no order by code, since the scan compares them one by one. The last row's null name
// ends it, so a new code must go above that row.
static const WireCodeName WIRE_CODE_NAMES[] = {
    {WIRE_CONN, "CONN"},   {WIRE_DISC, "DISC"},     {WIRE_OPEN, "OPEN"},
    {WIRE_CLOSE, "CLOSE"}, {WIRE_PUT, "PUT"},       {WIRE_PUT1, "PUT1"},
    {WIRE_GET, "GET"},     {WIRE_INQ, "INQ"},       {WIRE_SET, "SET"},
    {WIRE_CMIT, "CMIT"},   {WIRE_BACK, "BACK"},     {WIRE_EVENTS, "EVENTS"},
    {WIRE_EVENT, "EVENT"}, {WIRE_ENDING, "ENDING"}, {WIRE_SHM, "SHM"}, {WIRE_CTL_PING, "PING"}, {WIRE_CTL_MQSC, "MQSC"},
    {WIRE_MCA_BIND, "MCA-BIND"}, {WIRE_MCA_MSG, "MCA-MSG"}, {WIRE_MCA_COMMIT, "MCA-COMMIT"},
    {WIRE_MCA_PING, "MCA-PING"}, {WIRE_MCA_HEARTBEAT, "MCA-HEARTBEAT"}, {WIRE_MCA_CLOSE, "MCA-CLOSE"},
    {WIRE_MCA_REQUEST, "MCA-REQUEST"},
    {WIRE_CTL_CMDSERV, "CMDSERV"}, {WIRE_PUT_ASYNC, "PUT-ASYNC"}, {WIRE_PUT1_ASYNC, "PUT1-ASYNC"},
    {WIRE_STAT, "STAT"}, {WIRE_IDS, "IDS"}, {WIRE_GET_AHEAD, "GET-AHEAD"},
    {0, nullptr},
};

const char* wire_code_name(uint32_t code)
{
    for (const WireCodeName* row = WIRE_CODE_NAMES; row->name != nullptr; row++)
        if (row->code == code)
            return row->name;
    // A code without a row is not an error: 103, for instance, reaches this line, so the caller
    // always gets a printable string.
    return "?";
}
