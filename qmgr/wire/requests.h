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
//                 rep: cc, rc, i32 hobj, block MQOD, block MQRR[n], i32 defPutResponse (the
//                      opened queue's DEFPRESP, MQPRT_*), i32 readAhead (1: the handle's gets
//                      may be served from the client's read-ahead buffer)
//   WIRE_CLOSE    req: i32 hobj, i32 options          rep: cc, rc
//   WIRE_PUT      req: i32 hobj, block MQMD, block MQPMO, block data, props, block putMsgRecs,
//                      i32 responseRecCount
//                 rep: cc, rc, block MQMD, block MQPMO, block putMsgRecs, block MQRR[n]
//   WIRE_PUT1     req: block MQOD, block MQOR[n], then as WIRE_PUT from MQMD on
//                 rep: cc, rc, block MQOD, block MQMD, block MQPMO, block putMsgRecs, block MQRR[n]
//   WIRE_GET      req: i32 hobj, block MQMD, block MQGMO, i32 bufferLength, i32 wantProps
//                 rep: cc, rc, block MQMD, block MQGMO, i32 dataLength, block data, props
//   WIRE_PUT_ASYNC, WIRE_PUT1_ASYNC   req: as WIRE_PUT and WIRE_PUT1; there is NO reply: the
//                 outcome is counted in the session's asynchronous status (WIRE_STAT)
//   WIRE_STAT     req: -   (the asynchronous puts' summary since the last WIRE_STAT, then reset)
//                 rep: cc, rc, i32 stsCompCode, i32 stsReason, i32 putSuccessCount,
//                      i32 putWarningCount, i32 putFailureCount, i32 objectType, block
//                      objectName, block objectQMgrName, block resolvedName, block
//                      resolvedQMgrName, i32 openOptions (the names: of the first failure)
//   WIRE_IDS      req: i32 count              rep: cc, rc, block prefix (16 bytes), i64 first
//                 (message identifiers the client may give out: prefix then first..first+count-1)
//   WIRE_GET_AHEAD req: as WIRE_GET, then i32 maxMsgs, i32 maxMsgLength
//                 rep: as WIRE_GET for the get asked, then i32 n and n times: i32 cc, i32 rc,
//                      block MQMD, block MQGMO, i32 dataLength, block data, props (further
//                      non-persistent messages taken for the client's read-ahead buffer)
//   WIRE_INQ      req: i32 hobj, block selectors (i32[n]), i32 intAttrCount, i32 charAttrLength
//                 rep: cc, rc, block intAttrs (i32[IntAttrCount]), block charAttrs
//   WIRE_SET      req: i32 hobj, block selectors, block intAttrs, block charAttrs   rep: cc, rc
//   WIRE_CMIT, WIRE_BACK   req: -                     rep: cc, rc
//   WIRE_EVENTS   first and only request on a second socket of a connection that registered an
//                 event handler: req: i64 connectionId, i64 eventKey   rep: cc, rc; then the queue
//                 manager sends WIRE_EVENT frames (seq 0) on it: i32 cc, i32 reason. The end of
//                 that socket means the connection to the queue manager is broken.
//   WIRE_ENDING   sent by the queue manager (seq 0, never a reply) on an MQI stream and on an
//                 event stream when it stops: i32 reconnect (1: a reconnectable client is to
//                 reconnect, as after an unexpected end; 0: it is not), i32 reason (what the
//                 call in progress answers when it does not reconnect: MQRC_CONNECTION_QUIESCING
//                 or MQRC_CONNECTION_BROKEN; later calls find the connection broken). A
//                 controlled stop that lets clients reconnect sends it first with the stream
//                 left open (the client moves at its next call); every stop sends it again just
//                 before the stream ends. A
//                 stream that ends without it is an unexpected end. A reader that does not know
//                 the code takes it for a broken stream, which is what it was before.
//   WIRE_SHM      req: i32 version, i32 ringSize (0: the queue manager's choice)
//                 rep: cc, rc, i32 ringSize, with the segment's descriptor (SCM_RIGHTS) when cc
//                 is MQCC_OK. Local bindings only, and only as the first request of a stream:
//                 every later frame of both directions travels in the segment's rings
//                 (qmgr/wire/shm_ring.h); the socket then carries nothing more and its
//                 hang-up ends the connection. Refused (MQCC_FAILED, no descriptor): the
//                 stream goes on over the socket.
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
    WIRE_PUT_ASYNC = 14,
    WIRE_PUT1_ASYNC = 15,
    WIRE_STAT = 16,
    WIRE_IDS = 17,
    WIRE_GET_AHEAD = 18,
    WIRE_ENDING = 19,
    WIRE_MCA_BIND = 20,
    WIRE_MCA_MSG = 21,
    WIRE_MCA_COMMIT = 22,
    WIRE_MCA_PING = 23,
    WIRE_MCA_HEARTBEAT = 24,
    WIRE_MCA_CLOSE = 25,
    WIRE_MCA_REQUEST = 26,
    WIRE_SHM = 27,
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
constexpr uint32_t WIRE_MAX_AHEAD_MSGS = 256;       // messages of one read-ahead batch
constexpr uint32_t WIRE_MAX_AHEAD_BYTES = 1u << 20; // data bytes of one read-ahead batch
constexpr uint32_t WIRE_MAX_IDS = 1u << 20;         // identifiers of one WIRE_IDS request

// The name of a request code for the log ("?" when unknown).
const char* wire_code_name(uint32_t code);
