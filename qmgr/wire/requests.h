// The request codes of the frame format and the items each request and reply carries.
//
// Every reply starts with i32 CompCode, i32 Reason. Structures travel as blocks of their full
// current layout (MQOD 424, MQMD 364, MQPMO 184, MQGMO 112, MQCNO is never sent); the Version
// field inside tells the queue manager which fields the application really supplied.
//
//   WIRE_CONN     req: block qmName, i32 cnoOptions, block applName, i32 pid, i32 tid,
//                      block channel (the SVRCONN channel of a client connection; empty for
//                      local bindings), i32 authType (MQCSP_AUTH_*, -1 when no MQCSP was
//                      given), block cspUserId, block cspPassword, block clientUser (the
//                      client process's own user name), i32 maxMsgLength (the client channel
//                      definition's MaxMsgLength; 0 for local bindings or no limit)
//                 rep: cc, rc, i64 connectionId, block qmName (the queue manager's own name),
//                      i64 eventKey (the secret a WIRE_EVENTS request must show), block qmId
//                      (the queue manager's identifier, for reconnection to the same one),
//                      i32 maxMsgLength (the channel's negotiated maximum message length: the
//                      lower of the client's and the SVRCONN channel's; 0 for local bindings)
//   WIRE_DISC     req: -                              rep: cc, rc      (commits, ends the session)
//   WIRE_OPEN     req: block MQOD, i32 options, block MQOR[n]
//                 rep: cc, rc, i32 hobj, block MQOD, block MQRR[n]
//   WIRE_CLOSE    req: i32 hobj, i32 options          rep: cc, rc
//   WIRE_PUT      req: i32 hobj, block MQMD, block MQPMO, block data, props, block putMsgRecs,
//                      i32 responseRecCount
//                 rep: cc, rc, block MQMD, block MQPMO, block putMsgRecs, block MQRR[n]
//   WIRE_PUT1     req: block MQOD, block MQOR[n], then as WIRE_PUT from MQMD on
//                 rep: cc, rc, block MQOD, block MQMD, block MQPMO, block putMsgRecs, block MQRR[n]
//   WIRE_GET      req: i32 hobj, block MQMD, block MQGMO, i32 bufferLength, i32 wantProps
//                 rep: cc, rc, block MQMD, block MQGMO, i32 dataLength, block data, props
//   WIRE_INQ      req: i32 hobj, block selectors (i32[n]), i32 intAttrCount, i32 charAttrLength
//                 rep: cc, rc, block intAttrs (i32[IntAttrCount]), block charAttrs
//   WIRE_SET      req: i32 hobj, block selectors, block intAttrs, block charAttrs   rep: cc, rc
//   WIRE_CMIT, WIRE_BACK   req: -                     rep: cc, rc
//   WIRE_EVENTS   first and only request on a second socket of a connection that registered an
//                 event handler: req: i64 connectionId, i64 eventKey   rep: cc, rc; then the queue
//                 manager sends WIRE_EVENT frames (seq 0) on it: i32 cc, i32 reason. The end of
//                 that socket means the connection to the queue manager is broken.
//   WIRE_CTL_PING req: -                              rep: cc, rc
//   WIRE_MCA_BIND first request of a message channel's sending end on a TCP listener (the
//                 frames after it, WIRE_MCA_*, are the channel's own: see qmgr/server/mca.h)
//   WIRE_MCA_REQUEST first request of a requester channel on its partner's TCP listener
//                 (qmgr/server/mca.h)
//   WIRE_CTL_MQSC req: block script                   rep: cc, rc, i32 failed, block replyText
//   WIRE_CTL_CMDSERV req: i32 action (0 show, 1 start, 2 stop)
//                 rep: cc, rc (the action's reason), i32 status (MQSVC_STATUS_* after it)
//
// "props" is a counted list: i32 count, then per property: block name, i32 type (MQTYPE_*),
// block value, i32 support, i32 context, i32 copyOptions (the MQPD fields that travel).
#pragma once

#include <cstdint>

enum WireCode : uint32_t {
    WIRE_CONN = 1,
    WIRE_DISC = 2,
    WIRE_OPEN = 3,
    WIRE_CLOSE = 4,
    WIRE_PUT = 5,
    WIRE_PUT1 = 6,
    WIRE_GET = 7,
    WIRE_INQ = 8,
    WIRE_SET = 9,
    WIRE_CMIT = 10,
    WIRE_BACK = 11,
    WIRE_EVENTS = 12,
    WIRE_EVENT = 13,
    WIRE_MCA_BIND = 20,
    WIRE_MCA_MSG = 21,
    WIRE_MCA_COMMIT = 22,
    WIRE_MCA_PING = 23,
    WIRE_MCA_HEARTBEAT = 24,
    WIRE_MCA_CLOSE = 25,
    WIRE_MCA_REQUEST = 26,
    WIRE_CTL_PING = 100,
    WIRE_CTL_MQSC = 101,
    WIRE_CTL_CMDSERV = 102,
    WIRE_CODE_LIMIT = 103  // codes are below this
};

// Upper bounds of the counted items, checked by both sides before use.
constexpr uint32_t WIRE_MAX_NAME = 1024;            // names and short texts
constexpr uint32_t WIRE_MAX_RECORDS = 100000;       // distribution-list records
constexpr uint32_t WIRE_MAX_SELECTORS = 256;        // MQINQ/MQSET selectors
constexpr uint32_t WIRE_MAX_CHAR_ATTRS = 1u << 20;  // MQINQ/MQSET character attributes
constexpr uint32_t WIRE_MAX_PROPS = 65536;          // properties per message
constexpr uint32_t WIRE_MAX_DATA = 100u * 1024u * 1024u;
constexpr uint32_t WIRE_MAX_PASSWORD = 1024;        // MQCSP password bytes
constexpr uint32_t WIRE_MAX_USER = 1024;            // MQCSP user id bytes

// The name of a request code for the log ("?" when unknown).
const char* wire_code_name(uint32_t code);
